#!/usr/bin/env python3
"""Certificate, key, keytab and SSH key subcommands of the built kovadi
against the simulated controller, with certificates and keys made by
openssl at test time: the view agrees with openssl's reading of the same
file, downloads are byte-equal, and refusals send nothing."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kovadi_sim import KovadiTestCase, large_certificate, openssl  # noqa: E402

SYNTAX = "The syntax of the command specified is not correct."
STANDARD_FAILURE = ("ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure "
                    "PUMO, possible reason may be that \nLocal Configuration using KOVADI is disabled.\n")
SUBJECT = "/C=US/ST=Texas/L=Austin/O=Acme Labs/OU=Ops/CN=host.example"


class Certs(KovadiTestCase):
    def setUp(self):
        super().setUp()
        self.cert = self.path("server.pem")
        self.key = self.path("server.key")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key, "-out", self.cert,
                "-days", "30", "-subj", SUBJECT, "-set_serial", "0x1f2e3d")

    def openssl_fields(self):
        serial = openssl("x509", "-in", self.cert, "-noout", "-serial").strip().split("=", 1)[1]
        start = openssl("x509", "-in", self.cert, "-noout", "-startdate").strip().split("=", 1)[1]
        end = openssl("x509", "-in", self.cert, "-noout", "-enddate").strip().split("=", 1)[1]
        return serial, start, end

    def test_server_certificate_upload_view_download(self):
        out = self.ok("sslcertupload", "-f", self.cert, "-t", "1")
        self.assertIn("The QEL will now reset", out)
        self.assertIn("action hard-reset index 0", self.journal()[-1])
        serial, start, end = self.openssl_fields()
        text = openssl("x509", "-in", self.cert, "-noout", "-text")
        self.assertIn("Not Before: " + start, text)
        # The view buffer is printed as one line: it ends with an empty line.
        names = ("Country Code (CC)        : US\nState (S)                : Texas\n"
                 "Locality (L)             : Austin\nOrganization (O)         : Acme Labs\n"
                 "Organizational Unit (OU) : Ops\nCommon Name (CN)         : host.example\n")
        self.assertEqual(self.kovadi_exact("sslcertview", "-t", "1"), (0, (
            "\nSubject Information:\n" + names + "\nIssuer Information:\n" + names
            + "Serial Number            : " + serial + "\n\nValid From               : " + start
            + "\nValid To                 : " + end + "\n\n"), ""))
        values = ["US", "Texas", "Austin", "Acme Labs", "Ops", "host.example"] * 2 + [serial, start, end]
        self.assertEqual(self.kovadi_exact("sslcertview", "-t", "1", "-A"), (0, "\n".join(values) + "\n\n", ""))
        target = self.path("down.pem")
        self.assertEqual(self.ok("sslcertdownload", "-f", target, "-t", "1"),
                         "Certificate successfully downloaded from the QEL\n")
        with open(self.cert, "rb") as a, open(target, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_download_replaces_the_file_only_when_whole(self):
        large = large_certificate(self.path("large.pem"), self.path("large.key"))
        self.ok("sslcertupload", "-f", self.path("large.pem"), "-t", "1")
        with open(self.cert, "rb") as f:
            good = f.read()
        # A full file system: the earlier file stays whole, nothing is left beside it.
        rc, out, err, left = self.kovadi_on_full_fs({"good.pem": good}, "sslcertdownload", "-f",
                                                    self.path("full/good.pem"), "-t", "1")
        self.assertEqual((rc, out, err), (2, "", STANDARD_FAILURE))
        self.assertEqual(left, {"good.pem": good})
        # With room, a file replaced keeps its mode; a new one is private.
        kept = self.path("kept.pem")
        with open(kept, "wb") as f:
            f.write(good)
        os.chmod(kept, 0o644)
        for target, mode in ((kept, 0o644), (self.path("new.pem"), 0o600)):
            self.ok("sslcertdownload", "-f", target, "-t", "1")
            with open(target, "rb") as f:
                self.assertEqual(f.read(), large)
            self.assertEqual(os.stat(target).st_mode & 0o7777, mode)

    def test_ca_user_key_and_keytab_uploads(self):
        self.assertEqual(self.ok("sslcertupload", "-f", self.cert, "-t", "2"),
                         "Certificate successfully uploaded to the QEL.\n")
        self.assertEqual(self.ok("sslkeyupload", "-f", self.key, "-t", "1"),
                         "SSL key successfully uploaded to the QEL.\n")
        self.assertEqual(self.ok("usercertupload", "-f", self.cert, "-t", "1", "-i", "5"),
                         "User certificate successfully uploaded to the QEL.\n")
        serial, start, end = self.openssl_fields()
        values = ["US", "Texas", "Austin", "Acme Labs", "Ops", "host.example"] * 2 + [serial, start, end]
        self.assertEqual(self.kovadi_exact("usercertview", "-t", "1", "-i", "5", "-A"),
                         (0, "\n".join(values) + "\n\n", ""))
        keytab = self.path("krb5.keytab")
        with open(keytab, "wb") as f:
            f.write(os.urandom(300))
        self.assertEqual(self.ok("krbkeytabupload", "-f", keytab),
                         "Kerberos Keytab successfully uploaded to the QEL.\n")
        self.assertIn("file 22.9 300 bytes", self.journal())

    def test_refusals_send_nothing(self):
        big = self.path("big.pem")
        with open(big, "wb") as f:
            f.write(b"x" * 65537)
        comma = self.path("a,Type=2")
        shutil.copy(self.cert, comma)
        cases = [
            (["sslcertview", "-t", "3"], 2, "Invalid certificate type specified with -t option."),
            (["sslcertview", "-A"], 2, "Invalid syntax. Certificate type (-t) must be specified."),
            (["usercertview", "-t", "1", "-i", "17"], 2, "Invalid index value. Only index values 1 - 16 are permitted."),
            (["sslcertupload", "-f", self.cert], 2, "Invalid syntax. Both -f and -t must be specified."),
            (["sslkeyupload", "-t", "1"], 2, "Invalid syntax. -f must be specified."),
            (["usercertupload", "-f", self.cert, "-t", "1"], 2, SYNTAX),
            (["sslcertupload", "-f", comma, "-t", "1"], 2, SYNTAX),
            (["sslcertdownload", "-f", comma, "-t", "1"], 2, SYNTAX),
            (["krbkeytabupload", "-f", comma], 2, SYNTAX),
            (["sslcertupload", "-f", big, "-t", "2"], 2, "Unable to perform requested operation."),
            (["sslcertview", "-t", "2"], 2, "No valid directory service certificate exists"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args[0:2]):
                rc, out, err = self.kovadi(*args)
                self.assertEqual(rc, code, out + err)
                self.assertIn(message, out + err)
        self.assertEqual([l for l in self.journal() if l.startswith("file")], [])

    def test_ssh_keys_per_user_and_slot(self):
        key = self.path("id")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "ops@example,team", "-f", key],
                       check=True)
        with open(key + ".pub") as f:
            public = f.read()
        self.assertEqual(self.ok("sshpkauth", "-i", "3", "-k", "1", "-f", key + ".pub"),
                         "Key file successfully uploaded\n")
        # The key text goes last: its comma stays in the key.
        self.assertEqual(self.ok("sshpkauth", "-i", "3", "-k", "2", "-t", public.strip()),
                         "Key text successfully uploaded\n")
        # The view buffer is printed as one line: one more line end than it holds.
        view = [
            (["3", "all"], "\n******* User ID 3 *******\nKey ID 1:\n" + public + "\nKey ID 2:\n" + public.strip()
             + "\nKey ID 3:\n\nKey ID 4:\n\n\n"),
            (["4", "1"], "\n******* User ID 4 *******\nKey ID 1:\n\n\n"),
            (["3", "2"], "\n******* User ID 3 *******\nKey ID 2:\n" + public.strip() + "\n\n"),
        ]
        for (user, slot), text in view:
            with self.subTest(user=user, slot=slot):
                self.assertEqual(self.kovadi_exact("sshpkauth", "-v", "-i", user, "-k", slot), (0, text, ""))
        self.assertEqual(self.ok("sshpkauth", "-d", "-i", "3", "-k", "1"), "Key successfully deleted\n")
        self.assertEqual(self.kovadi_exact("sshpkauth", "-v", "-i", "3", "-k", "1"),
                         (0, "\n******* User ID 3 *******\nKey ID 1:\n\n\n", ""))
        self.assertEqual(self.ok("sshpkauth", "-d", "-i", "3", "-k", "all"), "All keys successfully deleted\n")
        self.assertIn("Key ID 2:\n\n", self.ok("sshpkauth", "-v", "-i", "3", "-k", "all"))
        cases = [
            (["sshpkauth", "-i", "3", "-k", "1", "-t", "not a key"], "Key text appears to be corrupt."),
            (["sshpkauth", "-i", "1", "-k", "1", "-t", "ssh-rsa x"], "Only index values 2 - 16 are permitted."),
            (["sshpkauth", "-i", "3", "-k", "5", "-t", "ssh-rsa x"], "Only index values 1 - 4 or"),
            (["sshpkauth", "-i", "3", "-k", "all", "-t", "ssh-rsa x"], SYNTAX),
            (["sshpkauth", "-v", "-d", "-i", "3", "-k", "1"], SYNTAX),
            (["sshpkauth", "-i", "3", "-k", "1", "-t", "ssh-rsa " + "A" * 1100], "Key is too long"),
            (["sshpkauth", "-i", "3", "-k", "1", "-f", self.tmp], "Unable to perform requested operation."),
        ]
        for args, message in cases:
            with self.subTest(args=args[1:5]):
                rc, out, err = self.kovadi(*args)
                self.assertEqual(rc, 2, out + err)
                self.assertIn(message, out + err)


if __name__ == "__main__":
    unittest.main()
