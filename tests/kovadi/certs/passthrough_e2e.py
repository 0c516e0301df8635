#!/usr/bin/env python3
"""The pass-through table of the built kovadi with the controller's command
middleware present in the simulated controller: certificates and keys go as
files beside command lines, the CSR is a real one that openssl verifies,
and refusals and failures exit non-zero with nothing sent."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, large_certificate, openssl  # noqa: E402

SUBJECT = "/C=DE/ST=Bavaria/L=Munich/O=Example/OU=Lab/CN=pt.example"



class PassThrough(KovadiTestCase):
    def setUp(self):
        super().setUp()
        self.qelsim("set", "kcspt.middleware", "01")
        self.cert = self.path("c.pem")
        self.key = self.path("k.pem")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key, "-out", self.cert,
                "-days", "10", "-subj", SUBJECT)

    def put_text(self, key, text):
        self.qelsim("set", key, " ".join("%02x" % b for b in text.encode()))

    def test_certificate_key_and_view_through_the_middleware(self):
        rc, out, err = self.kovadi("sslcertupload", "-f", self.cert, "-k", self.key, "-t", "1")
        self.assertEqual(rc, 0, out + err)
        self.assertIn("The QEL will now reset", out)
        self.assertIn("kcspt command kovadi sslcertupload -f sslcertfile -k pvtkeyfile -t 1", self.journal())
        serial = openssl("x509", "-in", self.cert, "-noout", "-serial").strip().split("=", 1)[1]
        rc, out, err = self.kovadi("sslcertview", "-t", "1")
        self.assertEqual(rc, 0, out + err)
        self.assertIn("Common Name (CN)         : pt.example\n", out)
        self.assertIn("Serial Number            : %s\n" % serial, out)
        target = self.path("down.pem")
        rc, out, err = self.kovadi("sslcertdownload", "-f", target, "-t", "1")
        self.assertEqual(rc, 0, out + err)
        with open(self.cert, "rb") as a, open(target, "rb") as b:
            self.assertEqual(a.read(), b.read())
        rc, out, err = self.kovadi("sslkeyupload", "-f", self.key, "-t", "1")
        self.assertEqual((rc, out), (0, "SSL key successfully uploaded to the QEL.\n"), err)

    def test_generated_csr_verifies(self):
        for obj, value in (("cfgQelSecCsrCommonName", "csr.example"), ("cfgQelSecCsrOrganizationName", "Acme"),
                           ("cfgQelSecCsrCountryCode", "US")):
            self.put_text("cli.cfgQelSecurityData.1." + obj, value)
        target = self.path("req.csr")
        rc, out, err = self.kovadi("sslcsrgen", "-g", "-f", target, "-t", "1")
        self.assertEqual(rc, 0, out + err)
        self.assertIn("CSR generated and downloaded from QEL successfully", out)
        subject = openssl("req", "-in", target, "-verify", "-noout", "-subject")
        self.assertIn("CN = csr.example", subject)
        self.assertIn("O = Acme", subject)
        self.assertEqual(self.kovadi_exact("sslcsrgen", "-s"), (0, "The CSR was generated successfully\n\n", ""))

    def test_replies_are_printed_as_lines(self):
        # A reply is printed as one line: one line end more than the controller sent.
        cases = [
            (["sslcsrgen", "-s"], 0, "A CSR has not yet been generated\n\n"),
            (["sslcertview", "-t", "2"], 0, "ERROR: No valid directory service certificate exists\n\n"),
            (["sslcertdownload", "-f", self.path("none.pem"), "-t", "2"], 2, "ERROR: No certificate\n\n"),
        ]
        for args, code, out in cases:
            with self.subTest(args=args):
                self.assertEqual(self.kovadi_exact(*args), (code, out, ""))

    def test_a_write_that_fails_keeps_the_earlier_file(self):
        large_certificate(self.path("large.pem"), self.path("large.key"))
        rc, out, err = self.kovadi("sslcertupload", "-f", self.path("large.pem"), "-t", "1")
        self.assertEqual(rc, 0, out + err)
        with open(self.cert, "rb") as f:
            good = f.read()
        rc, out, err, left = self.kovadi_on_full_fs({"good.pem": good}, "sslcertdownload", "-f",
                                                    self.path("full/good.pem"), "-t", "1")
        self.assertEqual((rc, out, err), (2, "", "ERROR: Unable to write to specified file\n"))
        self.assertEqual(left, {"good.pem": good})

    def test_refusals_and_failures(self):
        big = self.path("big.pem")
        with open(big, "wb") as f:
            f.write(b"x" * 65537)
        exact = self.path("exact.key")
        with open(exact, "wb") as f:
            f.write(b"k" * 65536)
        cases = [
            (["sslcertupload", "-f", big, "-t", "1"], "Certificate file is too big."),
            (["sslcertupload", "-f", self.cert, "-k", big, "-t", "1"], "Certificate key file is too big."),
            (["sslkeyupload", "-f", big, "-t", "1"], "Certificate key file is too big."),
            (["sslcertupload", "-f", self.cert, "-t", "3", "-e", "2"], "Pin not specified for PKCS12 certificate"),
            (["sslcertupload", "-f", self.path("missing"), "-t", "1"], "does not exist."),
            (["sslcertdownload", "-f", self.path("no/such/dir/x"), "-t", "2"], None),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, err = self.kovadi(*args)
                self.assertNotEqual(rc, 0, out + err)
                if message:
                    self.assertIn(message, out + err)
        self.assertFalse([l for l in self.journal() if l.startswith("kcspt file in")])
        rc, out, err = self.kovadi("sslkeyupload", "-t", "1")
        self.assertEqual((rc, out, err), (19, "", ""))
        # 65,536 bytes pass the file check but not the 16-bit length of a transfer: refused before any piece.
        rc, out, err = self.kovadi("sslkeyupload", "-f", exact, "-t", "1")
        self.assertNotEqual(rc, 0, out + err)
        self.assertFalse([l for l in self.journal() if l.startswith("kcspt file in")])
        # A busy controller: the opening is answered busy three times.
        self.qelsim("set", "kcspt.opening", "c0")
        rc, out, err = self.kovadi("sslcertdownload", "-f", self.path("x"), "-t", "1")
        self.assertEqual(rc, 192, out + err)
        rc, out, err = self.kovadi("getversion")
        self.assertNotEqual(rc, 0)
        self.assertIn("Unable to perform requested operation", err)


if __name__ == "__main__":
    unittest.main()
