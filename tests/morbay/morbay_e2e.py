"""morbay end to end: the built program logs in through the simulated
controller's pages with the real wget and redirects images made by mkfs.fat
and xorriso to the simulated IUSB media service, over TCP and TLS.

Run one case: python3 morbay_e2e.py Class.test_name
"""
import hashlib
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QEL_SRC", os.path.join(os.path.dirname(__file__), "../..")),
                                "tests", "peers"))
from morbay import hostile_floppy, iusb_server, vornweb  # noqa: E402


MORBAY = os.path.join(os.environ.get("QEL_BIN", "build/bin"), "morbay")
# The program's sleeps (the 3-second start, the menu's one-second polls) run
# fast under libfaketime, preloaded directly so that no option of morbay's
# reaches the faketime wrapper. The dynamic loader expands $LIB to the
# program's own library folder (32-bit or 64-bit).
FAKETIME_LIB = "/usr/$LIB/faketime/libfaketimeMT.so.1"
BANNER = "Virtual Media Command Line Interface Version 2.9"

TUR, START_STOP, READ_CAPACITY, READ10, WRITE10, READ_TOC, MODE_SENSE = 0x00, 0x1B, 0x25, 0x28, 0x2A, 0x43, 0x5A


def sh(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def rw10(opcode, block, count):
    return [opcode, 0] + list(block.to_bytes(4, "big")) + [0] + list(count.to_bytes(2, "big"))


def make_certificates(d):
    """A CA, a server certificate it signed for localhost and loopback, one it signed for another host,
    and an unrelated self-signed one."""
    ext = os.path.join(d, "san.cnf")
    with open(ext, "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n[ext]\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    p = lambda n: os.path.join(d, n)  # noqa: E731
    sh("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out", p("ca.pem"),
       "-days", "2", "-subj", "/CN=Test CA")
    sh("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("srv.key"), "-out", p("srv.csr"),
       "-subj", "/CN=localhost")
    sh("openssl", "x509", "-req", "-in", p("srv.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
       "-CAcreateserial", "-out", p("srv.pem"), "-days", "2", "-extfile", ext, "-extensions", "ext")
    sh("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("other.key"), "-out",
       p("other.pem"), "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost")
    # Signed by the CA, for another host.
    with open(p("wrong.cnf"), "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n[ext]\nsubjectAltName=DNS:elsewhere.example\n")
    sh("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("wrong.key"), "-out", p("wrong.csr"),
       "-subj", "/CN=elsewhere.example")
    sh("openssl", "x509", "-req", "-in", p("wrong.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
       "-CAcreateserial", "-out", p("wrong.pem"), "-days", "2", "-extfile", p("wrong.cnf"), "-extensions", "ext")


RUNNING = []


class Morbay:
    """The program under test, with its output collected while it runs."""

    def __init__(self, args, cwd):
        env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME="+0 x5")
        # A signal that dumps core leaves no file in the working directory.
        self.proc = subprocess.Popen([MORBAY] + args, cwd=cwd, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
        RUNNING.append(self)
        self.out = b""
        self.err = b""
        self.lock = threading.Lock()
        self.readers = [threading.Thread(target=self._collect, args=(self.proc.stdout, "out"), daemon=True),
                        threading.Thread(target=self._collect, args=(self.proc.stderr, "err"), daemon=True)]
        for t in self.readers:
            t.start()

    def _collect(self, stream, name):
        for chunk in iter(lambda: stream.read1(4096), b""):
            with self.lock:
                setattr(self, name, getattr(self, name) + chunk)

    @property
    def stdout(self):
        with self.lock:
            return self.out.decode(errors="replace")

    def wait_for(self, text, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.stdout:
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        return text in self.stdout

    def send(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def finish(self, timeout=60, close_stdin=True):
        if close_stdin:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            rc = None
        for t in self.readers:
            t.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self in RUNNING:
            RUNNING.remove(self)
        return rc


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="morbay-e2e-")
        self.work = os.path.join(self.tmp, "work")   # morbay's working directory
        os.mkdir(self.work)
        make_certificates(self.tmp)
        self.web = None
        self.sockets = []

    def tearDown(self):
        for m in list(RUNNING):  # a failed case leaves no process behind
            m.proc.kill()
            m.finish(10)
        if self.web:
            self.web.stop()
        for s in self.sockets:
            s.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def controller(self, host="127.0.0.1", media_host=None, **config):
        """Starts the web pages and opens the media ports p (CD) and p + 1 (floppy)."""
        cd, fd, port = iusb_server.listen_pair(media_host or host)
        self.sockets += [cd, fd]
        self.cfg = vornweb.Config(port=port, secure_port=port, **config)
        self.web = vornweb.VornWeb(self.path("srv.pem"), self.path("srv.key"), self.cfg, host)
        self.web_port = self.web.start()
        return cd, fd

    def peer(self, sock, scenario, **kw):
        p = iusb_server.IusbPeer(sock, self.cfg.token, scenario, **kw)
        p.start()
        return p

    def address(self, host="127.0.0.1"):
        return f"[{host}]:{self.web_port}" if ":" in host else f"{host}:{self.web_port}"

    def login_args(self, host="127.0.0.1", password=None):
        return ["-r", self.address(host), "-u", self.cfg.user, "-p", password or self.cfg.password]

    def assert_login_journal(self, peer=None):
        pages = [e["page"] for e in self.web.journal]
        self.assertEqual(pages, ["login.htm", "login.htm", "RPC/WEBSES/create.asp", "RPC/getsessiontoken.asp",
                                 "RPC/getvmediacfg.asp", "RPC/WEBSES/logout.asp"])
        post = self.web.journal[2]
        self.assertFalse(post["password_on_command_line"], "the password was on a wget command line")
        # The wget run of the login, with its time-out and tries.
        login = [line for line in post["wget"] if any(f":{self.web_port}/" in a and "create.asp" in a for a in line)]
        self.assertEqual(len(login), 1, post["wget"])
        self.assertIn("--read-timeout=120", login[0])
        self.assertIn("--tries=2", login[0])
        self.assertEqual(post["form"], {"WEBVAR_USERNAME": self.cfg.user, "WEBVAR_PASSWORD": self.cfg.password,
                                        "WEBVAR_ISVTMLOGIN": "0"})
        self.assertIn(f"SessionCookie={self.cfg.cookie}", self.web.journal[3]["cookie"])
        if peer:
            self.assertLess(self.web.journal[-1]["seq"], peer.connected_seq, "logout before the media connect")
        self.assertEqual(os.listdir(self.work), [], "files left in the working directory")

    def assert_peer_clean(self, peer):
        self.assertTrue(peer.done.wait(30), "the peer did not finish")
        self.assertEqual(peer.errors, [])


class CommandLine(Case):
    def test_parse_table(self):
        usage = "Usage 2: morbay -i "
        cases = [
            (["-r", "127.0.0.1", "-u", "u", "-p", "p", "-e"], 3,
             "Error (3): Command line Error : Invalid No of Arguments\n \n", usage),
            (["-r", "127.0.0.1", "-u", "u", "-v", "-x"], 0, BANNER + "\n", None),
            (["-h"], 0, "Description:\n", usage),
            (["-r", "127.0.0.1", "-x"], 3, "Command line Error : Invalid command line arguments  \n", usage),
            (["-u", "u", "-r"], 3, "Command line Error :  No ip is provided  \n", usage),
            (["-r", "10.0.0.1", "-S"], 3, " No Certificate Path is provided ", usage),
            (["-r", "bmc.example", "-u", "u", "-p", "p", "-f", "x.img"], 3, ":  Invalid IP address \n", usage),
            (["-r", "10.0.0.1:", "-u", "u", "-p", "p", "-f", "x.img"], 3, " Invalid IP address and port No", usage),
            (["-r", "[10.0.0.1]:5", "-u", "u", "-p", "p", "-f", "x.img"], 3, " Invalid IPv6 address and port No",
             usage),
        ]
        for args, code, text, also in cases:
            with self.subTest(args=args):
                m = Morbay(args, self.work)
                rc = m.finish(30)
                self.assertEqual(rc, code, m.stdout)
                self.assertIn(text, m.stdout)
                if also:
                    self.assertIn(also, m.stdout)
                if code != 0 or "-v" in args:
                    self.assertNotIn("Redirecting", m.stdout)
        self.assertEqual(os.listdir(self.work), [])


class Floppy(Case):
    def test_floppy_served_written_and_ejected(self):
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        with open(self.path("a.txt"), "w") as f:
            f.write("first file\n")
        sh("mcopy", "-i", image, self.path("a.txt"), "::A.TXT")
        original = open(image, "rb").read()
        # The target: the same image with one more file, made by mtools.
        target = self.path("target.img")
        shutil.copy(image, target)
        with open(self.path("new.txt"), "w") as f:
            f.write("written through IUSB\n" * 40)
        sh("mcopy", "-i", target, self.path("new.txt"), "::NEW.TXT")
        wanted = open(target, "rb").read()
        changed = [b for b in range(2880) if original[b * 512:(b + 1) * 512] != wanted[b * 512:(b + 1) * 512]]
        self.assertTrue(changed)
        results = {}

        def scenario(s):
            results["first"] = s.scsi([TUR]).sense
            cap = s.scsi([READ_CAPACITY])
            results["capacity"] = (int.from_bytes(cap.data[0:4], "big"), int.from_bytes(cap.data[4:8], "big"))
            page = s.scsi([MODE_SENSE, 0, 5, 0, 0, 0, 0, 0, 40])
            results["mode"] = (page.n, page.data[2], page.data[12], page.data[13], page.data[10:12].hex())
            served = b""
            for block in range(0, 2880, 256):
                count = min(256, 2880 - block)
                r = s.scsi(rw10(READ10, block, count))
                served += r.data
            results["sha"] = hashlib.sha256(served).hexdigest()
            writes = []
            for block in changed:
                writes.append(s.scsi(rw10(WRITE10, block, 1), wanted[block * 512:(block + 1) * 512]).sense)
            results["writes"] = writes
            # START STOP UNIT one byte away from the eject: answered, and no eject.
            results["not_eject"] = [s.scsi(cdb).sense for cdb in ([START_STOP, 0, 1, 0, 0x02], [START_STOP, 0, 0, 1, 0x02],
                                                                   [START_STOP, 0, 0, 0, 0x03], [START_STOP, 0, 0, 0, 0x02, 1])]
            results["eject"] = s.scsi([START_STOP, 0, 0, 0, 0x02]).sense
            s.wait_closed()

        _, fd = self.controller()
        peer = self.peer(fd, scenario)
        m = Morbay(self.login_args() + ["-f", self.path("missing.img"), "-f", image], self.work)
        rc = m.finish(60, close_stdin=False)
        self.assert_peer_clean(peer)
        out = m.stdout
        self.assertEqual(rc, 1, out)
        self.assertIn(f"Redirecting Image... {image} \n", out)
        self.assertIn("Floppy Eject command issued. Closing the Floppy Image Redirection \n", out)
        self.assertIn("Stop Floppy/USB Redirection received \n", out)
        self.assertEqual(results["first"], (1, 6, 0x28, 0))
        self.assertEqual(results["capacity"], (2879, 512))
        self.assertEqual(results["mode"], (40, 0x94, 2, 18, "01f4"))
        self.assertEqual(results["sha"], hashlib.sha256(original).hexdigest())
        self.assertEqual(set(results["writes"]), {(0, 0, 0, 0)})
        self.assertEqual(results["not_eject"], [(0, 0, 0, 0)] * 4)
        self.assertEqual(results["eject"], (0, 0, 0, 0))
        self.assertEqual(open(image, "rb").read(), wanted)
        subprocess.run(["fsck.fat", "-n", image], check=True, capture_output=True)
        shown = sh("mtype", "-i", image, "::NEW.TXT").stdout.decode()
        self.assertEqual(shown, "written through IUSB\n" * 40)
        self.assert_login_journal(peer)


class Cdrom(Case):
    def make_iso(self):
        os.mkdir(self.path("tree"))
        with open(self.path("tree/data.bin"), "wb") as f:
            f.write(os.urandom(600000))
        iso = self.path("cd.iso")
        sh("xorriso", "-as", "mkisofs", "-quiet", "-o", iso, self.path("tree"))
        return iso

    def serve_iso(self, iso, results, ready):
        blocks = os.path.getsize(iso) // 2048

        def scenario(s):
            fresh = s.scsi(rw10(READ10, 0, 1))
            results["fresh"] = (fresh.sense, fresh.n)
            results["attention"] = s.scsi([TUR]).sense
            cap = s.scsi([READ_CAPACITY])
            results["capacity"] = int.from_bytes(cap.data[0:4], "big")
            toc = s.scsi([READ_TOC, 0x02, 0, 0, 0, 0, 0xAA, 0, 12])
            frames = blocks + 150
            results["toc"] = (toc.n, toc.data[0:2].hex(), tuple(toc.data[9:12]),
                              (frames // 4500, frames // 75 % 60, frames % 75))
            served = b""
            for block in range(0, blocks, 128):
                served += s.scsi(rw10(READ10, block, min(128, blocks - block))).data
            results["sha"] = hashlib.sha256(served).hexdigest()
            ready.set()
            s.wait_closed()
        return scenario, blocks

    def run_stopped_by_user(self, host, extra, verify_ca=False, media_cert="srv"):
        iso = self.make_iso()
        results, ready = {}, threading.Event()
        scenario, blocks = self.serve_iso(iso, results, ready)
        cd, _ = self.controller(host)
        self.cfg.port = 1  # the plain port must not be used with -e
        tls = iusb_server.server_tls_context(self.path(media_cert + ".pem"), self.path(media_cert + ".key"))
        peer = self.peer(cd, scenario, tls_context=tls)
        args = self.login_args(host) + ["-c", iso, "-e"] + extra
        m = Morbay(args, self.work)
        if media_cert != "srv":
            rc = m.finish(60)
            return m, rc, peer, results
        self.assertTrue(ready.wait(60), m.stdout + str(peer.errors))
        self.assertTrue(m.wait_for("1.Cdrom/DVD  \n"), m.stdout)
        # An answer of two characters is no choice, even when it starts with one.
        m.send("11\n")
        self.assertTrue(m.wait_for("Invalid Choice. Please select a valid one.\n"), m.stdout)
        m.send("1\n")
        rc = m.finish(60)
        self.assert_peer_clean(peer)
        self.assertEqual(results["fresh"], ((0, 0, 0, 0), 0))
        self.assertEqual(results["attention"], (1, 6, 0x28, 0))
        self.assertEqual(results["capacity"], blocks - 1)
        n, length, msf, expected = results["toc"]
        self.assertEqual((n, length, msf), (12, "000a", expected))
        self.assertEqual(results["sha"], hashlib.sha256(open(iso, "rb").read()).hexdigest())
        out = m.stdout
        self.assertIn("Stop CD/DVD Redirection received... \n", out)
        self.assertIn("No media is redirected...Quiting... \n", out)
        self.assertEqual(rc, 0, out)
        return m, rc, peer, results

    def test_iso_over_tls_stopped_by_user(self):
        self.run_stopped_by_user("127.0.0.1", [])
        self.assert_login_journal()

    def test_ipv6_tls_with_verified_certificate(self):
        # A bare IPv6 address for the TLS media connection.
        self.run_stopped_by_user("::1", [])

    def test_media_certificate_checked_under_S(self):
        self.run_stopped_by_user("127.0.0.1", ["-S", self.path("ca.pem")])
        self.assertTrue(all(e["page"] for e in self.web.journal))
        # A media service whose certificate the CA did not sign, or signed for
        # another host: refused.
        for media_cert in ("other", "wrong"):
            with self.subTest(media_cert=media_cert):
                self.web.stop()
                for s in self.sockets:
                    s.close()
                self.sockets = []
                shutil.rmtree(self.path("tree"))
                m, rc, peer, _ = self.run_stopped_by_user("127.0.0.1", ["-S", self.path("ca.pem")],
                                                          media_cert=media_cert)
                self.assertIn("CDROM Redirection:Unable to connect to CDROM Server", m.stdout)
                self.assertEqual(rc, 1, m.stdout)
        self.web.stop()
        self.web = None
        # The web server's certificate fails against another CA; "no" quits.
        self.controller()
        m = Morbay(self.login_args() + ["-c", "/dev/cdrom", "-S", self.path("other.pem")], self.work)
        m.send("no\n")
        rc = m.finish(60)
        self.assertIn("Server Certificate Verification failed.\n", m.stdout)
        self.assertIn("Quiting since Certificate Validation failed.  \n", m.stdout)
        self.assertEqual(rc, 113)
        self.assertEqual(os.listdir(self.work), [])
        # ::1 has no registered name to check the certificate against.
        self.web.stop()
        self.controller("::1")
        m = Morbay(self.login_args("::1") + ["-c", "/dev/cdrom", "-S", self.path("ca.pem")], self.work)
        rc = m.finish(60)
        self.assertIn("Could not resolve IP Address. Please register Tovik in DNS.  \n", m.stdout)
        self.assertEqual(rc, 113)
        self.assertEqual(os.listdir(self.work), [])


class Interactive(Case):
    def test_interactive_floppy_then_stop(self):
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        served = threading.Event()

        def scenario(s):
            s.scsi([TUR])
            served.set()
            s.wait_closed()
        _, fd = self.controller()
        peer = self.peer(fd, scenario)
        m = Morbay(["-i"], self.work)
        # An unknown choice first, then the answers one line each.
        m.send("7\n1\n127.0.0.1\n" + f"{self.web_port}\n{self.cfg.user}\n{self.cfg.password}\n" + f"9\n1\n{image}\n")
        self.assertTrue(served.wait(60), m.stdout)
        self.assertTrue(m.wait_for("1.Floppy/USB  \n"), m.stdout)
        m.send("1\n")
        rc = m.finish(60)
        out = m.stdout
        self.assertEqual(rc, 0, out)
        for prompt in ["\nPlease Select a Choice.\n1.To Continue \n2.To Quit \n\nEnter the choice : ",
                       "Invalid choice.Please enter the right choice.\n", "\nIP Address :",
                       "Port Num[Press enter for Default port]: ", "Username:", "Password:",
                       "Invalid choice. Please select a valid one..\n", "Floppy Path:"]:
            self.assertIn(prompt, out)
        self.assertNotIn(self.cfg.password, out)
        self.assert_peer_clean(peer)
        self.assert_login_journal(peer)

    def test_interactive_quit_and_bad_answers(self):
        cases = [("2\n", 0, None), ("1\n::1\n0\nadmin\npw\n4\n", 1, None),
                 ("1\nbmc.example\n", 8, "Error (8): Command line Error :  Invalid IP address \n"),
                 ("1\n10.0.0.1:1\n", 8, " Invalid IPv6 address "),
                 ("1\n10.0.0.1\n70000\n", 8, " Invalid port Number.."),
                 ("1\n10.0.0.1\n\n" + "u" * 32 + "\n", 8, " Invalid Username Length.."),
                 ("", 1, None)]
        for answers, code, text in cases:
            with self.subTest(answers=answers):
                m = Morbay(["-i"], self.work)
                m.send(answers)
                rc = m.finish(30)
                self.assertEqual(rc, code, m.stdout)
                if text:
                    self.assertIn(text, m.stdout)
                self.assertNotIn("Redirecting", m.stdout)


class Both(Case):
    def test_cd_refused_floppy_stopped(self):
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        served = threading.Event()

        def scenario(s):
            s.scsi([TUR])
            served.set()
            s.wait_closed()
        cd, fd = self.controller()
        cd_peer = self.peer(cd, None, ack_status=2, ack_address=b"10.1.2.3")
        fd_peer = self.peer(fd, scenario)
        m = Morbay(self.login_args() + ["-f", image, "-c", self.path("none.iso")], self.work)
        self.assertTrue(served.wait(60))
        self.assertTrue(m.wait_for("1.Floppy/USB  \n"), m.stdout)
        m.send("1\n")
        rc = m.finish(60)
        out = m.stdout
        self.assertEqual(rc, 0, out)
        self.assertIn("CDROM Redirection is already in use. If the client that is doing CDROM redirection", out)
        self.assertIn("CDROM redirection is on from client with IP  :   10.1.2.3  \n", out)
        self.assertIn("CD/DVD is not redirected at this time ..\n", out)
        self.assertNotIn(".Cdrom/DVD", out)
        self.assertIn("Stop Floppy/USB Redirection received \n", out)
        self.assert_peer_clean(fd_peer)
        self.assertTrue(cd_peer.done.wait(30))


class WebAnswers(Case):
    def test_hostile_login_answers(self):
        long_answer = "{ 'SESSION_COOKIE' : '" + "x" * 1100 + "','IPMI_PRIV' : 4 }"
        cases = [
            ({"RPC/WEBSES/create.asp": "{ 'SESSION_COOKIE' : 'C0FFEE' }"}, None, 111,
             "Error (1): Unable to connect to the Server : Unable to find Session Cookie Info\n"),
            ({"RPC/WEBSES/create.asp": long_answer}, None, 122,
             "Error (5): Buffer over flow during create.asp file read\n"),
            ({"RPC/getsessiontoken.asp": "{ 'SESSION_TOKEN' : '0123456789abcdef' }"}, None, 111,
             " Cannot get the SessionToken Info "),
            ({"RPC/getsessiontoken.asp": ("server error", 500)}, None, 111,
             "Error (1): Unable to connect to the Server : Unable to create SessionToken.asp\n"),
            ({"RPC/getvmediacfg.asp": "{ 'V_STR_PORT' : 1234567, }"}, None, 122,
             "Error (5): Buffer over flow while getting port\n"),
            ({}, "wrong&password", 111, "Unable to find Session Cookie Info"),
        ]
        for answers, password, code, text in cases:
            with self.subTest(text=text):
                self.controller(answers=answers)
                m = Morbay(self.login_args(password=password) + ["-f", self.path("fl.img")], self.work)
                rc = m.finish(60)
                self.assertEqual(rc, code, m.stdout)
                self.assertIn(text, m.stdout)
                self.assertNotIn("Redirecting", m.stdout)
                self.assertEqual(os.listdir(self.work), [], "files left in the working directory")
                pages = [e["page"] for e in self.web.journal]
                if "RPC/getsessiontoken.asp" in pages:
                    self.assertEqual(pages[-1], "RPC/WEBSES/logout.asp", "a session was left open")
                self.web.stop()
                self.web = None
                self.web = None
        # A working directory where no temporary folder can be made.
        readonly = self.path("readonly")
        os.mkdir(readonly)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "none", readonly]).returncode == 0:
            try:
                self.controller()
                m = Morbay(self.login_args() + ["-f", self.path("fl.img")], readonly)
                self.assertEqual(m.finish(60), 7, m.stdout)
                self.assertIn("Error (7):Could not connect to Server or  Insufficient privilege", m.stdout)
                self.assertEqual(self.web.journal, [])
                self.web.stop()
                self.web = None
                self.web = None
            finally:
                subprocess.run(["umount", readonly])
        # Nothing listens on the web port.
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        m = Morbay(["-r", f"127.0.0.1:{port}", "-u", "u", "-p", "p", "-f", "x.img"], self.work)
        self.assertEqual(m.finish(60), 111, m.stdout)
        self.assertIn("Error (1): Unable to connect to the Server : 127.0.0.1\n", m.stdout)
        self.assertEqual(os.listdir(self.work), [])


def login_children(folder):
    """Process ids of the wget runs that write into the login's folder."""
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != "wget":
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if folder.encode() in f.read():
                    pids.append(int(pid))
        except OSError:
            continue
    return pids


class Interrupted(Case):
    def test_signal_during_a_stalled_login_leaves_no_secret_behind(self):
        """A signal while the controller holds a login request ends morbay at
        once, as that signal ends a run: wget is ended and the private folder
        with the form that holds the password, or the cookies, is gone."""
        stalls = (("RPC/WEBSES/create.asp", "form.txt"), ("RPC/getsessiontoken.asp", "cookies.txt"))
        for page, held in stalls:
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
                with self.subTest(page=page, signal=number):
                    self.controller(stall={page})
                    m = Morbay(self.login_args() + ["-f", self.path("fl.img")], self.work)
                    folder = None
                    try:
                        end = time.monotonic() + 30
                        while time.monotonic() < end and folder is None:
                            time.sleep(0.05)
                            if page in [e["page"] for e in self.web.journal]:
                                names = [n for n in os.listdir(self.work) if n.startswith(".morbay-")
                                         and os.path.exists(os.path.join(self.work, n, held))]
                                folder = names[0] if names else None
                        self.assertIsNotNone(folder, "the login was not held at %s" % page)
                        if held == "form.txt":
                            with open(os.path.join(self.work, folder, held)) as f:
                                self.assertIn("WEBVAR_PASSWORD=", f.read())
                            # The password's file and its folder are the user's alone.
                            self.assertEqual(os.stat(os.path.join(self.work, folder, held)).st_mode & 0o777, 0o600)
                            self.assertEqual(os.stat(os.path.join(self.work, folder)).st_mode & 0o777, 0o700)
                        self.assertNotEqual(login_children(folder), [])
                        m.proc.send_signal(number)
                        try:
                            rc = m.proc.wait(10)
                        except subprocess.TimeoutExpired:
                            rc = None
                        self.assertEqual(rc, -number, m.stdout)
                        self.assertEqual(login_children(folder), [], "wget goes on")
                        self.assertEqual(os.listdir(self.work), [], "files left in the working directory")
                    finally:
                        for pid in login_children(folder) if folder else []:
                            os.kill(pid, signal.SIGKILL)
                        if m.proc.poll() is None:
                            m.proc.kill()
                        m.finish(10)
                        # What a failed case left does not mislead the next one.
                        for name in os.listdir(self.work):
                            shutil.rmtree(os.path.join(self.work, name), ignore_errors=True)
                        self.web.stop()
                        self.web = None


class Hostile(Case):
    def test_short_and_malformed_requests(self):
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        before = open(image, "rb").read()
        results = {}

        def scenario(s):
            s.scsi([TUR])
            cap = s.scsi([READ_CAPACITY])
            results["capacity_n"] = cap.n
            # A bare header: no command block at all. It must not run READ CAPACITY again.
            header = s.request_header(0)
            s.send_raw(header)
            r = s.read_response(header)
            results["bare"] = (r.sense, r.n, int.from_bytes(r.header[12:16], "little"), len(r.body))
            # WRITE(10) of one block whose header carries no data.
            results["no_data"] = s.scsi(rw10(WRITE10, 5, 1), bytes(512), data_length=29).sense
            results["past_end"] = s.scsi(rw10(WRITE10, 2880, 1), b"\xAB" * 512).sense
            results["257"] = s.scsi(rw10(READ10, 0, 257)).sense
        _, fd = self.controller()
        peer = self.peer(fd, scenario)
        # Standard input at its end: the media are served until none runs.
        m = Morbay(self.login_args() + ["-f", image], self.work)
        rc = m.finish(60)
        self.assert_peer_clean(peer)
        self.assertEqual(results["capacity_n"], 8)
        self.assertEqual(results["bare"], ((0, 0, 0, 0), 0, 29, 29))
        self.assertEqual(results["no_data"], (1, 5, 0x26, 0))
        self.assertEqual(results["past_end"], (1, 5, 0x21, 0))
        self.assertEqual(results["257"], (1, 5, 0x26, 0))
        self.assertEqual(open(image, "rb").read(), before)
        self.assertIn("No media is redirected...Quiting... \n", m.stdout)
        self.assertEqual(rc, 0, m.stdout)

    def serve_floppy(self, image, scenario):
        """Serves one image to a scenario that closes the connection; the program's exit code."""
        _, fd = self.controller()
        peer = self.peer(fd, scenario)
        m = Morbay(self.login_args() + ["-f", image], self.work)
        rc = m.finish(60)
        self.assert_peer_clean(peer)
        self.assertIn("No media is redirected...Quiting... \n", m.stdout)
        return rc

    def test_boot_sector_cannot_widen_the_medium(self):
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        before = open(image, "rb").read()
        results = {}
        rc = self.serve_floppy(image, hostile_floppy.widen_then_write_past_end(results))
        self.assertEqual(rc, 0)
        self.assertEqual(results["capacity_before"], ((0, 0, 0, 0), (2879, 512)))
        self.assertEqual(results["boot_write"], (0, 0, 0, 0), "block 0 is inside the medium")
        self.assertEqual(results["capacity_after"], ((0, 0, 0, 0), (2879, 512)), "the boot sector widened the medium")
        self.assertEqual(results["far_write"], (1, 5, 0x21, 0))
        self.assertEqual(results["far_read"], (1, 5, 0x21, 0))
        self.assertEqual(results["last_write"], (1, 5, 0x21, 0))
        self.assertEqual(os.path.getsize(image), 1474560)
        self.assertLessEqual(os.stat(image).st_blocks * 512, 1474560 + 65536, "blocks written past the end")
        after = open(image, "rb").read()
        self.assertEqual(after[:512], hostile_floppy.widened_boot_sector(before[:512]))
        self.assertEqual(after[512:], before[512:])

    def test_read_only_image_is_write_protected(self):
        if os.geteuid() != 0:
            self.skipTest("needs the superuser, whom the mode does not stop")
        image = self.path("fl.img")
        sh("mkfs.fat", "-C", image, "1440")
        os.chmod(image, 0o444)
        before = open(image, "rb").read()
        results = {}
        rc = self.serve_floppy(image, hostile_floppy.write_read_only(results, b"\xC3" * 512))
        self.assertEqual(rc, 0)
        self.assertEqual(results["write"], (1, 7, 0x27, 0))
        self.assertEqual(results["mode_wp"], 0x80)
        self.assertEqual(results["read"], (0, 0, 0, 0))
        self.assertEqual(open(image, "rb").read(), before)
        self.assertEqual(os.stat(image).st_mode & 0o777, 0o444)

    def test_cd_image_that_is_no_iso(self):
        blank = self.path("blank.iso")
        with open(blank, "wb") as f:
            f.truncate(1 << 20)
        cd, _ = self.controller()
        peer = self.peer(cd, lambda s: s.wait_closed())
        m = Morbay(self.login_args() + ["-c", blank], self.work)
        rc = m.finish(60)
        self.assertTrue(peer.done.wait(30))
        self.assertIn("CDROM Redirection Error Unable to open CDROM device \n", m.stdout)
        self.assertEqual(rc, 1, m.stdout)
        # Nor is an empty path: only a floppy holds its device without one.
        self.web.stop()
        cd, _ = self.controller()
        peer = self.peer(cd, lambda s: s.wait_closed())
        m = Morbay(self.login_args() + ["-c", ""], self.work)
        rc = m.finish(60)
        self.assertTrue(peer.done.wait(30))
        self.assertIn("CDROM Redirection Error Unable to open CDROM device \n", m.stdout)
        self.assertEqual(rc, 1, m.stdout)

    def test_images_that_are_no_files_are_refused_at_once(self):
        # The opens do not wait on a FIFO nobody writes; a character device is no image.
        for fd_path, cd_path in ((self.path("fifo.img"), self.path("fifo.iso")), ("/dev/null", None)):
            with self.subTest(floppy=fd_path):
                if not os.path.exists(fd_path):
                    os.mkfifo(fd_path)
                    os.mkfifo(cd_path)
                cd, fd = self.controller()
                peers = [self.peer(fd, lambda s: s.wait_closed())]
                args = self.login_args() + ["-f", fd_path]
                if cd_path:
                    peers.append(self.peer(cd, lambda s: s.wait_closed()))
                    args += ["-c", cd_path]
                m = Morbay(args, self.work)
                rc = m.finish(30)
                for p in peers:
                    self.assertTrue(p.done.wait(30))
                self.assertIn("Floppy Redirection Error Unable to open Floppy device \n", m.stdout)
                if cd_path:
                    self.assertIn("CDROM Redirection Error Unable to open CDROM device \n", m.stdout)
                self.assertIn(rc, (0, 1), m.stdout)
                self.web.stop()
                self.web = None

    def test_drive_eject_does_not_stop(self):
        # A path that is neither an ISO image nor a drive letter goes to the drive reader.
        drive = self.path("cdrom-drive")
        open(drive, "wb").close()
        results, ejected = {}, threading.Event()

        def scenario(s):
            results["eject"] = s.scsi([START_STOP, 0, 0, 0, 0x02]).sense
            results["after"] = s.scsi([READ_CAPACITY]).sense
            ejected.set()
            s.wait_closed()
        cd, _ = self.controller()
        peer = self.peer(cd, scenario)
        m = Morbay(self.login_args() + ["-c", drive], self.work)
        self.assertTrue(ejected.wait(60), m.stdout)
        self.assertTrue(m.wait_for("1.Cdrom/DVD  \n"), m.stdout)
        m.send("1\n")
        rc = m.finish(60)
        out = m.stdout
        self.assertIn(f"Redirecting CD/DVD Drive.. {drive} \n", out)
        self.assertNotIn("Eject command issued", out)
        self.assertEqual(results["eject"], (1, 5, 0x20, 0))
        self.assertEqual(results["after"], (1, 2, 0x3A, 0), "no disc in a drive that is a plain file")
        self.assertIn("Stop CD/DVD Redirection received... \n", out)
        self.assertEqual(rc, 0, out)
        self.assert_peer_clean(peer)

    def test_wrong_ack_signature(self):
        _, fd = self.controller()
        peer = self.peer(fd, None, ack_signature=b"IUSX    ")
        m = Morbay(self.login_args() + ["-f", self.path("fl.img")], self.work)
        rc = m.finish(60)
        self.assertTrue(peer.done.wait(30))
        out = m.stdout
        self.assertIn("Wrong Signature received  \n", out)
        self.assertIn("Floppy Redirection Error Error receiving ACK Packet \n", out)
        self.assertEqual(rc, 1, out)
        # Each refusing status of the acknowledgement with its own text; another one says nothing.
        texts = {3: "Authentication failed. USB Key/Floppy Redirection \n",
                 4: "Virtual Media is already in use . Authentication failed \n",
                 6: " Authentication failed Authentication failed \n"}
        for status in (3, 4, 5, 6):
            with self.subTest(status=status):
                self.web.stop()
                _, fd = self.controller()
                peer = self.peer(fd, None, ack_status=status)
                m = Morbay(self.login_args() + ["-f", self.path("fl.img")], self.work)
                rc = m.finish(60)
                self.assertTrue(peer.done.wait(30))
                out = m.stdout
                for other, text in texts.items():
                    (self.assertIn if other == status else self.assertNotIn)(text, out)
                self.assertIn("No media is redirected...Quiting... \n", out)
                self.assertEqual(rc, 1, out)

    def test_tls_ack_cut_inside_a_record(self):
        # The media service completes the handshake, takes the authentication
        # and sends only the first bytes of a TLS record: the wait for the
        # acknowledgement must still end at its deadline.
        _, fd = self.controller()
        self.cfg.port = 1
        tls = iusb_server.server_tls_context(self.path("srv.pem"), self.path("srv.key"))
        state = {}

        def serve():
            try:
                fd.settimeout(60)
                raw, _ = fd.accept()
                conn = tls.wrap_socket(raw, server_side=True)
                conn.settimeout(90)
                state["auth"] = iusb_server._recv_exact(conn, 161)
                os.write(conn.fileno(), bytes([0x17, 0x03, 0x03, 0x00, 0x40]))
                try:
                    while conn.recv(4096):
                        pass
                except OSError:
                    pass
                conn.close()
            except Exception as e:  # the test reads it
                state["error"] = f"{type(e).__name__}: {e}"

        thread = threading.Thread(target=serve, daemon=True)
        thread.start()
        m = Morbay(self.login_args() + ["-f", self.path("fl.img"), "-e"], self.work)
        rc = m.finish(45)
        thread.join(30)
        out = m.stdout
        self.assertNotIn("error", state, out)
        self.assertIn("auth", state, out)
        self.assertEqual(state["auth"][41], 0xF2, "the authentication packet arrived")
        self.assertIn("Floppy Redirection Error Error receiving ACK Packet \n", out)
        self.assertEqual(rc, 1, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
