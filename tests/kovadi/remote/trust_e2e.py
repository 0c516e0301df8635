#!/usr/bin/env python3
"""kovadi -r trusts a controller exactly when OpenSSL's own load of the same
trust file does: for each trust file of trust_files.py and the chains its
peers send, kovadi's verdict against the peer (trusted, or the reason of its
certificate alert) equals what `openssl verify` gives with the file loaded
whole, run here on the same file; a file OpenSSL cannot load trusts nothing,
as a store without certificates. Each run binds its trust file over the
default certificate file in a mount namespace of its own."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_e2e import KOVADI, Peer, RUN_TIMEOUT  # noqa: E402
from trust_files import CHAINS, make_pki, trust_files  # noqa: E402

DEFAULT_FILE = "/usr/lib/ssl/cert.pem"
OK = "ok"
NO_ISSUER = "unable to get local issuer certificate"

# The chains served against a file beside the controller's own and a
# self-signed certificate.
SERVED = {
    "a": ("leafIchain", "leafI", "leafA2", "leafOther"), "b": ("leafAcross",), "a-inter": ("leafI", "leafIchain"),
    "a-a2": ("leafA2",), "a2-a": ("leafA2",), "b-cross": ("leafAcross",), "cross-b": ("leafAcross",),
    "a-b-cross": ("leafAcross",), "brokenkey-a": ("leafIchain",), "n1-n2": ("leafN2",), "n2-n1": ("leafN2",),
    "m-n1-n2": ("leafM",), "m-n2-n1": ("leafM",),
}
# What OpenSSL says of a few, so that each shape is the one meant.
KNOWN = {
    ("a", "leafIchain"): OK, ("a", "leafI"): NO_ISSUER, ("a-inter", "leafI"): OK, ("a", "leafA2"): NO_ISSUER,
    ("a-a2", "leafA2"): OK, ("a-a2", "leafA"): OK, ("a2-a", "leafA"): OK, ("b", "self"): "self-signed certificate",
    ("a", "leafOther"): "IP address mismatch", ("old", "leafA"): "certificate has expired",
    ("a-old", "leafA"): OK, ("old-a", "leafA"): OK, ("b", "leafAcross"): OK, ("b-cross", "leafA"): OK,
    ("brokenkey-a", "leafA"): NO_ISSUER, ("a-brokenkey", "leafA"): NO_ISSUER, ("a-brokenanchor", "leafA"): NO_ISSUER,
    ("b-nul-a", "leafA"): NO_ISSUER, ("a-nul-b", "leafA"): OK,
    ("bom-a", "leafA"): OK, ("crlf", "leafA"): OK, ("key", "leafA"): OK, ("crl", "leafA"): OK,
    ("a-cut", "leafA"): NO_ISSUER, ("big-a", "leafA"): OK, ("long253-garbage-a", "leafA"): OK,
    ("long254-garbage-a", "leafA"): NO_ISSUER, ("long508-garbage-a", "leafA"): NO_ISSUER, ("long254-a", "leafA"): OK,
    ("long253-a", "leafA"): NO_ISSUER, ("n1-n2", "leafN2"): "certificate signature failure", ("n2-n1", "leafN2"): OK,
    ("m-n1-n2", "leafM"): "certificate signature failure", ("m-n2-n1", "leafM"): OK, ("unknownkey-a", "leafA"): OK,
    ("badpoint-a", "leafA"): OK, ("b-foo-a", "leafA"): NO_ISSUER, ("proc-type", "leafA"): NO_ISSUER,
}


class TrustFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        make_pki(cls.tmp)
        cls.files = {}
        for name, data in trust_files(cls.tmp):
            cls.files[name] = os.path.join(cls.tmp, "trust-" + name)
            with open(cls.files[name], "wb") as f:
                f.write(data)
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
        """What `openssl verify` says of the chain with the trust file loaded
        whole; a file it cannot load trusts nothing (no store at all)."""
        leaf, *sent = CHAINS.get(cert, (cert,))
        untrusted = [a for s in sent for a in ("-untrusted", os.path.join(self.tmp, s + ".pem"))]
        store = ["-CAfile", trust] if trust else ["-no-CAfile"]
        p = subprocess.run(["openssl", "verify", "-no-CApath", "-no-CAstore", *store, *untrusted,
                            "-purpose", "sslserver", "-verify_ip", "127.0.0.1", "-verify_depth", "10",
                            os.path.join(self.tmp, leaf + ".pem")], capture_output=True, text=True)
        if p.returncode == 0:
            return OK
        if trust and p.stderr.startswith("Error loading file "):
            return self.openssl_verdict(None, cert)
        m = re.search(r"error \d+ at \d+ depth lookup: (.*)", p.stdout + p.stderr)
        self.assertIsNotNone(m, p.stdout + p.stderr)
        return m.group(1)

    def test_each_verdict_is_the_one_of_openssl_loading_the_file_whole(self):
        for name, trust in self.files.items():
            for cert in ("leafA", "self") + SERVED.get(name, ()):
                with self.subTest(trust=name, cert=cert):
                    verdict = self.openssl_verdict(trust, cert)
                    if (name, cert) in KNOWN:
                        self.assertEqual(verdict, KNOWN[name, cert], "openssl's verdict")
                    self.assertEqual(self.kovadi(trust, cert), verdict)


if __name__ == "__main__":
    unittest.main()
