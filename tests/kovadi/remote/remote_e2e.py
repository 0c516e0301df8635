#!/usr/bin/env python3
"""kovadi -r end to end: the built program against the simulated controller
(tests/peers/newer_controller.py), openssl s_server and a silent listener."""
import json
import os
import pty
import re
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("QEL_BIN", "build/bin")
SRC = os.environ.get("QEL_SRC", ".")
# libfaketime preloaded for the program's own word size.
FAKETIME = os.path.join(SRC, "tests", "tools", "faketime")
KOVADI = os.path.join(BIN, "kovadi")
PEER = os.path.join(SRC, "tests", "peers", "newer_controller.py")
PASSWORD = "Secr3t-pw"
RUN_TIMEOUT = 60


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certs(d):
    """A test CA, a server certificate it signs for 127.0.0.1, another for a
    different name, and a self-signed one."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", "/CN=Test CA", cwd=d)
    for name, san in (("good", "IP:127.0.0.1,DNS:localhost"), ("other", "DNS:other.example")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + name, cwd=d)
        with open(os.path.join(d, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\n" % san)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", cwd=d)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key", "-out", "self.pem",
            "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", cwd=d)


def wait_port(path, proc, limit=15):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                return int(f.read())
        if proc.poll() is not None:
            raise RuntimeError("peer exited early")
        time.sleep(0.05)
    raise RuntimeError("peer did not start")


class Peer:
    def __init__(self, tmp, script=None, cert="self", mode="normal", upload_dir=None):
        self.dir = tempfile.mkdtemp(dir=tmp)
        self.journal = os.path.join(self.dir, "journal")
        open(self.journal, "w").close()
        script_path = os.path.join(self.dir, "script.json")
        with open(script_path, "w") as f:
            json.dump(script or {}, f)
        port_file = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen(
            [sys.executable, PEER, "--cert", os.path.join(tmp, cert + ".pem"), "--key",
             os.path.join(tmp, cert + ".key"), "--script", script_path, "--journal", self.journal,
             "--port-file", port_file, "--mode", mode,
             *(["--upload-dir", upload_dir] if upload_dir else [])])
        self.port = wait_port(port_file, self.proc)

    def requests(self):
        with open(self.journal) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def run(args, env=None, stdin=None, prefix=()):
    p = subprocess.run([*prefix, KOVADI, *args], capture_output=True, text=True, timeout=RUN_TIMEOUT,
                       env=env, input=stdin)
    return p.returncode, p.stdout, p.stderr


class PeerTestCase(unittest.TestCase):
    """Test certificates for the class, peers stopped after each test."""
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        make_certs(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.peers = []

    def tearDown(self):
        for p in self.peers:
            p.stop()

    def peer(self, **kw):
        p = Peer(self.tmp, **kw)
        self.peers.append(p)
        return p

    def remote(self, port, *words, extra=()):
        return run(["-r", "127.0.0.1:%d" % port, *extra, "-u", "admin", "-p", PASSWORD, *words])


class RemoteTest(PeerTestCase):

    # -- options, no network --------------------------------------------------

    def test_usage_and_version_without_connecting(self):
        p = self.peer()
        rc, out, _ = run(["-r", "127.0.0.1:%d" % p.port])
        self.assertEqual(rc, 0)
        self.assertIn("=" * 79, out)
        self.assertIn("Remote KOVADI usage syntax:", out)
        self.assertIn(" kovadi -r <QEL IP address> -u <username> -p <password> help <subcommand>", out)
        self.assertIn("-" * 79, out)
        rc, out, _ = run(["-r", "127.0.0.1:%d" % p.port, "version"])
        self.assertEqual(rc, 0)
        self.assertNotIn("usage", out)
        self.assertTrue(out.strip())
        self.assertEqual(p.requests(), [])

    def test_address_and_option_errors(self):
        cases = [
            (["-r", "[::1]", "getsysinfo"], "-r port number specified is invalid"),
            (["-r", "[::1", "getsysinfo"], "Invalid IP address specified"),
            (["-r", "host:", "getsysinfo"], "-r port number specified is invalid"),
            (["-r", "host:0", "getsysinfo"], "-r port number specified is invalid"),
            (["-r", "host", "-P", "0", "getsysinfo"], "-P port number specified is invalid"),
            (["-r", "host", "-P", "70000", "getsysinfo"], "-P port number specified is invalid"),
            (["-r", "host", "-P", "65536", "getsysinfo"], "-P port number specified is invalid"),
            (["-r", "host:65536", "getsysinfo"], "-r port number specified is invalid"),
            (["-r", "[::1]:65536", "getsysinfo"], "-r port number specified is invalid"),
            (["-r", "host", "-t", "5", "getsysinfo"], "Invalid option -t specified"),
            (["-r", "host", "-x", "getsysinfo"], "Invalid option -x specified"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                rc, out, err = run(args)
                self.assertEqual((rc, err), (2, "ERROR: " + text + "\n"))

    def test_host_and_port_texts_at_their_limits(self):
        # A host text of 254 characters and a port text of 15 are taken; one
        # more is refused and scanning goes on (here to `version`).
        cases = [
            (["-r", "h" * 254], ""),
            (["-r", "h" * 255], "ERROR: Invalid IP Address\n"),
            (["-r", "host", "-P", "p" * 15], ""),
            (["-r", "host", "-P", "p" * 16], "ERROR: Invalid Port Number\n"),
        ]
        for words, err_text in cases:
            with self.subTest(words=[w[:20] for w in words]):
                rc, out, err = run([*words, "version"])
                self.assertEqual((rc, err), (0, err_text))
                self.assertIn("KOVADI version", out)

    def test_port_each_address_form_connects_to(self):
        # In a network namespace of its own (loopback down) every connect
        # fails at once; the trace names the address and port tried.
        cases = [
            (["-r", "127.0.0.1"], "127.0.0.1:443"),
            (["-r", "127.0.0.1:1"], "127.0.0.1:1"),
            (["-r", "127.0.0.1:65535"], "127.0.0.1:65535"),
            (["-r", "[::1]:8443"], "::1:8443"),
            (["-r", "127.0.0.1", "-P", "65535"], "127.0.0.1:65535"),
        ]
        for words, target in cases:
            with self.subTest(words=words):
                rc, out, err = run([*words, "-d", "-u", "a", "-p", "b", "getsysinfo"],
                                   prefix=["unshare", "-n", FAKETIME, "-f", "+0 x10"])
                self.assertEqual(rc, 1)
                tried = re.findall(r"Unable to connect to Pumo using SSL socket \[(.*)\]", out + err)
                self.assertEqual(tried, [target] * 2, out + err)
                self.assertTrue(err.endswith("ERROR: Unable to connect to QEL at specified IP address.\n"), err)

    # -- the session ------------------------------------------------------------

    def test_self_signed_continues_and_runs_the_command(self):
        p = self.peer(script={"exec": {"kovadi getsysinfo": {"rc": "0x0", "cmdrc": "0x0",
                                                              "output": "QEL Information\nName = x <y>"}}})
        rc, out, err = self.remote(p.port, "getsysinfo")
        self.assertEqual(rc, 0, err)
        self.assertIn("Security Alert: Certificate is invalid - self-signed certificate", out)
        self.assertIn("Continuing execution. Use -S option for kovadi to stop execution on "
                      "certificate-related errors.", out)
        self.assertIn("QEL Information\nName = x <y>\n", out)
        reqs = p.requests()
        self.assertEqual([r["path"] for r in reqs],
                         ["/cgi-bin/discover", "/cgi-bin/login", "/cgi-bin/exec", "/cgi-bin/logout"])
        disc = reqs[0]["headers"]
        self.assertEqual([h[0] for h in disc], ["User-Agent", "Host", "Connection"])
        self.assertEqual(disc[0][1], "libqel")
        self.assertEqual(disc[1][1], "127.0.0.1:%d" % p.port)
        self.assertEqual(disc[2][1], "Keep-Alive")
        login = bytes.fromhex(reqs[1]["body"])
        self.assertEqual(login, ("<?xml version='1.0'?><LOGIN><REQ><USERNAME>admin</USERNAME><PASSWORD>%s"
                                 "</PASSWORD></REQ></LOGIN>\0" % PASSWORD).encode())
        ex = reqs[2]
        self.assertEqual([h[0] for h in ex["headers"]],
                         ["User-Agent", "Host", "Cookie", "Content-Length", "Connection"])
        self.assertEqual(dict(ex["headers"])["Cookie"], "sid=s1; path=/cgi-bin/")
        self.assertEqual(bytes.fromhex(ex["body"]),
                         b"<?xml version='1.0'?><EXEC><REQ><CMDINPUT>kovadi getsysinfo</CMDINPUT>"
                         b"<MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN></REQ></EXEC>\0")
        self.assertEqual(dict(reqs[3]["headers"])["Connection"], "close")

    def test_stop_on_certificate_error(self):
        p = self.peer()
        rc, out, err = self.remote(p.port, "getsysinfo", extra=["-S"])
        self.assertEqual(rc, 1)
        self.assertIn("Security Alert: Certificate is invalid - self-signed certificate", out)
        self.assertIn("Kovadi not continuing execution of the command.", out)
        self.assertIn("ERROR: Unable to connect to QEL at specified IP address.", err)
        self.assertEqual(p.requests(), [])

    def trusted(self, args):
        """Runs kovadi with the test CA as the system's trust store."""
        script = ("mount --bind %s /usr/lib/ssl/cert.pem && exec \"$@\""
                  % os.path.join(self.tmp, "ca.pem"))
        p = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", KOVADI, *args],
                           capture_output=True, text=True, timeout=RUN_TIMEOUT)
        return p.returncode, p.stdout, p.stderr

    def test_trusted_certificate_needs_no_alert_and_names_are_checked(self):
        good = self.peer(cert="good", script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "ok"}}})
        rc, out, err = self.trusted(["-r", "127.0.0.1:%d" % good.port, "-S", "-u", "a", "-p", "b", "getsysinfo"])
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Security Alert", out)
        self.assertIn("ok", out)
        rc, out, err = self.trusted(["-r", "localhost:%d" % good.port, "-S", "-u", "a", "-p", "b", "getsysinfo"])
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Security Alert", out)
        self.assertEqual(good.requests()[-1]["sni"], "localhost")
        other = self.peer(cert="other")
        rc, out, err = self.trusted(["-r", "127.0.0.1:%d" % other.port, "-S", "-u", "a", "-p", "b", "getsysinfo"])
        self.assertEqual(rc, 1)
        self.assertIn("Security Alert: Certificate is invalid - IP address mismatch", out)
        self.assertEqual(other.requests(), [])

    def test_controller_return_codes_become_exit_codes(self):
        cases = [
            ({"rc": "0x0", "cmdrc": "0x3", "output": "three"}, 3, "three"),
            ({"rc": "0x2", "cmdrc": "0x0", "output": "rc two"}, 2, "rc two"),
            ({"rc": "0x0", "cmdrc": "0x140000", "output": "Session cache full."}, 1, "Session cache full."),
            ({"rc": "0x14000C"}, 12, ""),
            # 19 and 20 are the codes the entry uses among its handlers and
            # for a run that is not remote: here they are the controller's.
            ({"rc": "0x0", "cmdrc": "0x13", "output": "nineteen"}, 19, "nineteen"),
            ({"rc": "0x0", "cmdrc": "0x14", "output": "twenty"}, 20, "twenty"),
        ]
        for answer, code, text in cases:
            with self.subTest(answer=answer):
                p = self.peer(script={"exec": {"kovadi getsysinfo": answer}})
                rc, out, err = self.remote(p.port, "getsysinfo")
                self.assertEqual(rc, code, err)
                self.assertIn(text, out)
                self.assertNotIn("Invalid subcommand", out + err)

    def test_login_refusals(self):
        cases = [
            ("<RC>0x140004</RC>", "Login failed - invalid username or password"),
            ("<RC>0x140005</RC>", "Login failed - invalid password or password"),
            ("<RC>0x14000C</RC>", "Login failed."),
            ("<RC>0x7</RC>", "Unable to login to QEL using the specified address"),
            ("<RC>0x0</RC>", "Unable to login to QEL using the specified address"),
        ]
        for answer, text in cases:
            with self.subTest(answer=answer):
                p = self.peer(script={"login": [answer]})
                rc, out, err = self.remote(p.port, "getsysinfo")
                self.assertEqual(rc, 1)
                self.assertIn("ERROR: " + text, err)
                self.assertNotIn("/cgi-bin/exec", [r["path"] for r in p.requests()])

    def test_password_stays_secret_under_trace(self):
        p = self.peer(script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "fine"}}})
        rc, out, err = self.remote(p.port, "getsysinfo", extra=["-d"])
        self.assertEqual(rc, 0, err)
        self.assertIn("DEBUG:", out)
        self.assertNotIn(PASSWORD, out + err)
        for r in p.requests():
            if r["path"] != "/cgi-bin/login":
                self.assertNotIn(PASSWORD.encode().hex(), r["body"])
                self.assertNotIn(PASSWORD, json.dumps(r["headers"]))

    def test_password_is_wiped_from_the_argument_text(self):
        # A peer that never sends the discovery body holds the run while its words are read.
        for form in (["-p", PASSWORD], ["-p" + PASSWORD]):
            with self.subTest(form=form):
                p = self.peer(mode="stall-body")
                words = [KOVADI, "-r", "127.0.0.1:%d" % p.port, "-u", "admin", *form, "getsysinfo"]
                proc = subprocess.Popen(words, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    end = time.monotonic() + RUN_TIMEOUT
                    while not p.requests() and time.monotonic() < end:
                        time.sleep(0.05)
                    with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                        cmdline = f.read()
                finally:
                    proc.kill()
                    proc.wait()
                self.assertEqual([r["path"] for r in p.requests()], ["/cgi-bin/discover"])
                wiped = [w.replace(PASSWORD, "\0" * len(PASSWORD)) for w in words]
                self.assertEqual(cmdline, "".join(w + "\0" for w in wiped).encode())

    def test_missing_password_is_reported_after_discovery(self):
        p = self.peer()
        rc, out, err = run(["-r", "127.0.0.1:%d" % p.port, "-u", "admin", "getsysinfo"])
        self.assertEqual(rc, 1)
        self.assertIn("-r requires -u and -p or -i to be specified", out)
        self.assertEqual([r["path"] for r in p.requests()], ["/cgi-bin/discover"])

    def test_words_are_joined_quoted_and_escaped(self):
        p = self.peer(script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": ""}}})
        rc, out, err = self.remote(p.port, "racadm", "a b", "", 'q"t', "<x>&")
        self.assertEqual(rc, 0, err)
        body = bytes.fromhex(p.requests()[2]["body"]).decode()
        self.assertIn("<CMDINPUT>kovadi racadm &quot;a b&quot; &quot;&quot; q&quot;t &lt;x&gt;&amp;</CMDINPUT>",
                      body)

    def test_credentials_are_escaped_in_the_login_body(self):
        p = self.peer()
        rc, out, err = run(["-r", "127.0.0.1:%d" % p.port, "-u", "a<b", "-p", "x&y", "getsysinfo"])
        login = bytes.fromhex(p.requests()[1]["body"]).decode()
        self.assertIn("<USERNAME>a&lt;b</USERNAME><PASSWORD>x&amp;y</PASSWORD>", login)

    def test_login_refresh_to_a_host_of_255_characters_and_256(self):
        # The refresh page names the host to log in at; 255 characters are
        # followed (a dotted address padded with zeros still names 127.0.0.1),
        # 256 are not and the page stands as the login's answer. Three
        # refreshes in a row are followed, a fourth is not.
        for length, refreshes, logins, code in ((255, 1, 2, 0), (256, 1, 1, 1), (255, 3, 4, 0), (255, 4, 4, 1)):
            with self.subTest(length=length, refreshes=refreshes):
                host = "127.0.0." + "1".rjust(length - len("127.0.0."), "0")
                p = self.peer(script={
                    "login": ['<META HTTP-EQUIV="refresh" CONTENT="0; URL=https://%s:443/">' % host] * refreshes +
                             ["<RC>0x0</RC><SID>s1</SID><STATE>0x0</STATE>"],
                    "exec": {"kovadi getsysinfo": {"rc": "0x0", "cmdrc": "0x0", "output": "ok"}}})
                rc, out, err = self.remote(p.port, "getsysinfo")
                self.assertEqual(rc, code, err)
                self.assertEqual([r["path"] for r in p.requests()].count("/cgi-bin/login"), logins)
                self.assertEqual([r["path"] for r in p.requests()].count("/cgi-bin/exec"), 1 - code)

    def test_login_state_is_polled_until_validated(self):
        p = self.peer(script={"login": ["<RC>0x0</RC><SID>s9</SID><STATE>0x140008</STATE>"],
                              "ssn_stat": ["<STATE>0x140008</STATE>", "<STATE>0x1</STATE>"],
                              "exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "done"}}})
        env = dict(os.environ, DONT_FAKE_MONOTONIC="1")
        start = time.monotonic()
        rc, out, err = run(["-r", "127.0.0.1:%d" % p.port, "-u", "a", "-p", "b", "getsysinfo"],
                           env=env, prefix=[FAKETIME, "-f", "+0 x100"])
        self.assertEqual(rc, 0, err)
        self.assertLess(time.monotonic() - start, 20)
        self.assertIn("..", out)
        self.assertIn("done", out)
        paths = [r["path"] for r in p.requests()]
        self.assertEqual(paths.count("/cgi-bin/ssn_stat"), 2)
        self.assertEqual(dict(p.requests()[2]["headers"])["Cookie"], "sid=s9; path=/cgi-bin/")

    def test_answers_in_one_record_or_head_and_body_apart(self):
        # What the TLS layer holds beyond the head is read from it, without
        # a wait on the socket.
        for mode in ("normal", "one-record"):
            with self.subTest(mode=mode):
                p = self.peer(mode=mode, script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "done"}}})
                rc, out, err = self.remote(p.port, "getsysinfo")
                self.assertEqual((rc, err), (0, ""))
                self.assertTrue(out.endswith("done\n"), out)
                self.assertEqual([r["path"] for r in p.requests()],
                                 ["/cgi-bin/discover", "/cgi-bin/login", "/cgi-bin/exec", "/cgi-bin/logout"])

    def test_http_faults_fail_the_run(self):
        cases = [
            ({"status": {"/cgi-bin/discover": {"code": 403}}}, "normal",
             "A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and try again."),
            ({"status": {"/cgi-bin/discover": {"code": 404}}}, "normal",
             "Unable to connect to QEL at specified IP address."),
            ({"status": {"/cgi-bin/exec": {"code": 500}}}, "normal", "Unable to run the command on the QEL."),
            ({"status": {"/cgi-bin/exec": {"code": 200, "content_length": "12x", "body": "<RC>0x0</RC>"}}}, "normal",
             "Unable to run the command on the QEL."),
            ({}, "no-content-length", "Unable to connect to QEL at specified IP address."),
            ({}, "close-body", "Unable to connect to QEL at specified IP address."),
        ]
        for script, mode, text in cases:
            with self.subTest(script=script, mode=mode):
                p = self.peer(script=script, mode=mode)
                rc, out, err = self.remote(p.port, "getsysinfo")
                self.assertEqual(rc, 1)
                self.assertIn("ERROR: " + text, err)

    def test_each_wait_ends_at_its_own_deadline(self):
        # Under faketime, run times are seconds of kovadi's own clock, less
        # the time a run takes to start (a `version` run just before); each
        # silent peer ends the run at the deadlines it meets, neither before
        # them nor much after. The speed-ups leave a loaded machine a quarter
        # of a real second or more of room.
        full = socket.socket()
        full.bind(("127.0.0.1", 0))
        full.listen(0)
        queued = socket.create_connection(full.getsockname())  # the queue is full: a connect is not answered
        cases = [
            # A TLS handshake never answered: 5 s, the 2 s pause, 5 s again.
            ("silent", None, 4, 11.75, 13.5),
            # A connect never answered: 1 s, the pause, 1 s.
            ("full", full.getsockname()[1], 2, 3.75, 5),
            # An answer's body that never comes: 5 s.
            ("stall-body", None, 2, 4.75, 6),
            # A header block that never ends: 30 s in all.
            ("trickle-headers", None, 5, 29.75, 33),
        ]
        try:
            for mode, port, speed, least, most in cases:
                with self.subTest(mode=mode):
                    if port is None:
                        port = self.peer(mode=mode).port
                    took = []
                    for words in (["version"], ["getsysinfo"]):
                        start = time.monotonic()
                        rc, out, err = run(["-r", "127.0.0.1:%d" % port, "-u", "a", "-p", "b", *words],
                                           prefix=[FAKETIME, "-f", "+0 x%d" % speed])
                        took.append((time.monotonic() - start) * speed)
                    took = took[1] - took[0]
                    self.assertEqual(rc, 1)
                    self.assertIn("ERROR: Unable to connect to QEL at specified IP address.", err)
                    self.assertGreaterEqual(took, least)
                    self.assertLess(took, most)
        finally:
            queued.close()
            full.close()

    def test_openssl_s_server_www_lacks_content_length(self):
        port_probe = Peer(self.tmp, mode="silent")  # borrow a free port number
        port = port_probe.port
        port_probe.stop()
        srv = subprocess.Popen(["openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:%d" % port,
                                "-cert", os.path.join(self.tmp, "self.pem"),
                                "-key", os.path.join(self.tmp, "self.key")],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if subprocess.run(["bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/%d" % port],
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    break
                time.sleep(0.05)
            rc, out, err = self.remote(port, "getsysinfo")
            self.assertEqual(rc, 1)
            self.assertIn("Security Alert: Certificate is invalid", out)
            self.assertIn("ERROR: Unable to connect to QEL at specified IP address.", err)
        finally:
            srv.kill()
            srv.wait()

    def test_interactive_password_has_no_echo_and_honours_backspace(self):
        p = self.peer(script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "hello"}}})
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(KOVADI, [KOVADI, "-r", "127.0.0.1:%d" % p.port, "-i", "getsysinfo"])
        screen = b""

        def read_until(marker, limit=30):
            nonlocal screen
            end = time.monotonic() + limit
            while marker not in screen and time.monotonic() < end:
                r, _, _ = select.select([fd], [], [], 0.2)
                if r:
                    try:
                        screen += os.read(fd, 4096)
                    except OSError:
                        break
            return marker in screen

        self.assertTrue(read_until(b"UserName: "))
        os.write(fd, b"admin\n")
        self.assertTrue(read_until(b"Password: "))
        os.write(fd, b"Zq\x7fW\n")
        read_until(b"hello")
        os.waitpid(pid, 0)
        os.close(fd)
        typed = screen.split(b"Password: ", 1)[1]
        self.assertNotIn(b"Zq", typed)
        self.assertNotIn(b"ZW", typed)
        login = bytes.fromhex(p.requests()[1]["body"]).decode()
        self.assertIn("<USERNAME>admin</USERNAME><PASSWORD>ZW</PASSWORD>", login)


    def test_interactive_answers_at_their_limits(self):
        # Names and passwords of 254 characters log in, one more is refused
        # before any login; both erase keys take back a character.
        too_long_user = "ERROR: Specified username is too long\n"
        too_long_password = "ERROR: Specified password is too long\n"
        cases = [
            ("u" * 254 + "\npw\n", "u" * 254, "pw", ""),
            ("u" * 255 + "\npw\n", None, None, too_long_user),
            ("admin\n" + "p" * 254 + "\n", "admin", "p" * 254, ""),
            ("admin\n" + "p" * 255 + "\n", None, None, too_long_password),
            ("admin\nZq\bW\n", "admin", "ZW", ""),
            ("admin\nZq\x7fW\n", "admin", "ZW", ""),
        ]
        for typed, user, password, err_text in cases:
            with self.subTest(typed=typed[:12]):
                p = self.peer(script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "hello"}}})
                rc, out, err = run(["-r", "127.0.0.1:%d" % p.port, "-i", "getsysinfo"], stdin=typed)
                paths = [r["path"] for r in p.requests()]
                if user is None:
                    self.assertEqual((rc, err), (1, err_text))
                    self.assertNotIn("/cgi-bin/login", paths)
                    continue
                self.assertEqual((rc, err), (0, ""))
                login = bytes.fromhex(p.requests()[1]["body"]).decode()
                self.assertIn("<USERNAME>%s</USERNAME><PASSWORD>%s</PASSWORD>" % (user, password), login)


class RemoteSystemCallsTest(PeerTestCase):
    """What one remote run asks of the kernel, seen through strace: the
    libssl it loads, the trust store it reads and its peer connections."""

    def traced_run(self, port):
        trace = os.path.join(self.tmp, "strace.out")
        calls = "trace=openat,socket,connect,setsockopt,poll,ppoll,close"
        # LeakSanitizer cannot work under ptrace; the other checks stay on.
        options = ":".join(o for o in [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"] if o)
        rc, out, err = run(
            ["-r", "127.0.0.1:%d" % port, "-u", "admin", "-p", PASSWORD, "getsysinfo"],
            env=dict(os.environ, ASAN_OPTIONS=options), prefix=("strace", "-f", "-qq", "-o", trace, "-e", calls))
        with open(trace) as f:
            return rc, out, err, [line.rstrip("\n").split(None, 1)[1] for line in f if " " in line]

    @unittest.skipUnless(shutil.which("strace"), "strace is needed")
    def test_one_library_open_one_trust_store_load_and_acknowledged_waits(self):
        # A self-signed certificate: the alert, then a second TLS connect.
        p = self.peer(script={"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": "ok"}}})
        rc, out, err, calls = self.traced_run(p.port)
        self.assertEqual(rc, 0, err)
        self.assertIn("Security Alert: Certificate is invalid - self-signed certificate", out)
        self.assertEqual([r["path"] for r in p.requests()],
                         ["/cgi-bin/discover", "/cgi-bin/login", "/cgi-bin/exec", "/cgi-bin/logout"])
        opens = [c for c in calls if c.startswith("openat(")]
        self.assertEqual([c for c in opens if "libssl" in c and " = -1 " in c], [], "failed opens of libssl names")
        self.assertEqual(len([c for c in opens if "libssl" in c]), 1, "libssl opened once")
        cafile = ssl.get_default_verify_paths().openssl_cafile
        self.assertEqual(len([c for c in opens if '"%s"' % cafile in c]), 1, "the trust store read once")

        # Per socket: TCP_NODELAY before the connect to the peer, and
        # TCP_QUICKACK again before every wait for its data.
        sockets, peer_connects, waits = {}, 0, 0
        for c in calls:
            m = re.match(r"socket\(.*\) = (\d+)$", c)
            if m:
                sockets[int(m.group(1))] = {"nodelay": False, "armed": False, "peer": False}
                continue
            m = re.match(r"(setsockopt|connect|close)\((\d+),", c)
            if m and int(m.group(2)) in sockets:
                state = sockets[int(m.group(2))]
                if m.group(1) == "close":
                    del sockets[int(m.group(2))]
                elif "TCP_NODELAY, [1]" in c and c.endswith("= 0"):
                    state["nodelay"] = True
                elif "TCP_QUICKACK, [1]" in c and c.endswith("= 0"):
                    state["armed"] = True
                elif m.group(1) == "connect" and "htons(%d)" % p.port in c:
                    self.assertTrue(state["nodelay"], c)
                    state["peer"] = True
                    peer_connects += 1
                continue
            m = re.match(r"p?poll\(\[\{fd=(\d+), events=POLLIN\}", c)
            if m and sockets.get(int(m.group(1)), {}).get("peer"):
                state = sockets[int(m.group(1))]
                self.assertTrue(state["armed"], "a wait for data without TCP_QUICKACK: " + c)
                state["armed"] = False
                waits += 1
        self.assertEqual(peer_connects, 2)
        self.assertGreater(waits, 4)


if __name__ == "__main__":
    unittest.main(verbosity=2)
