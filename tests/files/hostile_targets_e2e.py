#!/usr/bin/env python3
"""Every option of every program that writes a file the user names, run as
root against hostile targets in a private folder: a link planted by nobody
in a world-writable sticky folder (as /tmp is) to a file of root's, a link
planted there to a folder of root's that holds a file of the same name, a
FIFO nobody reads, and the null device (a node of its own, the device of
/dev/null: a writer that replaced what it was given would replace that
node, never the system's). Each run ends, within a bound, with the
program's own message and exit code; the whole folder (the planted links,
the files they name, their modes and owners) is the same after the run as
before it, and nothing was left beside it.

Families run apart: python3 hostile_targets_e2e.py Framework (or Flasher,
LocalKovadi, RemoteKovadi, OlderKovadi). OlderKovadi needs network and
mount namespaces of its own (the older controllers' port is fixed)."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "kovadi"))
sys.path.insert(0, os.path.join(TESTS, "kovadi", "remote"))
sys.path.insert(0, os.path.join(TESTS, "kovadi", "legacy"))
from kovadi_sim import openssl, word_bits, wrapped  # noqa: E402
from shared_folder import NOBODY, refusal  # noqa: E402

BIN = os.environ.get("QEL_BIN", "build/bin")
LIB = os.environ.get("QEL_LIB", "build/lib")
FAKETIME = os.path.join(TESTS, "tools", "faketime")
# No run may wait: a program that opens a FIFO and waits for its other end
# is stopped here, and the test fails.
BOUND = 30

FILE_LINK, FOLDER_LINK, FIFO, DEV_NULL = "file link", "folder link", "FIFO", "null device"
KINDS = (FILE_LINK, FOLDER_LINK, FIFO, DEV_NULL)
VICTIM = b"root's own file\n"
# A configuration file that applies, with a password line for -p to strip.
PASSWORDS = (b"[cfgUserAdmin]\ncfgUserAdminIndex=3\ncfgUserAdminUserName=alice\n"
             b"cfgUserAdminPassword=Secret123\n")
OLDER_PASSWORDS = b"[cfgUserAdmin]\ncfgUserAdminUserName=bob\ncfgUserAdminPassword=pw\ncfgUserAdminPrivilege=0x1\n"


def erase(blanks):
    """A progress line wiped: a carriage return, blanks, a carriage return."""
    return "\r" + " " * blanks + "\r"


class Targets:
    """The hostile targets of one file name in the folder `root`, which is
    the run's working folder (paths are given relative to it):

        shared/         world-writable and sticky, root's
          <name>        nobody's link to victims/<name>, a file of root's
          d             nobody's link to vault/, a folder of root's (0700)
        vault/<name>    a file of root's
        fifo-<name>     a FIFO with no reader and no writer
        null            the null device (as /dev/null is)
    """

    def __init__(self, root, name, content=VICTIM):
        self.root, self.name = root, name
        for folder, mode in (("shared", 0o1777), ("victims", 0o755), ("vault", 0o700)):
            os.mkdir(os.path.join(root, folder))
            os.chmod(os.path.join(root, folder), mode)
        for folder in ("victims", "vault"):
            path = os.path.join(root, folder, name)
            with open(path, "wb") as f:
                f.write(content)
            os.chmod(path, 0o644)
        for link, target in ((name, os.path.join(root, "victims", name)), ("d", os.path.join(root, "vault"))):
            path = os.path.join(root, "shared", link)
            os.symlink(target, path)
            os.lchown(path, NOBODY.pw_uid, NOBODY.pw_gid)
        os.mkfifo(os.path.join(root, "fifo-" + name), 0o600)
        os.mknod(os.path.join(root, "null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))

    def path(self, kind):
        return {FILE_LINK: "shared/" + self.name, FOLDER_LINK: "shared/d/" + self.name,
                FIFO: "fifo-" + self.name, DEV_NULL: "null"}[kind]

    @staticmethod
    def link(kind, path):
        """The link a refusal names."""
        return "shared/d" if kind == FOLDER_LINK else path

    def snapshot(self):
        """Every entry under the folder: kind, mode, owner, and the bytes of
        a file or the text of a link."""
        entries = {}
        for top, dirs, files in os.walk(self.root):
            for name in dirs + files:
                path = os.path.join(top, name)
                st = os.lstat(path)
                if stat.S_ISLNK(st.st_mode):
                    body = os.readlink(path)
                elif stat.S_ISREG(st.st_mode):
                    with open(path, "rb") as f:
                        body = f.read()
                else:
                    body = None
                entries[os.path.relpath(path, self.root)] = (st.st_mode, st.st_uid, st.st_gid, body)
        return entries


class HostileCase(unittest.TestCase):
    """Runs rows of (option, words with "{path}", content of the victims,
    {kind: (exit code, standard output, standard error)}); "{path}" and
    "{link}" in the texts are the path given and the link refused."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("planting another user's links needs root")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def run_program(self, words, cwd):
        """(exit code, standard output, standard error) of one bounded run."""
        raise NotImplementedError

    def check(self, rows, name="x.out"):
        for n, (option, words, content, expected) in enumerate(rows):
            for k, kind in enumerate(KINDS):
                with self.subTest(option=option, kind=kind):
                    root = tempfile.mkdtemp(dir=self.tmp, prefix="%d-%d-" % (n, k))
                    targets = Targets(root, name, content)
                    path = targets.path(kind)
                    before = targets.snapshot()
                    got = self.run_program([w.replace("{path}", path) for w in words], root)
                    rc, out, err = expected[kind]
                    fill = {"{path}": path, "{link}": Targets.link(kind, path)}
                    for key, value in fill.items():
                        out, err = out.replace(key, value), err.replace(key, value)
                    self.assertEqual(got, (rc, out, err))
                    self.assertEqual(targets.snapshot(), before)


def linked(rc, out, err, other_rc, other_out, other_err):
    """The same outcome for both links, another for the FIFO and the device."""
    return {FILE_LINK: (rc, out, err), FOLDER_LINK: (rc, out, err),
            FIFO: (other_rc, other_out, other_err), DEV_NULL: (other_rc, other_out, other_err)}


def everywhere(rc, out, err):
    return linked(rc, out, err, rc, out, err)


# -- lumvek and pardic ---------------------------------------------------------


class Framework(HostileCase):
    """The output options of the command framework and the INI files the
    support library rewrites for the commands."""

    def setUp(self):
        super().setUp()
        self.product = os.path.join(self.tmp, "product")
        for d in ("34/ini", "34/log", "35/ini", "35/bin", "44/bin"):
            os.makedirs(os.path.join(self.product, d))
        self.env = dict(os.environ, ZQSUPT_ROOT=self.product, ZQECFL_STATE=os.path.join(self.tmp, "ecfl.state"))
        self.program = "lumvek"

    def run_program(self, words, cwd):
        p = subprocess.run([os.path.join(BIN, self.program), *words], capture_output=True, env=self.env, cwd=cwd,
                           timeout=BOUND, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def help_text(self):
        """The banner, usage line and options text, as "-?" prints them."""
        rc, out, err = self.run_program(["-?"], self.tmp)
        self.assertEqual((rc, err), (0, ""))
        self.assertTrue(out.startswith(self.program + ": ") and out.endswith("SM_STATUS_CVCMD_SCRIPT_ERROR.\n"), out)
        return out

    def test_output_and_error_files(self):
        for program in ("lumvek", "pardic"):
            self.program = program
            help_text = self.help_text()
            rows = []
            for option, verb in (("-outc", "writing"), ("-outa", "appending"), ("-errc", "writing"),
                                 ("-erra", "appending")):
                text = "Error! unable to open file {path} for %s\n" % verb + help_text
                rows.append((program + " " + option, ["command=?", option, "{path}"], VICTIM, everywhere(15, text, "")))
            self.check(rows)

    def test_ini_files_rewritten(self):
        good = os.path.join(self.tmp, "good.ini")
        with open(good, "w") as f:
            f.write("[s]\nk=v\n")
        self.check([
            # A link the rule does not follow is the caller's lack of rights
            # (270); a FIFO or a device is no INI file the engine reads (11).
            ("inisetdata pathfname=", ["command=inisetdata", "pathfname={path}", "section=s", "key=k", "value=v"],
             b"[s]\nk=old\n",
             linked(270 & 0xFF, "", "Add/Update INI entry operation failed, status (270)\n",
                    11, "", "Add/Update INI entry operation failed, status (11)\n")),
            ("inisetdata remove=TRUE", ["command=inisetdata", "pathfname={path}", "section=s", "remove=TRUE"],
             b"[s]\nk=old\n",
             linked(270 & 0xFF, "", "Remove INI entry operation failed, status (270)\n",
                    11, "", "Remove INI entry operation failed, status (11)\n")),
            ("inicopydata dstpfname=", ["command=inicopydata", "srcpfname=" + good, "dstpfname={path}"],
             b"[s]\nk=old\n",
             linked(270 & 0xFF, "", "Can't write to INI ({path}) section (s) key(k)\n",
                    11, "", "Can't write to INI ({path}) section (s) key(k)\n")),
        ], name="x.ini")


    def test_threshold_ini_file(self):
        # clearthresholds on a listed model: the sections' keys are removed
        # one by one, and a removal that fails is passed over (as the
        # command has it); the controller is reset all the same.
        self.program = "pardic"
        for lib in ("libzqhipm.so.8", "libzqhbas.so.8"):
            os.symlink(os.path.join(LIB, lib), os.path.join(self.product, "44", "bin", lib))
        with open(os.path.join(self.tmp, "hostbase.conf"), "w") as f:
            f.write("system_id=262\n")
        self.env.update(ZQINST_ROOT=self.tmp, QELSIM_STATE=os.path.join(self.tmp, "sim"), ZQSUPT_TIME_SCALE="100")
        for key, value in (("thresholds.present", "01"), ("device.id", "20 01 02 10 01 bf 8f 1d 00 01 00 00 00 00 00")):
            subprocess.run([os.path.join(BIN, "qelsim"), "set", key, value], env=self.env, check=True,
                           capture_output=True)
        self.check([("clearthresholds inifile=", ["command=clearthresholds", "inifile={path}"],
                     b"[IPM10 Configuration]\nfan1.lower=300\n[IPM10 Startup Configuration]\nfirst=1\n",
                     everywhere(0, "Resetting Firmware" + "." * 60 + "\n", ""))], name="x.ini")


# -- holvap --------------------------------------------------------------------


class Flasher(HostileCase):
    """holvap's log file, opened before anything else runs; its name holds
    at most 31 characters, so the paths are relative."""

    def run_program(self, words, cwd):
        p = subprocess.run([os.path.join(BIN, "holvap"), *words], capture_output=True, cwd=cwd, timeout=BOUND,
                           stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def test_log_file(self):
        text = 'Error: Unable to create a log file "{path}"\n'
        self.check([(option, ["-version", option + "{path}"], VICTIM, everywhere(11, text, ""))
                    for option in ("-l=", "-logfile=")], name="x.log")


# -- kovadi, local -----------------------------------------------------------------

LOCAL_CONFIG_PROGRESS = "".join(erase(79) + step + ": [cfgUserAdmin] " + obj
                                for step in ("Validating", "Configuring")
                                for obj in ("cfgUserAdminIndex", "cfgUserAdminUserName", "cfgUserAdminPassword"))
LOCAL_FAILURE = ("ERROR: Unable to perform requested operation. \nIf the operation attempted was to configure "
                 "PUMO, possible reason may be that \nLocal Configuration using KOVADI is disabled.\n")
REFUSED = "ERROR: " + refusal("{link}") + "\n"
GENERATING = "Generating CSR. Please wait..." + erase(77)


class LocalKovadi(HostileCase):
    """kovadi against the simulated controller, with and without the
    controller's command middleware (the pass-through table)."""

    def setUp(self):
        super().setUp()
        self.state = os.path.join(self.tmp, "state")
        self.env = dict(os.environ, QELSIM_STATE=self.state)
        self.qelsim("seed", "monolithic", "ready")
        self.cert, key = os.path.join(self.tmp, "c.pem"), os.path.join(self.tmp, "k.pem")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", self.cert, "-days", "3",
                "-subj", "/CN=qel.example")
        self.key = key

    def qelsim(self, *args):
        subprocess.run([os.path.join(BIN, "qelsim"), *args], env=self.env, check=True, capture_output=True)

    def run_program(self, words, cwd):
        p = subprocess.run(wrapped(*words), capture_output=True, env=self.env, cwd=cwd, timeout=BOUND,
                           stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def test_object_model_table(self):
        self.assertEqual(self.run_program(["sslcertupload", "-f", self.cert, "-t", "1"], self.tmp)[0], 0)
        self.assertEqual(self.run_program(["config", "-g", "cfgQelSecurity", "-o", "cfgQelSecCsrCommonName",
                                           "csr.example"], self.tmp)[0], 0)
        self.check([
            ("getconfig -f", ["getconfig", "-f", "{path}"], VICTIM,
             linked(1, "", REFUSED, 1, "", "ERROR: Unable to open file {path} for writing\n")),
            # The file is read (through links too) and applied; the rewrite
            # that strips its passwords is refused, and that is no success.
            ("config -f -p", ["config", "-f", "{path}", "-p"], PASSWORDS,
             linked(17, LOCAL_CONFIG_PROGRESS + erase(79) + "QEL configuration from file completed successfully\n",
                    REFUSED, 17, erase(79), "ERROR: Unable to open file.\n")),
            # The certificate method writes the file; a refusal is its failure.
            ("sslcertdownload -f", ["sslcertdownload", "-f", "{path}", "-t", "1"], VICTIM,
             everywhere(2, "", LOCAL_FAILURE)),
            ("sslcsrgen -f", ["sslcsrgen", "-g", "-f", "{path}"], VICTIM,
             linked(1, GENERATING, REFUSED, 1, GENERATING, "ERROR: Unable to open file for writing.\n")),
        ])

    def test_pass_through_table(self):
        self.qelsim("set", "kcspt.middleware", "01")
        self.qelsim("set", "cli.cfgQelSecurityData.1.cfgQelSecCsrCommonName",
                    " ".join("%02x" % b for b in b"csr.example"))
        self.assertEqual(self.run_program(["sslcertupload", "-f", self.cert, "-k", self.key, "-t", "1"],
                                          self.tmp)[0], 0)
        self.check([
            ("sslcertdownload -f", ["sslcertdownload", "-f", "{path}", "-t", "1"], VICTIM,
             linked(2, "", REFUSED, 2, "", "ERROR: Unable to open specified certificate file for writing\n")),
            ("sslcsrgen -f", ["sslcsrgen", "-g", "-f", "{path}", "-t", "1"], VICTIM,
             linked(2, GENERATING, REFUSED, 2, GENERATING, "ERROR: Unable to open file for writing.\n")),
        ])


# -- kovadi, remote (current controllers) ------------------------------------------

ALERT = ("Security Alert: Certificate is invalid - self-signed certificate\nContinuing execution. Use -S option "
         "for kovadi to stop execution on certificate-related errors.\n" + erase(77) + erase(77))
REMOTE_CONFIG = ("Verifying: [cfgUserAdmin]" + erase(77) + "Configuring: [cfgUserAdmin]" + erase(77)
                 + "QEL configuration from file completed successfully\n")
CSR = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n"


class RemoteKovadi(HostileCase):
    """kovadi -r against the simulated current controller."""

    def setUp(self):
        super().setUp()
        from remote_e2e import Peer, make_certs, PASSWORD  # noqa: E402
        make_certs(self.tmp)
        ok = {"rc": "0x0", "cmdrc": "0x0", "output": ""}
        script = {"config": {"version": "1.50", "groups": [["cfgSerial", [["cfgSerialBaudRate", "57600"]]]],
                             "refuse": {}},
                  "exec": {"kovadi sslcertdownload -f sslcertfile -t 1": dict(ok, output=CSR),
                           "kovadi sslcsrgen -g": ok, "kovadi sslcsrgen -f csrfile": dict(ok, output=CSR)}}
        self.peer = Peer(self.tmp, script=script)
        self.addCleanup(self.peer.stop)
        self.login = ["-r", "127.0.0.1:%d" % self.peer.port, "-u", "admin", "-p", PASSWORD]

    def run_program(self, words, cwd):
        p = subprocess.run([os.path.join(BIN, "kovadi"), *self.login, *words], capture_output=True, cwd=cwd,
                           timeout=BOUND, stdin=subprocess.DEVNULL)
        # The probe for an older controller may note its refused connect.
        return (p.returncode, p.stdout.decode(),
                p.stderr.decode().replace("connect failed: Connection refused\n", ""))

    def test_remote_files(self):
        self.check([
            ("getconfig -f", ["getconfig", "-f", "{path}"], VICTIM,
             linked(1, ALERT, REFUSED, 1, ALERT, "ERROR: Unable to open file {path} for writing\n")),
            ("config -f -p", ["config", "-f", "{path}", "-p"], PASSWORDS,
             linked(17, ALERT + REMOTE_CONFIG, REFUSED + "ERROR: Unable to remove the passwords from {path}\n",
                    17, ALERT, "ERROR: Unable to open file.\nERROR: Unable to remove the passwords from {path}\n")),
            ("sslcertdownload -f", ["sslcertdownload", "-t", "1", "-f", "{path}"], VICTIM,
             linked(21, ALERT, REFUSED, 21, ALERT, "ERROR: Unable to open specified certificate file for writing\n")),
            ("sslcsrgen -f", ["sslcsrgen", "-g", "-f", "{path}"], VICTIM,
             linked(1, ALERT + GENERATING, REFUSED, 1, ALERT + GENERATING, "ERROR: Unable to open file for writing.\n")),
        ])


# -- kovadi, remote (older controllers) ------------------------------------------

OLDER_SEED = {"1.3.0": "QEL product", "1.6.0": "myqel", "8.3.1": "root", "8.4.1": "secret", "8.5.1": "0x1ff",
              "14.2.0": "115200"}
OLDER_CONFIG = "".join(erase(79) + "Validating: [cfgUserAdmin] " + obj
                       for obj in ("cfgUserAdminUserName", "cfgUserAdminPassword", "cfgUserAdminPrivilege"))
OLDER_CONFIG += erase(79) + "".join(erase(79) + "Configuring: [cfgUserAdmin] " + obj
                                    for obj in ("cfgUserAdminUserName", "cfgUserAdminPassword",
                                                "cfgUserAdminPrivilege"))
OLDER_REFUSED = refusal("{link}") + "\n"
XML_LOGIN = ("User authentication in progress. Please wait...Security Alert: Certificate is invalid - self-signed "
             "certificate\n" + erase(73) + erase(73))


class OlderKovadi(HostileCase):
    """kovadi -r against the older controllers: the binary SPCMP one and the
    XML one, whose file transfers go over TFTP inside HTTPS."""

    def setUp(self):
        super().setUp()
        from legacy_engine_e2e import Peer  # noqa: E402
        for args in (("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem", "-days",
                      "2", "-subj", "/CN=127.0.1.7", "-addext", "subjectAltName=IP:127.0.1.7"),
                     ("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "rk.pem", "-out", "request.pem",
                      "-subj", "/CN=csr.example")):
            subprocess.run(["openssl", *args], cwd=self.tmp, check=True, capture_output=True)
        files = os.path.join(self.tmp, "files")
        os.mkdir(files)
        shutil.copy(os.path.join(self.tmp, "c.pem"), os.path.join(files, "sslcert"))
        shutil.copy(os.path.join(self.tmp, "request.pem"), os.path.join(files, "sslcsr"))
        objects = os.path.join(self.tmp, "objects.json")
        with open(objects, "w") as f:
            json.dump(OLDER_SEED, f)
        self.peers = [Peer(self.tmp, ("legacy", "spcmp_controller.py"), "--host", "127.0.1.6", "--ports", "5869",
                           "--objects", objects),
                      Peer(self.tmp, ("legacy", "xml_controller.py"), "--host", "127.0.1.7", "--port", "8443",
                           "--cert", os.path.join(self.tmp, "c.pem"), "--key", os.path.join(self.tmp, "k.pem"),
                           "--files", files)]
        for peer in self.peers:
            self.addCleanup(peer.stop)
        self.prefix = []

    def run_program(self, words, cwd):
        p = subprocess.run([*self.prefix, os.path.join(BIN, "kovadi"), *words], capture_output=True, cwd=cwd,
                           timeout=BOUND, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def test_spcmp_controller(self):
        host = ["-r", "127.0.1.6", "-u", "root", "-p", "calvin"]
        # getconfig reads every group before it writes: the refusal of a
        # FIFO or a device ends what a file it may write would have got.
        rc, saved, err = self.run_program([*host, "getconfig", "-f", "saved.cfg"], self.tmp)
        self.assertEqual((rc, err), (0, ""), saved)
        done = "Configuration file created successfully\n"
        self.assertEqual(saved.count(done), 1, saved)
        not_saved = saved.replace(done, "ERROR saving INI file!, status = 11\n")
        self.check([
            ("-L", [*host, "-l", "7", "-L", "{path}", "getniccfg"], VICTIM,
             linked(255, OLDER_REFUSED, "", 255, 'spadm: cannot open log file "{path}"\n', "")),
            ("getconfig -f", [*host, "getconfig", "-f", "{path}"], VICTIM,
             linked(11, OLDER_REFUSED, "", 11, not_saved, "")),
            ("config -f -p", [*host, "config", "-f", "{path}", "-p"], OLDER_PASSWORDS,
             linked(255, OLDER_CONFIG + erase(79) + OLDER_REFUSED, "",
                    1000 & 0xFF, "Unable to open specified file: {path}\n", "")),
            ("qeldump -f", [*host, "qeldump", "-f", "{path}"], VICTIM,
             linked(255, OLDER_REFUSED, "", 255, 'kovadi qeldump: ERROR: cannot open file "{path}"\n', "")),
        ])

    def test_default_log_name_that_is_a_fifo(self):
        # -l without -L logs to kovadi.log in the working folder.
        work = os.path.join(self.tmp, "work")
        os.mkdir(work)
        os.mkfifo(os.path.join(work, "kovadi.log"), 0o600)
        got = self.run_program(["-r", "127.0.1.6", "-u", "root", "-p", "calvin", "-l", "7", "getniccfg"], work)
        self.assertEqual(got, (255, 'spadm: cannot open log file "kovadi.log"\n', ""))
        self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(work, "kovadi.log")).st_mode))
        self.assertEqual(os.listdir(work), ["kovadi.log"])

    def test_xml_controller_downloads(self):
        # A download is tried five times, three seconds apart: time runs faster.
        if word_bits() == 32:
            self.skipTest("sped-up time is not available to a 32-bit kovadi")
        self.prefix = [FAKETIME, "-f", "+0 x20"]
        host = ["-r", "127.0.1.7:8443", "-u", "root", "-p", "calvin"]
        failed = "kovadi %s: ERROR - Failed to open file\n"
        self.check([
            ("sslcertdownload -f", [*host, "sslcertdownload", "-t", "1", "-f", "{path}"], VICTIM,
             everywhere(538 & 0xFF, XML_LOGIN + failed % "sslcertdownload" * 6, "")),
            ("sslcsrgen -u -f", [*host, "sslcsrgen", "-u", "-f", "{path}"], VICTIM,
             everywhere(538 & 0xFF, XML_LOGIN + "Downloading CSR from QEL, please wait..." + failed % "sslcsrgen"
                        + erase(49) + failed % "sslcsrgen", "")),
        ])


if __name__ == "__main__":
    unittest.main()
