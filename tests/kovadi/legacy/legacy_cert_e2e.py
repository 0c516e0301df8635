#!/usr/bin/env python3
"""Certificate commands of kovadi -r against the older controllers, end to
end: uploads and downloads through TFTP over HTTPS (XML controller) and FTP
(Pumo 4 form over SPCMP), checked with openssl; bounded retries and polls
under sped-up time; failures never exit 0 and never leave a partial file.
Runs in namespaces of its own (port 5869 is fixed)."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from legacy_engine_e2e import KOVADI, PEERS, Peer  # noqa: E402

FAKETIME = os.path.join(HERE, "..", "..", "tools", "faketime")
with open(KOVADI, "rb") as _elf:
    WORD_BITS = 32 if _elf.read(5)[4] == 1 else 64
XML = ["-r", "127.0.1.7:8443", "-u", "root", "-p", "calvin"]
SPCMP = ["-r", "127.0.1.9", "-u", "root", "-p", "calvin"]
REMOTE_REFUSED = "ERROR: Specified command is not supported remotely with target \nQEL configuration\n"
CLEAR_GEN = "\r" + " " * 40 + "\r"
CLEAR_GET = "\r" + " " * 49 + "\r"


def openssl(*args, cwd=None):
    return subprocess.run(["openssl", *args], capture_output=True, text=True, cwd=cwd, check=True).stdout


class Certificates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp()
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem", "-days", "2",
                "-subj", "/CN=127.0.1.7", "-addext", "subjectAltName=IP:127.0.1.7", cwd=cls.keys)
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                "upk.pem", "-out", "upload.pem", "-days", "2", "-subj", "/CN=uploaded.example", cwd=cls.keys)
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                "qk.pem", "-out", "onqel.pem", "-days", "2", "-subj", "/CN=qel.example", cwd=cls.keys)
        openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                "rk.pem", "-out", "request.pem", "-subj", "/CN=csr.qel.example", cwd=cls.keys)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.files = os.path.join(self.tmp, "files")
        os.mkdir(self.files)
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.peers = []

    def tearDown(self):
        for p in self.peers:
            p.stop()
            if p.proc.stdout:
                p.proc.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def key(self, name):
        return os.path.join(self.keys, name)

    def settings(self, values):
        path = os.path.join(self.tmp, "objects-%d.json" % len(self.peers))
        with open(path, "w") as f:
            json.dump(values, f)
        return path

    def xml(self, **settings):
        peer = Peer(self.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.7", "--port", "8443",
                    "--cert", self.key("c.pem"), "--key", self.key("k.pem"), "--files", self.files,
                    "--objects", self.settings({k.replace("_", "."): v for k, v in settings.items()}))
        self.peers.append(peer)
        return peer

    def spcmp(self, kind="5"):
        values = {"1.2.0": kind, "16.2.0": "127.0.2.1", "16.6.0": "ftpuser", "16.7.0": "0", "16.8.0": "ftppass"}
        peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.9", "--ports", "5869",
                    "--objects", self.settings(values))
        self.peers.append(peer)
        return peer

    def ftp(self):
        proc = subprocess.Popen(["/usr/bin/python3", os.path.join(PEERS, "legacy", "ftp_server.py"), "--host",
                                 "127.0.2.2", "--root", self.files], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True)
        self.assertEqual(proc.stdout.readline().strip(), "ready")

        class Ftp:
            def stop(self):
                proc.kill()
                proc.wait()
        f = Ftp()
        f.proc = proc
        self.peers.append(f)

    def run_kovadi(self, args, speed=None):
        if speed and WORD_BITS == 32:
            self.skipTest("sped-up time is not available to a 32-bit kovadi")
        prefix = [FAKETIME, "-f", "+0 x%d" % speed] if speed else []
        p = subprocess.run([*prefix, KOVADI, *args], capture_output=True, timeout=120, cwd=self.work,
                           stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode("latin-1") + p.stderr.decode("latin-1")

    def commands(self, peer, prefix="ssl"):
        return [e["line"] for e in peer.entries() if e.get("event") == "cmd" and e["line"].startswith(prefix)]

    def fingerprint(self, path):
        return openssl("x509", "-in", path, "-noout", "-fingerprint", "-sha256")

    def leftovers(self):
        return [n for n in os.listdir(self.work) if "." in n and n.split(".")[-1] not in ("pem",)]

    # -- upload -----------------------------------------------------------------

    def test_upload_puts_the_certificate_then_loads_it(self):
        peer = self.xml()
        rc, out = self.run_kovadi([*XML, "sslcertupload", "-t", "1", "-f", self.key("upload.pem")])
        self.assertEqual(rc, 0, out)
        self.assertIn("SSL certificate successfully uploaded to QEL\n", out)
        stored = os.path.join(self.files, "sslcert")
        self.assertEqual(self.fingerprint(stored), self.fingerprint(self.key("upload.pem")))
        self.assertIn("subject=CN = uploaded.example", openssl("x509", "-in", stored, "-noout", "-subject"))
        events = [e for e in peer.entries() if e.get("event") in ("tftp-stored", "cmd")]
        self.assertEqual([e["event"] for e in events], ["tftp-stored", "cmd"])
        self.assertEqual(events[0]["name"], "sslcert")
        self.assertEqual(events[1]["line"], "sslcertdownload  -t 1")
        # The default local name is "sslcert" in the working directory.
        shutil.copy(self.key("onqel.pem"), os.path.join(self.work, "sslcert"))
        rc, out = self.run_kovadi([*XML, "sslcertupload", "-t", "0x2"])
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.commands(peer)[-1], "sslcertdownload  -t 0x2")
        self.assertEqual(self.fingerprint(stored), self.fingerprint(self.key("onqel.pem")))

    def test_upload_refusals_send_nothing(self):
        peer = self.xml()
        fifo = os.path.join(self.tmp, "fifo.pem")  # no writer: opening it to read would wait
        os.mkfifo(fifo)
        cases = [
            (["sslcertupload", "-t", "1", "-f", fifo],
             "kovadi sslcertupload: ERROR: cannot open ssl certificate file \"%s\"\n" % fifo),
            (["sslcertupload", "-t", "3", "-f", self.key("upload.pem")],
             "kovadi sslcertupload: ERROR: invalid certificate type\n"),
            (["sslcertupload", "-t", "1x", "-f", self.key("upload.pem")], "ERROR: invalid certificate type"),
            (["sslcertupload", "-t", "1", "-f", os.path.join(self.tmp, "none.pem")],
             "kovadi sslcertupload: ERROR: cannot open ssl certificate file \"%s\"\n"
             % os.path.join(self.tmp, "none.pem")),
            (["sslcertupload", "-f", "x" * 160], "kovadi sslcertupload: ERROR: filename too long\n"),
            (["sslcertdownload", "-t", "7"], "kovadi sslcertdownload: ERROR: invalid certificate type\n"),
            (["sslcsrgen", "-g", "-f", "x"], "sslcsrgen ERROR: -f opts without -u opts\n"),
            (["sslcsrgen", "-u", "-f", "y" * 160], "kovadi sslcsrgen: ERROR: filename too long\n"),
            (["sslcsrgen", "-z"], "illegal option -- z"),
        ]
        for words, text in cases:
            with self.subTest(words=words):
                rc, out = self.run_kovadi([*XML, *words])
                self.assertEqual(rc, 255, out)
                self.assertIn(text, out)
        self.assertEqual(self.commands(peer), [])
        self.assertEqual([e for e in peer.entries() if e.get("event", "").startswith("tftp")], [])

    def test_upload_load_retries_are_bounded(self):
        peer = self.xml(cert_fault="load-busy")
        rc, out = self.run_kovadi([*XML, "sslcertupload", "-t", "1", "-f", self.key("upload.pem")], speed=20)
        self.assertEqual(rc, 0x33, out)
        self.assertIn("kovadi sslcertupload: Firmware: ERROR sending upload request to firmware, rc = 00000033\n",
                      out)
        self.assertEqual(self.commands(peer), ["sslcertdownload  -t 1"] * 6)

    def test_pumo3_target_refuses_all_three(self):
        peer = self.spcmp(kind="3")
        for words in (["sslcertupload", "-t", "1", "-f", self.key("upload.pem")], ["sslcertdownload"],
                      ["sslcsrgen"]):
            with self.subTest(words=words):
                rc, out = self.run_kovadi([*SPCMP, *words])
                self.assertEqual(rc, 255, out)
                self.assertIn(REMOTE_REFUSED, out)
        self.assertEqual(self.commands(peer, ""), [])

    # -- download ---------------------------------------------------------------

    def test_download_writes_the_file_whole(self):
        peer = self.xml()
        shutil.copy(self.key("onqel.pem"), os.path.join(self.files, "sslcert"))
        out_path = os.path.join(self.work, "got.pem")
        rc, out = self.run_kovadi([*XML, "sslcertdownload", "-t", "1", "-f", out_path], speed=20)
        self.assertEqual(rc, 0, out)
        self.assertIn("SSL certificate successfully downloaded from the QEL\n", out)
        self.assertEqual(self.fingerprint(out_path), self.fingerprint(self.key("onqel.pem")))
        self.assertEqual(stat.S_IMODE(os.stat(out_path).st_mode), 0o600)
        self.assertEqual(self.commands(peer), ["sslcertget  -t 1"])
        # The default local name.
        rc, out = self.run_kovadi([*XML, "sslcertdownload"], speed=20)
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.fingerprint(os.path.join(self.work, "sslcert")), self.fingerprint(out_path))

    def test_failed_download_keeps_the_old_file(self):
        peer = self.xml()
        out_path = os.path.join(self.work, "keep.pem")
        with open(out_path, "w") as f:
            f.write("previous\n")
        rc, out = self.run_kovadi([*XML, "sslcertdownload", "-t", "2", "-f", out_path], speed=20)
        self.assertNotEqual(rc, 0, out)
        reads = [e for e in peer.entries() if e.get("event") == "tftp-read"]
        self.assertEqual(len(reads), 5)
        with open(out_path) as f:
            self.assertEqual(f.read(), "previous\n")
        self.assertEqual(sorted(os.listdir(self.work)), ["keep.pem"])

    def test_download_not_supported_is_a_failure(self):
        self.xml(cert_fault="unsupported")
        rc, out = self.run_kovadi([*XML, "sslcertdownload", "-t", "1"])
        self.assertEqual(rc, 1, out)
        self.assertIn("ERROR: SSL certificate download is not supported on the target QEL\n", out)
        self.assertFalse(os.path.exists(os.path.join(self.work, "sslcert")))

    def test_download_over_ftp_from_the_pumo4_form(self):
        peer = self.spcmp()
        self.ftp()
        shutil.copy(self.key("onqel.pem"), os.path.join(self.files, "sslcert"))
        out_path = os.path.join(self.work, "ftp.pem")
        rc, out = self.run_kovadi([*SPCMP, "sslcertdownload", "-t", "1", "-f", out_path], speed=10)
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.fingerprint(out_path), self.fingerprint(self.key("onqel.pem")))
        self.assertEqual(self.commands(peer), ["sslcertget  -t 1"])

    # -- signing requests -------------------------------------------------------

    def test_csr_generated_and_downloaded(self):
        peer = self.xml(cert_polls="2")
        shutil.copy(self.key("request.pem"), os.path.join(self.files, "sslcsr"))
        rc, out = self.run_kovadi([*XML, "sslcsrgen"], speed=20)
        self.assertEqual(rc, 0, out)
        # After the login's own lines.
        self.assertTrue(out.endswith("Generating CSR, please wait..." + CLEAR_GEN +
                                     "Downloading CSR from QEL, please wait..." + CLEAR_GET +
                                     "SSL CSR successfully generated and downloaded from QEL\n"), out)
        self.assertEqual(self.commands(peer), ["sslcsrgen -g"] + ["sslcsrgen -s"] * 3)
        got = os.path.join(self.work, "sslcsr")
        text = subprocess.run(["openssl", "req", "-in", got, "-noout", "-verify", "-subject"], capture_output=True,
                              text=True)
        self.assertEqual(text.returncode, 0, text.stderr)
        self.assertIn("CN = csr.qel.example", text.stdout)
        with open(got, "rb") as a, open(self.key("request.pem"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_csr_single_steps(self):
        peer = self.xml()
        shutil.copy(self.key("request.pem"), os.path.join(self.files, "sslcsr"))
        rc, out = self.run_kovadi([*XML, "sslcsrgen", "-g"])
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("SSL CSR successfully generated\n"), out)
        rc, out = self.run_kovadi([*XML, "sslcsrgen", "-u", "-f", os.path.join(self.work, "r.pem")])
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("SSL CSR successfully downloaded from QEL\n"), out)
        self.assertEqual(openssl("req", "-in", os.path.join(self.work, "r.pem"), "-noout", "-subject").strip(),
                         "subject=CN = csr.qel.example")
        rc, out = self.run_kovadi([*XML, "sslcsrgen", "-s"])
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("\r0x0\r\n"), out)
        self.assertEqual(self.commands(peer)[-1], "sslcsrgen -s")

    def test_csr_failures_never_exit_zero(self):
        cases = [
            # settings, words, speed, exit code, text, requests
            ({"cert_fault": "csr-busy"}, ["-u"], None, 255,
             "kovadi sslcsrgen: ERROR: ssl CSR generation in progress, rc = 40040006\n", ["sslcsrgen -s"]),
            ({"cert_fault": "csr-failed"}, ["-u"], None, 255,
             "kovadi sslcsrgen: ERROR: ssl CSR download failed, rc = 40040001\n", ["sslcsrgen -s"]),
            ({"cert_fault": "csr-busy"}, [], 40, 255,
             "kovadi sslcsrgen: ERROR: SSL CSR generation failed, status = 40040006\n",
             ["sslcsrgen -g"] + ["sslcsrgen -s"] * 12),
            ({"cert_fault": "csr-refuse"}, ["-g"], None, 255, "Generating CSR, please wait..." + CLEAR_GEN,
             ["sslcsrgen -g"]),
            ({}, ["-u"], None, None, "Downloading CSR from QEL", ["sslcsrgen -s"]),
        ]
        for settings, words, speed, code, text, asked in cases:
            with self.subTest(settings=settings, words=words):
                peer = self.xml(**settings)
                try:
                    rc, out = self.run_kovadi([*XML, "sslcsrgen", *words], speed=speed)
                    if code is None:
                        self.assertNotEqual(rc, 0, out)  # no request on the controller
                    else:
                        self.assertEqual(rc, code, out)
                    self.assertIn(text, out)
                    self.assertEqual(self.commands(peer), asked)
                    self.assertFalse(os.path.exists(os.path.join(self.work, "sslcsr")))
                    self.assertEqual(os.listdir(self.work), [])
                finally:
                    # The next case's peer takes the same port, also after a skip.
                    peer.stop()
                    peer.proc.stdout.close()
                    self.peers.remove(peer)


if __name__ == "__main__":
    unittest.main()
