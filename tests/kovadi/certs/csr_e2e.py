#!/usr/bin/env python3
"""Local sslcsrgen of the built kovadi against the simulated controller: the
subject set with config goes into a real CSR that openssl verifies; the
cfgQelSecurity and cfgLogging groups survive a getconfig/config round trip;
refusals send nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, openssl  # noqa: E402

SUBJECT = (("cfgQelSecCsrCommonName", "csr.example"), ("cfgQelSecCsrOrganizationName", "Acme Inc"),
           ("cfgQelSecCsrOrganizationUnit", "Lab"), ("cfgQelSecCsrLocalityName", "Munich"),
           ("cfgQelSecCsrStateName", "Bavaria"), ("cfgQelSecCsrCountryCode", "DE"),
           ("cfgQelSecCsrEmailAddr", "ops@example.org"))
GENERATE = "action generate-csr index 0"


class LocalCsr(KovadiTestCase):
    def config(self, group, obj, value):
        rc, out, err = self.kovadi("config", "-g", group, "-o", obj, value)
        self.assertEqual(rc, 0, out + err)

    def test_generated_csr_carries_the_configured_subject(self):
        for obj, value in SUBJECT:
            self.config("cfgQelSecurity", obj, value)
        target = self.path("req.csr")
        rc, out, err = self.kovadi("sslcsrgen", "-g", "-f", target)
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(out.endswith("CSR generated and downloaded from QEL successfully\n"), out)
        subject = openssl("req", "-in", target, "-verify", "-noout", "-subject", "-nameopt", "sep_multiline")
        for field in ("CN=csr.example", "O=Acme Inc", "OU=Lab", "L=Munich", "ST=Bavaria", "C=DE",
                      "emailAddress=ops@example.org"):
            self.assertIn("    " + field + "\n", subject)
        with open(target, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"-----BEGIN CERTIFICATE REQUEST-----"))
        self.assertNotIn(b"\0", data)
        # The status text is printed as a line of its own.
        self.assertEqual(self.kovadi_exact("sslcsrgen", "-s"), (0, "The CSR was generated successfully\n", ""))
        again = self.path("again.csr")
        rc, out, err = self.kovadi("sslcsrgen", "-f", again)
        self.assertEqual((rc, out), (0, "CSR file downloaded from QEL successfully\n"), err)
        with open(again, "rb") as f:
            self.assertEqual(f.read(), data)

    def test_status_before_any_generation(self):
        self.assertEqual(self.kovadi_exact("sslcsrgen", "-s"), (0, "A CSR has not yet been generated\n", ""))

    def test_refusals_send_nothing(self):
        cases = (
            (("sslcsrgen", "-s", "-g"), 2, "ERROR: The -s option is not valid with any other options.\n"),
            (("sslcsrgen", "-x"), 2, "ERROR: The syntax of the command specified is not correct.\n"),
            (("sslcsrgen",), 1, "ERROR: The Common Name (CN) field of the CSR Security group must\n"
                                "be configured before a CSR can be generated.\n"),
        )
        for args, code, err in cases:
            with self.subTest(args=args):
                rc, out, e = self.kovadi(*args)
                self.assertEqual((rc, e), (code, err), out)
        self.assertNotIn(GENERATE, self.journal())
        rc, _, err = self.kovadi("config", "-g", "cfgQelSecurity", "-o", "cfgQelSecCsrCountryCode", "DEU")
        self.assertNotEqual(rc, 0, err)

    def test_unwritable_target_fails(self):
        self.config("cfgQelSecurity", "cfgQelSecCsrCommonName", "csr.example")
        rc, out, err = self.kovadi("sslcsrgen", "-g", "-f", self.path("nodir/req.csr"))
        self.assertEqual(rc, 1, out + err)
        self.assertIn("Unable to open file for writing.", err)
        self.assertNotIn("successfully", out)

    def test_a_write_that_fails_keeps_the_earlier_file(self):
        self.config("cfgQelSecurity", "cfgQelSecCsrCommonName", "csr.example")
        good = b"-----BEGIN CERTIFICATE REQUEST-----\nearlier\n-----END CERTIFICATE REQUEST-----\n"
        rc, out, err, left = self.kovadi_on_full_fs({"req.csr": good}, "sslcsrgen", "-g", "-f",
                                                    self.path("full/req.csr"))
        self.assertEqual((rc, err), (1, "ERROR: Unable to open file for writing.\n"), out)
        self.assertEqual(left, {"req.csr": good})

    def round_trip(self, group):
        a, b = self.path("a.cfg"), self.path("b.cfg")
        for step in (("getconfig", "-f", a, "-g", group), ("config", "-f", a), ("getconfig", "-f", b, "-g", group)):
            rc, out, err = self.kovadi(*step)
            self.assertEqual(rc, 0, "%s: %s%s" % (" ".join(step), out, err))
        with open(a) as fa, open(b) as fb:
            first = fa.read()
            self.assertEqual(first, fb.read())
        return first

    def test_security_group_round_trip(self):
        for obj, value in SUBJECT:
            self.config("cfgQelSecurity", obj, value)
        text = self.round_trip("cfgQelSecurity")
        for obj, value in SUBJECT:
            self.assertIn("%s=%s\n" % (obj, value), text)
        self.assertIn("cfgQelSecCsrKeySize=1024\n", text)

    def test_logging_group_round_trip_through_the_middleware(self):
        self.qelsim("set", "kcspt.middleware", "01")
        self.config("cfgLogging", "cfgLoggingSELOEMEventFilterEnable", "1")
        self.assertIn("kcspt command kovadi config -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable 1",
                      self.journal())
        text = self.round_trip("cfgLogging")
        self.assertIn("cfgLoggingSELOEMEventFilterEnable=1\n", text)
        rc, out, _ = self.kovadi("getconfig", "-g", "cfgLogging", "-o", "cfgLoggingSELOEMEventFilterEnable")
        self.assertEqual((rc, out), (0, "1\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
