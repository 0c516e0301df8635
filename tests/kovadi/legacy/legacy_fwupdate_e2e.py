#!/usr/bin/env python3
"""fwupdate of kovadi -r against the older SPCMP peer, end to end: refusals,
the image uploaded over FTP (pyftpdlib) and compared byte for byte, TFTP
fetches and updates walking the peer's update states, failures, and the poll
that ends at its deadline. Runs in namespaces of its own; the polls run under
sped-up time."""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from legacy_engine_e2e import KOVADI, PEERS, SRC, Peer  # noqa: E402

HOST = "127.0.1.8"
LOGIN = ["-r", HOST, "-u", "root", "-p", "calvin"]
FAKETIME = os.path.join(SRC, "tests", "tools", "faketime")
SPEED = 20
CLEAR = "\r" + " " * 75 + "\r"
RESET_TEXT = ("\nFirmware was updated successfully.  The QEL will now be reset to\n"
              "activate the new firmware.  As a result, the QEL will appear\n"
              "offline temporarily and will then be available for use.\n")
with open(KOVADI, "rb") as _elf:
    WORD_BITS = 32 if _elf.read(5)[4] == 1 else 64
# The Pumo 4 form (uploads allowed remotely), platform 1, and where the FTP
# server is: the address base plus one.
PUMO4 = {"1.2.0": "5", "17.7.0": "1", "16.2.0": "127.0.2.1", "16.6.0": "ftpuser", "16.7.0": "0",
         "16.8.0": "ftppass"}


class FtpServer:
    def __init__(self, root):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(PEERS, "legacy", "ftp_server.py"), "--host",
                                      "127.0.2.2", "--root", root], stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("FTP server did not start")

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class FwUpdate(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.root = os.path.join(self.tmp, "ftproot")
        os.mkdir(self.root)
        self.peer = None

    def start(self, walk="2,3,4,0", objects=None, ftp=True):
        with open(self.path("objects.json"), "w") as f:
            json.dump(dict(PUMO4, **(objects or {})), f)
        self.peer = Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", HOST, "--ports", "5869",
                         "--objects", self.path("objects.json"), "--fwupdate-walk", walk, "--ftp-root", self.root)
        self.addCleanup(self.peer.stop)
        if ftp:
            server = FtpServer(self.root)
            self.addCleanup(server.stop)

    def fresh(self):
        """Stops the peers and starts over with an empty folder."""
        self.doCleanups()
        self.setUp()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def run_kovadi(self, *words, sped=False):
        if sped and WORD_BITS == 32:
            # libfaketime's i386 build does not speed the status poll's
            # sleeps here: the walk would take real minutes.
            self.skipTest("sped-up time is not available to a 32-bit kovadi")
        prefix = [FAKETIME, "-f", "+0 x%d" % SPEED] if sped else []
        p = subprocess.run([*prefix, KOVADI, *LOGIN, "fwupdate", *words], capture_output=True, timeout=120,
                           stdin=subprocess.DEVNULL, cwd=self.tmp)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def events(self, name):
        return [e for e in self.peer.entries() if e.get("event") == name]

    def commands(self):
        return [e["command"] for e in self.events("fwupdate")]

    def image(self, name="firmimg.bin", size=70001, folder=None):
        folder = folder or self.tmp
        os.makedirs(folder, exist_ok=True)
        data = os.urandom(size)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        return os.path.join(folder, name), data

    # -- refusals: nothing reaches the controller ------------------------------

    def test_refusals(self):
        self.start()
        rm1, _ = self.image("firmimg.rm1", 10, os.path.join(self.tmp, "x"))
        cases = [
            # words, text in the output
            ([], "kovadi fwupdate: ERROR: invalid command line, no options/arguments entered.\n"),
            (["now"], "kovadi fwupdate: ERROR: invalid command line, no options/arguments entered.\n"),
            (["-g", "-p"], "kovadi fwupdate: ERROR: only one of the three is allowed, -g | -M | -p\n"),
            (["-f", "a", "-d", "b"], "kovadi fwupdate: ERROR: only one of the two is allowed, -f | -d\n"),
            (["-p", "-a", "10.1.1.1"],
             "kovadi fwupdate: ERROR: cannot specify \"-a <IP>\" along with the -p option.\n"),
            (["-S"], "kovadi fwupdate:  fwupdStatusPoll is not implimited for this OS\n"),
            (["-M"], "kovadi fwupdate: ERROR: -M option not supported for this OS.\n"),
            (["-t", "zz", "-c"], "kovadi fwupdate: ERROR: -t opt argument.\n"),
            (["-g", "-u", "-f", "x"], "kovadi fwupdate: ERROR: please replace the \"-f <filename>\" with the "
                                      "\"-d /path/from/tftp/root/\" option.\n"),
            (["-p", "-f", "x" * 236], "kovadi fwupdate: ERROR: filename too long\n"),
            (["-p", "-d", "x" * 236], "kovadi fwupdate: ERROR: dirname too long\n"),
            (["-p", "-f", "x" * 235], "kovadi fwupdate: ERROR: This platform requires \"firmimg.bin\" filename.\n"),
            (["-p", "-d", "x" * 235], "kovadi fwupdate: ERROR: cannot open FW update image file "
                                      "\"%s/firmimg.bin\"\n" % ("x" * 235)),
            (["-p", "-f", rm1], "kovadi fwupdate: ERROR: This platform requires \"firmimg.bin\" filename.\n"),
            (["-p", "-f", self.path("none/firmimg.bin")],
             "kovadi fwupdate: ERROR: cannot open FW update image file \"%s\"\n" % self.path("none/firmimg.bin")),
            (["-p", "-d", self.tmp], "kovadi fwupdate: ERROR: cannot open FW update image file "
                                     "\"%s/firmimg.bin\"\n" % self.tmp),
            (["-p", "-f", "/dev/zero/firmimg.bin"], "cannot open FW update image file"),
            (["-g", "-u", "-a", "10.1.1.1", "-d", "a b"], "kovadi fwupdate: ERROR: invalid directory name after -d.\n"),
            (["-g", "-u", "-a", "10.1.1.1 -D"], "kovadi fwupdate: ERROR: invalid address after -a.\n"),
            (["-g", "-u", "-a", "1" * 240], "kovadi fwupdate: ERROR: command line too long\n"),
            (["-g", "-u", "-a", "10.1.1.1", "-d", "d" * 235], "kovadi fwupdate: ERROR: command line too long\n"),
            (["-x"], "kovadi fwupdate: ERROR: illegal option -- x\n"),
        ]
        os.mkdir(self.path("pipe"))
        os.mkfifo(self.path("pipe/firmimg.bin"))  # would never end
        cases.append((["-p", "-f", self.path("pipe/firmimg.bin")], "kovadi fwupdate: ERROR: cannot open FW update "
                      "image file \"%s\"\n" % self.path("pipe/firmimg.bin")))
        for words, text in cases:
            with self.subTest(words=words):
                rc, out, err = self.run_kovadi(*words)
                self.assertEqual(rc, 255, out + err)
                self.assertIn(text, out)
                self.assertNotIn("successfully", out)
        self.assertEqual(self.commands(), [])
        self.assertEqual(os.listdir(self.root), [])

    def test_platform_decides_the_image_name(self):
        cases = [
            # platform, image file, exit code, text
            ("2", "firmimg.rm1", 0, "Firmware image file transferred successfully\n"),
            ("5", "firmimg.rm1", 255, "kovadi fwupdate: ERROR: This platform requires \"firmimg.dm1\" filename.\n"),
            ("9", "firmimg.bin", 255, "kovadi fwupdate: ERROR: can't find this platform image filename\n"),
        ]
        for platform, name, code, text in cases:
            self.fresh()
            with self.subTest(platform=platform):
                self.start(objects={"17.7.0": platform})
                path, data = self.image(name, 5000, os.path.join(self.tmp, "x"))
                rc, out, err = self.run_kovadi("-p", "-f", path)
                self.assertEqual(rc, code, out + err)
                self.assertIn(text, out)
                if code == 0:
                    with open(os.path.join(self.root, "firmimg.bin"), "rb") as f:
                        self.assertEqual(f.read(), data)

    def test_pumo3_form_refuses_upload_remotely(self):
        self.start(objects={"1.2.0": "3"})
        path, _ = self.image()
        rc, out, _ = self.run_kovadi("-p", "-f", path)
        self.assertEqual(rc, 255)
        self.assertIn("ERROR: The -p option is not supported remotely with the target \nQEL configuration\n", out)
        self.assertEqual(os.listdir(self.root), [])

    # -- uploads ---------------------------------------------------------------

    def test_upload_arrives_whole(self):
        self.start()
        for size in (0, 1, 2048, 70001, 1 << 20):
            with self.subTest(size=size):
                path, data = self.image(size=size)
                rc, out, err = self.run_kovadi("-p", "-f", path)
                self.assertEqual(rc, 0, out + err)
                self.assertEqual(out, "Transferring file \"%s\" to the QEL, please wait...%s"
                                      "Firmware image file transferred successfully\n" % (path, CLEAR))
                with open(os.path.join(self.root, "firmimg.bin"), "rb") as f:
                    self.assertEqual(f.read(), data)
        # A plain upload sends no command.
        self.assertEqual(self.commands(), [])

    def test_upload_from_a_folder(self):
        self.start()
        folder = os.path.join(self.tmp, "images")
        _, data = self.image("firmimg.bin", 4096, folder)
        for given in (folder, folder + "/"):
            rc, out, err = self.run_kovadi("-p", "-d", given)
            self.assertEqual(rc, 0, out + err)
            self.assertIn("Transferring file \"%s/firmimg.bin\"" % folder, out)
            with open(os.path.join(self.root, "firmimg.bin"), "rb") as f:
                self.assertEqual(f.read(), data)

    def test_failed_upload_never_succeeds(self):
        self.start(ftp=False)
        path, _ = self.image()
        for words in (["-p", "-f", path], ["-p", "-u", "-f", path]):
            with self.subTest(words=words):
                rc, out, err = self.run_kovadi(*words)
                self.assertNotEqual(rc, 0, out + err)
                self.assertIn("ERROR", out)
                self.assertNotIn("successfully", out)
        self.assertEqual(self.commands(), [])

    def test_upload_then_update(self):
        self.start(walk="drop,0")
        path, data = self.image(size=300000)
        rc, out, err = self.run_kovadi("-p", "-u", "-f", path, sped=True)
        self.assertEqual(rc, 0, out + err)
        self.assertTrue(out.endswith("Firmware image file transferred successfully%sUpdating firmware, please wait..."
                                     "%sFirmware was updated successfully\n" % (CLEAR, CLEAR)), out)
        self.assertEqual(self.commands(), ["d_fwupdate  -u  -i kovadi_LINUX"])
        image = self.events("fwupdate-image")
        self.assertEqual(image, [{"event": "fwupdate-image", "present": True, "size": len(data),
                                  "sha256": hashlib.sha256(data).hexdigest()}])
        self.assertEqual(len(self.events("fwupdate-status")), 2)

    # -- fetches and updates walking the controller's states -------------------

    def test_walks(self):
        cases = [
            # words, walk, exit code, last text, command sent, status polls
            (["-g", "-u", "-a", "10.1.1.1"], "2,3,4,4,0", 0, "Firmware update completed successfully\n",
             'd_fwupdate  -g  -u  -a 10.1.1.1 -i kovadi_LINUX -d ""', 5),
            (["-g", "-u", "-a", "10.1.1.1", "-d", "/fw"], "2,2,4,0", 0, "Firmware update completed successfully\n",
             "d_fwupdate  -g  -u  -a 10.1.1.1 -i kovadi_LINUX -d /fw", 4),
            (["-g", "-a", "10.1.1.1", "-d", "C:\\fw\\"], "2,3", 0, "File transferred successfully\n",
             "d_fwupdate  -g  -a 10.1.1.1 -d C:\\\\fw\\\\", 2),
            (["-g", "-a", "10.1.1.1"], "word:busy,2,3", 0, "File transferred successfully\n",
             'd_fwupdate  -g  -a 10.1.1.1 -d ""', 3),
            (["-u", "-i", "abcdefgh", "-i", "ijklmnop", "-w"], "drop,drop,0", 0,
             "Firmware was updated successfully\n", "d_fwupdate  -u  -w  -i kovadi_LINUX_abcdefgh_", 3),
            # Programming on a remote run: the controller resets to finish it.
            (["-u"], "4", 0, RESET_TEXT, "d_fwupdate  -u  -i kovadi_LINUX", 1),
            # Failures during the walk never end with 0.
            (["-g", "-u", "-a", "10.1.1.1"], "2,fail", 11, "kovadi fwupdate: Firmware: ERROR: firmware image "
             "check failed\n", 'd_fwupdate  -g  -u  -a 10.1.1.1 -i kovadi_LINUX -d ""', 2),
            (["-g", "-u", "-a", "10.1.1.1"], "2,3,4,7", 1, "7 Unknown state\nkovadi fwupdate: ERROR: firmware "
             "update did not complete\n", 'd_fwupdate  -g  -u  -a 10.1.1.1 -i kovadi_LINUX -d ""', 4),
            (["-g", "-a", "10.1.1.1"], "2,0", 1, "0 Firmware update completed\nkovadi fwupdate: ERROR: firmware "
             "update did not complete\n", 'd_fwupdate  -g  -a 10.1.1.1 -d ""', 2),
            (["-u"], "word:busy", 1, "busy\nkovadi fwupdate: ERROR: firmware update did not complete\n",
             "d_fwupdate  -u  -i kovadi_LINUX", 1),
            (["-u"], "3", 1, "3 File transferred\nkovadi fwupdate: ERROR: firmware update did not complete\n",
             "d_fwupdate  -u  -i kovadi_LINUX", 1),
        ]
        for words, walk, code, text, command, polls in cases:
            self.fresh()
            with self.subTest(words=words, walk=walk):
                self.start(walk=walk)
                if "-g" not in words:
                    self.image(folder=self.root)  # the controller holds an uploaded image
                rc, out, err = self.run_kovadi(*words, sped=True)
                self.assertEqual(rc, code, out + err)
                self.assertTrue(out.endswith(CLEAR + text), out)
                if code:
                    self.assertNotIn("successfully", out)
                self.assertEqual(self.commands(), [command])
                self.assertEqual(len(self.events("fwupdate-status")), polls)

    def test_stays_in_progress_until_the_deadline(self):
        for words, walk in ((["-g", "-u", "-a", "10.1.1.1"], "2"), (["-g", "-u", "-a", "10.1.1.1"], "2,3,4"),
                            (["-u"], "drop")):
            self.fresh()
            with self.subTest(words=words, walk=walk):
                self.start(walk=walk)
                self.image(folder=self.root)
                rc, out, err = self.run_kovadi(*words, sped=True)
                self.assertEqual(rc, 1, out + err)
                self.assertTrue(out.endswith("kovadi fwupdate: ERROR: firmware update did not complete in time\n"),
                                out)
                self.assertNotIn("successfully", out)
                self.assertEqual(len(self.events("fwupdate-status")), 60)

    def test_update_refused_by_the_controller(self):
        self.start()  # no image uploaded
        rc, out, err = self.run_kovadi("-u")
        self.assertEqual(rc, 12, out + err)
        self.assertIn("kovadi fwupdate: Firmware: ERROR: no firmware image file\n", out)
        self.assertNotIn("successfully", out)
        self.assertEqual(self.events("fwupdate-status"), [])

    # -- single commands -------------------------------------------------------

    def test_status_verify_and_defaults(self):
        self.start()
        rc, out, err = self.run_kovadi("-s")
        self.assertEqual(rc, 0, out + err)
        self.assertEqual(out, "0 No firmware update in progress\n")
        for words, command in ((["-c"], "d_fwupdate  -c "), (["-D"], "d_fwupdate  -D "),
                               (["-t", "30", "-c"], "d_fwupdate  -c ")):
            rc, out, err = self.run_kovadi(*words)
            self.assertEqual(rc, 0, out + err)
            self.assertEqual(self.commands()[-1], command)
        self.assertEqual(self.events("fwupdate-status"), [])


class XmlUpload(unittest.TestCase):
    """The Pumo 4 XML controller: the image travels in TFTP packets over HTTPS."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out",
                        "c.pem", "-days", "2", "-subj", "/CN=127.0.1.7", "-addext", "subjectAltName=IP:127.0.1.7"],
                       cwd=self.tmp, check=True, capture_output=True)
        self.files = os.path.join(self.tmp, "files")
        os.mkdir(self.files)
        with open(os.path.join(self.tmp, "objects.json"), "w") as f:
            json.dump({"17.7.0": "1"}, f)
        self.peer = Peer(self.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.7", "--port", "8443",
                         "--cert", os.path.join(self.tmp, "c.pem"), "--key", os.path.join(self.tmp, "k.pem"),
                         "--files", self.files, "--objects", os.path.join(self.tmp, "objects.json"))
        self.addCleanup(self.peer.stop)

    def run_kovadi(self, *words, sped=False):
        if sped and WORD_BITS == 32:
            self.skipTest("sped-up time is not available to a 32-bit kovadi")
        prefix = [FAKETIME, "-f", "+0 x%d" % SPEED] if sped else []
        p = subprocess.run([*prefix, KOVADI, "-r", "127.0.1.7:8443", "-u", "root", "-p", "calvin", "fwupdate",
                            *words], capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout, p.stderr

    def test_upload_arrives_whole(self):
        for size in (4096, 70001):
            with self.subTest(size=size):
                data = os.urandom(size)
                path = os.path.join(self.tmp, "firmimg.bin")
                with open(path, "wb") as f:
                    f.write(data)
                rc, out, err = self.run_kovadi("-p", "-f", path)
                self.assertEqual(rc, 0, out + err)
                self.assertIn("Firmware image file transferred successfully\n", out)
                with open(os.path.join(self.files, "firmimg.bin"), "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_upload_then_update(self):
        data = os.urandom(9000)
        path = os.path.join(self.tmp, "firmimg.bin")
        with open(path, "wb") as f:
            f.write(data)
        rc, out, err = self.run_kovadi("-p", "-u", "-f", path, sped=True)
        self.assertEqual(rc, 0, out + err)
        # The peer's walk reaches programming: the controller resets to finish.
        self.assertTrue(out.endswith(RESET_TEXT), out)
        images = [e for e in self.peer.entries() if e.get("event") == "fwupdate-image"]
        self.assertEqual([(e["size"], e["sha256"]) for e in images], [(len(data), hashlib.sha256(data).hexdigest())])


if __name__ == "__main__":
    unittest.main()
