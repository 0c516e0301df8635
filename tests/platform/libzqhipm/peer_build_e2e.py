#!/usr/bin/env python3
"""`scripts/peer ipmi_sim` finds the build whose host library it checks for
the real-controller backend: a checkout with only the optimised build
(build-release/), a suite installed with `cmake --install` (with the
simulator component) and the search path naming it; and it names what is
missing when the build has no backend, no stand-in or is not there."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SRC = os.path.abspath(os.environ.get("QEL_SRC", "."))
BIN = os.path.abspath(os.environ.get("QEL_BIN", "build/bin"))
BUILD = os.path.dirname(BIN)
sys.path.insert(0, os.path.join(SRC, "tests", "peers"))
import ipmisim  # noqa: E402

SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
PRIVATE_RUN = ["unshare", "-m", "--propagation", "private", "sh", "-c",
               'mount -t tmpfs tmpfs /run && exec sh -c "$0"']


@unittest.skipUnless(ipmisim.have_ipmi_sim(), "ipmi_sim, ipmitool or the real backend are not there")
class PeerFindsTheBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="peer-build-")
        cls.installed = os.path.join(cls.tmp, "installed")
        cls.programs_only = os.path.join(cls.tmp, "programs-only")
        for prefix, components in ((cls.installed, ([], ["--component", "simulator"])), (cls.programs_only, ([],))):
            for component in components:
                subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, *component], check=True,
                               stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def checkout(self, name, builds=()):
        """A checkout with the peer script and the peers copied (a link into
        the tree would lead back to the tree's own build), with the build as
        each of `builds`."""
        root = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy2(os.path.join(SRC, "scripts", "peer"), os.path.join(root, "scripts"))
        shutil.copytree(os.path.join(SRC, "tests", "peers"), os.path.join(root, "tests", "peers"))
        for build in builds:
            os.symlink(BUILD, os.path.join(root, build))
        return root

    def peer(self, root, path):
        """Starts the peer from the checkout `root` with only `path` to find
        programs in; its first line and, once it has ended, its exit and stderr."""
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QELSIM_", "QEL_BIN"))}
        env["PATH"] = path
        peer = subprocess.Popen([os.path.join(root, "scripts", "peer"), "ipmi_sim"], cwd=root, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(peer.stdout.close)
        self.addCleanup(peer.stderr.close)
        self.addCleanup(lambda: peer.poll() is None and (peer.terminate(), peer.wait(30)))
        return peer, peer.stdout.readline().rstrip("\n"), env

    def test_the_build_is_found_and_its_command_runs(self):
        cases = [
            ("release-only checkout", ["build-release"], os.path.join("{root}", "build-release", "bin")),
            ("installed suite", [], os.path.join(self.installed, "bin")),
        ]
        for name, builds, programs in cases:
            with self.subTest(name):
                root = self.checkout(name.replace(" ", "-"), builds)
                path = programs.format(root=root) + ":" + SYSTEM_PATH
                peer, command, env = self.peer(root, path if not builds else SYSTEM_PATH)
                self.assertTrue(command.startswith("QELSIM_BACKEND=lan QELSIM_HOST=127.0.0.1:"), command)
                self.assertTrue(command.endswith(" kovadi getsel -i"), command)
                run = subprocess.run(PRIVATE_RUN + [command], env=dict(env, PATH=path), capture_output=True,
                                     text=True, timeout=120)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "Total Records: 0\n", ""))
                peer.terminate()
                self.assertEqual(peer.wait(30), 0)

    def test_what_is_missing_is_named(self):
        # A stand-in without the backend: a library that needs no FreeIPMI
        # where kovadi's search path finds the host library.
        without = os.path.join(self.tmp, "without")
        os.makedirs(os.path.join(without, "bin"))
        os.makedirs(os.path.join(without, "lib"))
        shutil.copy(os.path.join(self.programs_only, "bin", "kovadi"), os.path.join(without, "bin"))
        shutil.copy(os.path.join(BUILD, "lib", "libzqsupt.so.8"), os.path.join(without, "lib", "libzqhipm.so.8"))
        cases = [
            ("no build", SYSTEM_PATH,
             "peer: no build of the suite found (QEL_BIN, build/ or build-release/ of this checkout, "
             "or kovadi on the search path)\n"),
            ("installed without the simulator", os.path.join(self.programs_only, "bin") + ":" + SYSTEM_PATH,
             "peer: %s/bin/kovadi loads no host library stand-in (an installed suite needs cmake --install's "
             "component simulator)\n" % self.programs_only),
            ("built without FreeIPMI", os.path.join(without, "bin") + ":" + SYSTEM_PATH,
             "peer: the host library %s/lib/libzqhipm.so.8 has no real-controller backend "
             "(built without FreeIPMI)\n" % without),
        ]
        for name, path, err in cases:
            with self.subTest(name):
                root = self.checkout(name.replace(" ", "-"))
                peer, first, _ = self.peer(root, path)
                self.assertEqual(first, "")
                self.assertEqual((peer.wait(30), peer.stderr.read()), (1, err))


if __name__ == "__main__":
    unittest.main(verbosity=2)
