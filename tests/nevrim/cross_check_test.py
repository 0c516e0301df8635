#!/usr/bin/env python3
"""nevrim against independent decoders: the real nvme-cli reads the simulated
drive (through a preload library that hands its admin commands to the same
drive model) and the real lspci decodes the configuration space that the
simulated host lists. Both must agree with what nevrim reports."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nvmesim  # noqa: E402
from e2e_test import FAKEBIN, HOST  # noqa: E402

SHIM = os.path.join(os.environ.get("QEL_LIB", "build/lib"), "libnvme_cli_shim.so")
NVME = shutil.which("nvme") or "/usr/sbin/nvme"
LSPCI = shutil.which("lspci", path="/usr/bin:/usr/sbin:/bin") or "/usr/bin/lspci"
SPEEDS = {1: "2.5GT/s", 2: "5GT/s", 3: "8GT/s", 4: "16GT/s", 5: "32GT/s"}


class CrossCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nevrim-cross-")
        self.state = os.path.join(self.dir, "state")
        self.device = os.path.join(self.dir, "simnvme0")
        open(self.device, "w").close()
        # LD_PRELOAD splits at blanks: the shim is preloaded through a link
        # here, whatever the build's path holds.
        self.shim = os.path.join(self.dir, "libnvme_cli_shim.so")
        os.symlink(os.path.abspath(SHIM), self.shim)
        self.env = dict(os.environ, NVMESIM_STATE=self.state, NVMESIM_DEVICE=self.device,
                        PATH=FAKEBIN + ":/usr/bin:/bin")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def host(self, *args):
        proc = subprocess.run([HOST, *args], cwd=self.dir, env=self.env, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        return [json.loads(line) for line in proc.stdout.splitlines()]

    def nvme(self, adapter, *args):
        env = dict(self.env, NVMESIM_ADAPTER=adapter, LD_PRELOAD=self.shim)
        env.pop("ASAN_OPTIONS", None)
        proc = subprocess.run([NVME, *args], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        return proc.stdout

    def nvme_json(self, adapter, *args):
        return json.loads(self.nvme(adapter, *args, "-o", "json"))

    def test_identify_fields_agree(self):
        drive = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", sn="PHLJ9123004K1P6AGN",
                                mn="Vorn NVMe PM1725b 1.6TB AIC", fr="1.0.4RC2", vid=0x1C5C,
                                ssvid=0x1028, namespaces=[(390703446, 0, 0, 0, 0, 0, [0]),
                                                          (1000, 0, 0, 0, 0, 0, [0])])
        nvmesim.write_state(self.state, [drive])
        disc, info = self.host("discover", "info", "04:00.0")
        [record] = disc["drives"]
        ctrl = self.nvme_json("vmhba2", "id-ctrl", self.device)
        self.assertEqual(ctrl["sn"], record["serial"])
        self.assertEqual(ctrl["mn"], record["model"])
        self.assertEqual(ctrl["fr"], info["fr"])
        self.assertEqual((ctrl["vid"], ctrl["ssvid"]), (record["vid"], record["ssvid"]))
        sizes = [self.nvme_json("vmhba2", "id-ns", self.device, "-n", str(n))["nsze"]
                 for n in range(1, ctrl["nn"] + 1)]
        self.assertEqual(sum(sizes), info["capacity"])

    def test_firmware_slots_agree(self):
        drive = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", frmw=0x07,
                                slots={1: "OLDFW001"}, afi=1)
        nvmesim.write_state(self.state, [drive])
        image = os.path.join(self.dir, "fw.bin")
        with open(image, "wb") as f:
            f.write(b"NEWFW002" + bytes(504))
        [update] = self.host("update", "04:00.0", image)
        self.assertEqual(update["status"], 0)
        log = self.nvme_json("vmhba2", "fw-log", self.device)["simnvme0"]
        self.assertIn("(NEWFW002)", log["Firmware Rev Slot 2"])
        self.assertIn("(OLDFW001)", log["Firmware Rev Slot 1"])
        # And the other way: nvme-cli downloads and commits, nevrim reads the slots.
        other = os.path.join(self.dir, "fw3.bin")
        with open(other, "wb") as f:
            f.write(b"CLIFW003" + bytes(248))
        self.nvme("vmhba2", "fw-download", self.device, "--fw=" + other, "--xfer=256")
        self.nvme("vmhba2", "fw-commit", self.device, "--slot=3", "--action=1")
        [page] = self.host("log", "04:00.0", "3")
        data = bytes.fromhex(page["data"])
        self.assertEqual((data[16:24], data[24:32]), (b"NEWFW002", b"CLIFW003"))

    def lspci(self):
        listing = subprocess.run(["lspci", "-d"], env=self.env, capture_output=True, text=True,
                                 check=True).stdout
        dump = os.path.join(self.dir, "config.txt")
        with open(dump, "w") as f:
            f.write(listing)
        return subprocess.run([LSPCI, "-F", dump, "-n", "-vv"], capture_output=True, text=True,
                              check=True).stdout

    def test_link_and_device_capabilities_agree(self):
        cases = [
            # (devcap, lnkcap, lnksta)
            (0x10008FE3, 0x0043F843, 0x1043),
            (0x00000001, 0x00000101, 0x1011),
            (0x10000FE4, 0x0047F104, 0x1044),
            (0x00000000, 0x00000085, 0x1082),
        ]
        for devcap, lnkcap, lnksta in cases:
            with self.subTest(lnkcap=hex(lnkcap), lnksta=hex(lnksta)):
                nvmesim.write_state(self.state, [nvmesim.adapter(
                    "vmhba2", bdf="0000:04:00.0", devcap=devcap, lnkcap=lnkcap, lnksta=lnksta)])
                disc, info = self.host("discover", "info", "04:00.0")
                text = self.lspci()
                cap = re.search(r"LnkCap:\s+Port #\d+, Speed ([\d.]+GT/s), Width x(\d+)", text)
                sta = re.search(r"LnkSta:\s+Speed ([\d.]+GT/s).*?, Width x(\d+)", text)
                payload = re.search(r"DevCap:\s+MaxPayload (\d+) bytes", text)
                self.assertEqual((SPEEDS[info["speed"]], info["width"]), (cap[1], int(cap[2])))
                self.assertEqual((SPEEDS[info["cur_speed"]], info["cur_width"]), (sta[1], int(sta[2])))
                devcap_seen = disc["drives"][0]["devcap"]
                self.assertEqual(128 << (devcap_seen & 7), int(payload[1]))
                self.assertEqual(devcap_seen, devcap)

    def test_capability_chain_position(self):
        for position, found in [(6, True), (7, False)]:
            with self.subTest(position=position):
                nvmesim.write_state(self.state, [nvmesim.adapter(
                    "vmhba2", bdf="0000:04:00.0", cap_position=position)])
                [info] = self.host("info", "04:00.0")
                caps = re.findall(r"Capabilities: \[([0-9a-f]+)\] (\S+)", self.lspci())
                # lspci walks the whole chain; nevrim looks six entries deep.
                self.assertEqual(len(caps), position)
                self.assertEqual(caps[-1], ("b0", "Express"))
                self.assertEqual(info["status"], 0 if found else 0x20000000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
