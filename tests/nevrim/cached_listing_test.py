#!/usr/bin/env python3
"""With no listing program to start, nevrim reads the host's cached listings
under /opt/vorn/pciconfig. The test gives the host program a private /opt
(a tmpfs in its own mount namespace) holding cached copies made from the
simulated host, and a PATH on which no lspci or esxcli can be found."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nvmesim  # noqa: E402
from e2e_test import HOST  # noqa: E402

CACHE = "/opt/vorn/pciconfig"
UNSHARE = shutil.which("unshare") or "/usr/bin/unshare"


def namespaces_work():
    try:
        return subprocess.run([UNSHARE, "-m", "true"], capture_output=True).returncode == 0
    except OSError:
        return False


@unittest.skipUnless(namespaces_work(), "needs a private mount namespace (root)")
class CachedListings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nevrim-cache-")
        self.state = os.path.join(self.dir, "state")
        self.cached = os.path.join(self.dir, "cached")
        self.cwd = os.path.join(self.dir, "cwd")
        self.nobin = os.path.join(self.dir, "nobin")
        for d in (self.cached, self.cwd, self.nobin):
            os.makedirs(d)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def cache(self, adapters, lock=False):
        nvmesim.write_state(self.state, adapters)
        _, listed = nvmesim.read_state(self.state)
        files = {
            "Templspcibdf.txt": nvmesim.lspci_p(listed),
            "Templspciconfig.txt": nvmesim.lspci_d(listed),
            "TempDriverVersion.txt": [l for l in nvmesim.vib_list(listed).splitlines()
                                      if "nvme_pcie" in l][0] + "\n",
        }
        if lock:
            files["ompci.lck"] = ""
        for name, text in files.items():
            with open(os.path.join(self.cached, name), "w") as f:
                f.write(text)

    def run_host(self, *args):
        script = (f"mount -t tmpfs tmpfs /opt && mkdir -p {CACHE} && cp {self.cached}/* {CACHE}/ && "
                  f'PATH={self.nobin} "$@"; rc=$?; ls -A {CACHE} > {self.dir}/after; exit $rc')
        env = dict(os.environ, NVMESIM_STATE=self.state)
        proc = subprocess.run([UNSHARE, "-m", "/bin/sh", "-c", script, "sh", HOST, *args],
                              cwd=self.cwd, env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        self.assertEqual(os.listdir(self.cwd), [])
        with open(os.path.join(self.dir, "after")) as f:
            self.after = sorted(f.read().split())
        return [json.loads(line) for line in proc.stdout.splitlines()]

    def test_drives_are_found_from_the_cached_listings(self):
        self.cache([nvmesim.adapter("vmhba10", bdf="0000:0a:00.1", lnksta=0x1021),
                    nvmesim.adapter("vmhba1", bdf="0000:03:00.0")])
        disc, info, drv = self.run_host("discover", "info", "0a:00.1", "driver", "03:00.0")
        self.assertEqual(disc["status"], 0)
        self.assertEqual([d["bdf"] for d in disc["drives"]], ["03:00.0", "0a:00.1"])
        self.assertEqual(disc["drives"][0]["devcap"], 0x10008FE3)
        self.assertEqual((info["status"], info["cur_width"], info["form"]), (0, 2, 1))
        self.assertEqual((drv["status"], drv["name"]), (0, "nvme_pcie"))
        self.assertEqual(drv["version"], "1.2.3.11-1vmw.703.0.0.18644231 ")
        # The lock was taken and removed again; the cached files are untouched.
        self.assertEqual(self.after, ["TempDriverVersion.txt", "Templspcibdf.txt",
                                      "Templspciconfig.txt"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
