#!/usr/bin/env python3
"""kovadi -r verifies the controller's certificate against the system's
trust file as OpenSSL's own verification does with that file loaded whole:
for trust files of several certificates (two of one subject, an
intermediate, text between the blocks) and for the files it loads whole
(line ends with carriage returns, trusted-certificate and key blocks, a
broken block, an empty file), each verdict is the one `openssl verify`
gives for the same trust file and chain. Each run binds its trust file over
the default certificate file in a mount namespace of its own."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_e2e import KOVADI, Peer, RUN_TIMEOUT, openssl  # noqa: E402

DEFAULT_FILE = "/usr/lib/ssl/cert.pem"
OK = "ok"


def make_pki(d):
    """Two roots of one subject, another root, an intermediate of the first
    root and server certificates for 127.0.0.1 under each; a self-signed
    one, and one of the first root for another name."""
    with open(os.path.join(d, "ca.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n")
    for name, san in (("ip", "IP:127.0.0.1"), ("other", "DNS:other.example")):
        with open(os.path.join(d, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\n" % san)

    def key(name):
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", name + ".key", cwd=d)

    serials = iter(range(100, 200))

    def signed(name, subject, issuer, ext):
        key(name)
        openssl("req", "-new", "-key", name + ".key", "-subj", subject, "-out", name + ".csr", cwd=d)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                "-set_serial", str(next(serials)), "-days", "3", "-extfile", ext, "-out", name + ".pem", cwd=d)

    for name, subject in (("rootA", "/CN=Trust Root A"), ("rootA2", "/CN=Trust Root A"), ("rootB", "/CN=Trust Root B")):
        key(name)
        openssl("req", "-x509", "-new", "-key", name + ".key", "-subj", subject, "-days", "3", "-out", name + ".pem",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                cwd=d)
    signed("inter", "/CN=Trust Intermediate", "rootA", "ca.ext")
    signed("leafA", "/CN=leaf a", "rootA", "ip.ext")
    signed("leafA2", "/CN=leaf a2", "rootA2", "ip.ext")
    signed("leafI", "/CN=leaf i", "inter", "ip.ext")
    signed("leafOther", "/CN=leaf other", "rootA", "other.ext")
    key("self")
    openssl("req", "-x509", "-new", "-key", "self.key", "-subj", "/CN=127.0.0.1", "-days", "3", "-out", "self.pem",
            "-addext", "subjectAltName=IP:127.0.0.1", cwd=d)
    openssl("x509", "-in", "rootA.pem", "-trustout", "-addtrust", "serverAuth", "-out", "rootA.trusted", cwd=d)
    # The chain the controller sends: its certificate, then the intermediate.
    with open(os.path.join(d, "leafIchain.pem"), "w") as f:
        f.write(read(d, "leafI.pem") + read(d, "inter.pem"))
    shutil.copy(os.path.join(d, "leafI.key"), os.path.join(d, "leafIchain.key"))


def read(d, name):
    with open(os.path.join(d, name)) as f:
        return f.read()


class TrustFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        make_pki(cls.tmp)
        cls.peers = {}

    @classmethod
    def tearDownClass(cls):
        for p in cls.peers.values():
            p.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def peer(self, cert):
        if cert not in self.peers:
            script = {"exec": {"*": {"rc": "0x0", "cmdrc": "0x0", "output": OK}}}
            self.peers[cert] = Peer(self.tmp, script=script, cert=cert)
        return self.peers[cert]

    def trust(self, name, *parts):
        path = os.path.join(self.tmp, name)
        with open(path, "w", newline="") as f:
            f.write("".join(parts))
        return path

    def kovadi(self, trust, cert):
        """kovadi's verdict: "ok", or the reason of its certificate alert."""
        script = 'mount --bind "$0" %s && exec "$@"' % DEFAULT_FILE
        p = subprocess.run(["unshare", "-m", "sh", "-c", script, trust, KOVADI, "-r",
                            "127.0.0.1:%d" % self.peer(cert).port, "-S", "-u", "a", "-p", "b", "getsysinfo"],
                           capture_output=True, timeout=RUN_TIMEOUT)
        # After the login the line eraser, then the command's output.
        if (p.returncode, p.stdout, p.stderr) == (0, b"\r" + b" " * 77 + b"\r" + OK.encode() + b"\n", b""):
            return OK
        m = re.fullmatch(rb"Security Alert: Certificate is invalid - (.*)\nKovadi not continuing execution of the "
                         rb"command\.\n", p.stdout)
        self.assertIsNotNone(m, p.stdout + p.stderr)
        self.assertEqual((p.returncode, p.stderr), (1, b"ERROR: Unable to connect to QEL at specified IP address.\n"))
        return m.group(1).decode()

    def openssl_verdict(self, trust, cert):
        """What `openssl verify` says of the chain with that trust file
        (None: no file, nothing trusted)."""
        leaf = os.path.join(self.tmp, cert + ".pem")
        chain = ["-untrusted", os.path.join(self.tmp, "inter.pem")] if cert == "leafIchain" else []
        store = ["-CAfile", trust] if trust else ["-no-CAfile", "-no-CApath", "-no-CAstore"]
        p = subprocess.run(["openssl", "verify", *store, *chain, "-purpose", "sslserver", "-verify_ip", "127.0.0.1",
                            "-verify_depth", "10", os.path.join(self.tmp, "leafI.pem") if cert == "leafIchain" else leaf],
                           capture_output=True, text=True)
        if p.returncode == 0:
            return OK
        m = re.search(r"error \d+ at \d+ depth lookup: (.*)", p.stdout + p.stderr)
        self.assertIsNotNone(m, p.stdout + p.stderr)
        return m.group(1)

    def test_verdicts_match_openssl_with_the_file_loaded_whole(self):
        a, a2, b, inter = (read(self.tmp, n + ".pem") for n in ("rootA", "rootA2", "rootB", "inter"))
        files = {
            "a-b": self.trust("a-b.pem", a, b),
            "b-a": self.trust("b-a.pem", "# trusted roots\n", b, "\nsome text between\n", a),
            "a": self.trust("a.pem", a),
            "a-inter": self.trust("a-inter.pem", inter, a),
            "a-a2": self.trust("a-a2.pem", a, b, a2),
            "b": self.trust("b.pem", b),
            # Loaded whole: carriage returns, a trusted-certificate block, a
            # key block beside the certificates.
            "crlf": self.trust("crlf.pem", a.replace("\n", "\r\n")),
            "trusted": self.trust("trusted.pem", b, read(self.tmp, "rootA.trusted")),
            "key": self.trust("key.pem", a, read(self.tmp, "rootB.key")),
        }
        cases = [
            ("a-b", "leafA", OK), ("b-a", "leafA", OK), ("a", "leafIchain", OK),
            ("a", "leafI", "unable to get local issuer certificate"), ("a-inter", "leafI", OK),
            ("a", "leafA2", "unable to get local issuer certificate"), ("a-a2", "leafA2", OK), ("a-a2", "leafA", OK),
            ("b", "self", "self-signed certificate"), ("a-b", "self", "self-signed certificate"),
            ("b", "leafA", "unable to get local issuer certificate"), ("a", "leafOther", "IP address mismatch"),
            ("crlf", "leafA", OK), ("trusted", "leafA", OK), ("key", "leafA", OK), ("key", "leafA2", None),
        ]
        for name, cert, expected in cases:
            with self.subTest(trust=name, cert=cert):
                verdict = self.openssl_verdict(files[name], cert)
                if expected is not None:
                    self.assertEqual(verdict, expected)
                self.assertEqual(self.kovadi(files[name], cert), verdict)

    def test_a_file_that_cannot_be_loaded_whole_trusts_nothing(self):
        a = read(self.tmp, "rootA.pem")
        lines = a.split("\n")
        broken = "\n".join(lines[:2] + ["!!!!" + lines[2][4:]] + lines[3:])
        files = [self.trust("broken.pem", read(self.tmp, "rootB.pem"), broken), self.trust("empty.pem", ""),
                 self.trust("unended.pem", a.replace("-----END CERTIFICATE-----\n", ""))]
        for trust in files:
            for cert, expected in (("leafA", "unable to get local issuer certificate"),
                                   ("self", "self-signed certificate")):
                with self.subTest(trust=os.path.basename(trust), cert=cert):
                    self.assertEqual(self.openssl_verdict(None, cert), expected)
                    self.assertEqual(self.kovadi(trust, cert), expected)


if __name__ == "__main__":
    unittest.main()
