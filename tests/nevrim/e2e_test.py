#!/usr/bin/env python3
"""nevrim end to end: the host program loads libnevrim.so, which talks to the
libvmkmgmt stand-in (simulated driver and drives) and reads PCI information
from the fake lspci and esxcli of the simulated host."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nvmesim  # noqa: E402

HOST = os.path.join(os.environ.get("QEL_BIN", "build/bin"), "nevrim_host")
FAKEBIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakebin")

GENERAL_FAILURE = 0x0FFFFFFF
NOT_SUPPORTED = 0x20000000
BAD_ARGUMENT = 0x20000001
NO_ADAPTER = 0x2FFFFFFF


class Host(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nevrim-e2e-")
        self.state = os.path.join(self.dir, "state")
        self.cwd = os.path.join(self.dir, "cwd")
        os.makedirs(self.cwd)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def setup_host(self, adapters, **glob):
        nvmesim.write_state(self.state, adapters, **glob)

    def run_host(self, *args, path=None):
        env = dict(os.environ)
        env["NVMESIM_STATE"] = self.state
        env["PATH"] = path if path is not None else FAKEBIN + ":/usr/bin:/bin"
        proc = subprocess.run([HOST, *args], cwd=self.cwd, env=env, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        # Nothing of the library's is left in the working directory.
        self.assertEqual(os.listdir(self.cwd), [])
        return [json.loads(line) for line in proc.stdout.splitlines()]

    def requests(self):
        path = os.path.join(self.state, "requests.log")
        if not os.path.exists(path):
            return []
        out = []
        with open(path) as f:
            for line in f:
                if not line.startswith("req="):
                    continue
                head, _, name = line.rstrip("\n").partition(" adapter=")
                fields = dict(kv.split("=", 1) for kv in head.split(" "))
                fields = {k: int(v, 0) for k, v in fields.items()}
                fields["adapter"] = name
                out.append(fields)
        return out

    def admin(self, opcode):
        return [r for r in self.requests() if r["req"] == 1 and r["opc"] == opcode]

    def clear_log(self):
        path = os.path.join(self.state, "requests.log")
        if os.path.exists(path):
            os.remove(path)


class Exports(Host):
    def test_ten_functions_are_exported_unmangled(self):
        lib = os.path.join(os.environ.get("QEL_LIB", "build/lib"), "libnevrim.so")
        out = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True, text=True,
                             check=True).stdout
        names = {line.split()[-1] for line in out.splitlines() if line.split()[1:2] == ["T"]}
        wanted = {"NVMEDiscoverDrives", "NVMEDeleteDrives", "NVMEGetDriverInfo", "NVMEGetLogPage",
                  "NVMEDeleteLogPage", "NVMEGetDriveInfo", "NVMEGetDriveDeviceName",
                  "NVMEEraseDrive", "NVMEShutdownDrive", "NVMEUpdateFirmware"}
        self.assertEqual(wanted - names, set())
        data = {line.split()[-1] for line in out.splitlines() if line.split()[1:2] in (["D"], ["B"])}
        self.assertTrue({"globalSignature", "globalCallbacks", "nvmeCallbacks", "adapterList"} <= data)

    def test_releasing_nothing_is_accepted(self):
        self.setup_host([])
        [out] = self.run_host("release-empty")
        self.assertEqual(out, {"op": "release-empty", "drives": 0, "log": 0, "pointers": "null"})


class Discovery(Host):
    def test_records_come_in_reverse_order_with_their_fields(self):
        self.setup_host([
            nvmesim.adapter("vmhba1", bdf="0000:03:00.0", sn="SN-ONE", pcissdid=0x1F52),
            nvmesim.adapter("vmhba2", bdf="0000:04:00.0", sn="SN-TWO", vs=0x00010400,
                            vid=0x8086, ssvid=0x1111, pcidid=0x0953),
            nvmesim.adapter("vmhba3", bdf="0000:05:00.0", sn="SN-THREE", cap_position=7),
        ])
        [out] = self.run_host("discover")
        self.assertEqual(out["status"], 0)
        self.assertEqual(out["count"], 3)
        self.assertEqual([d["bdf"] for d in out["drives"]], ["05:00.0", "04:00.0", "03:00.0"])
        third, second, first = out["drives"]
        self.assertEqual(second["serial"], "SN-TWO".ljust(20))
        self.assertEqual(second["model"], "Simulated NVMe Drive 1.6TB".ljust(40))
        self.assertEqual((second["vid"], second["ssvid"]), (0x8086, 0x1111))
        self.assertEqual((second["did"], second["ssdid"]), (0x0953, 0x1F51))
        self.assertEqual((second["ver_hi"], second["ver_lo"]), (1, 0x0400))
        self.assertEqual((second["one"], second["pad"]), (1, 0))
        self.assertEqual(first["ssdid"], 0x1F52)
        self.assertEqual(first["devcap"], 0x10008FE3)
        # The Express capability as seventh entry is not found: listed with 0.
        self.assertEqual(third["devcap"], 0)

    def test_adapter_in_state_zero_is_not_listed(self):
        self.setup_host([nvmesim.adapter("vmhba1", bdf="0000:03:00.0", state=0),
                         nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        [out] = self.run_host("discover")
        self.assertEqual((out["status"], out["count"]), (0, 1))
        self.assertEqual(out["drives"][0]["bdf"], "04:00.0")

    def test_only_a_bdf_not_found_drops_a_drive(self):
        # 0:0.0 stands for no BDF found; 0:0.1 is a drive like any other.
        self.setup_host([nvmesim.adapter("vmhba1", bdf="0000:00:00.1")])
        [out] = self.run_host("discover")
        self.assertEqual((out["status"], out["count"]), (0, 1))
        self.assertEqual(out["drives"][0]["bdf"], "00:00.1")

    def test_every_adapter_shut_down_gives_empty_array(self):
        self.setup_host([nvmesim.adapter("vmhba1", bdf="0000:03:00.0")])
        shut, listed = self.run_host("shutdown", "03:00.0", "discover")
        self.assertEqual(shut["status"], 0)
        self.assertEqual([r["req"] for r in self.requests() if r["req"] in (9, 10)], [10])
        self.assertEqual((listed["status"], listed["count"], listed["array"]), (0, 0, "set"))

    def test_no_adapter_leaves_array_unwritten(self):
        self.setup_host([])
        [out] = self.run_host("discover")
        self.assertEqual((out["status"], out["count"], out["array"]), (0, 0, "unwritten"))

    def test_names_match_exactly(self):
        # vmhba10 comes first in the listing; vmhba1 must not take its line.
        self.setup_host([nvmesim.adapter("vmhba10", bdf="0000:0a:00.1"),
                         nvmesim.adapter("vmhba1", bdf="0000:03:00.0")])
        disc, n1, n10 = self.run_host("discover", "name", "03:00.0", "name", "0a:00.1")
        self.assertEqual([d["bdf"] for d in disc["drives"]], ["03:00.0", "0a:00.1"])
        self.assertEqual(n1, {"op": "name", "status": 0, "name": "vmhba1"})
        self.assertEqual(n10["name"], "vmhba10")

    def test_adapter_names_never_reach_a_shell(self):
        self.setup_host([nvmesim.adapter(";touch p", bdf="0000:03:00.0"),
                         nvmesim.adapter("$(id>p)", bdf="0000:04:00.0")])
        disc, drv = self.run_host("discover", "driver", "04:00.0")
        self.assertEqual(disc["count"], 2)
        self.assertEqual(drv["name"], "nvme_pcie")
        # run_host also proves that no file "p" appeared in the working directory.

    def test_driver_refusing_a_request_fails_discovery(self):
        a = nvmesim.adapter("vmhba1", bdf="0000:03:00.0")
        a["extra"]["drv.0x6"] = 5
        self.setup_host([a])
        [out] = self.run_host("discover")
        self.assertEqual((out["status"], out["count"], out["array"]), (GENERAL_FAILURE, 0, "null"))

    def test_failed_adapter_list_is_a_failure(self):
        self.setup_host([nvmesim.adapter("vmhba1")], list_invoke_fail=7)
        [out] = self.run_host("discover")
        self.assertEqual((out["status"], out["count"], out["array"]), (GENERAL_FAILURE, 0, "null"))

    def test_listing_program_that_fails_is_a_failure(self):
        bindir = os.path.join(self.dir, "bin")
        os.makedirs(bindir)
        with open(os.path.join(bindir, "lspci"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bindir, "lspci"), 0o755)
        self.setup_host([nvmesim.adapter("vmhba1")])
        [out] = self.run_host("discover", path=bindir + ":/usr/bin:/bin")
        self.assertEqual((out["status"], out["array"]), (GENERAL_FAILURE, "null"))


class DriveInfo(Host):
    def test_inventory_with_link_data_and_form_factor(self):
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", fr="FW-2.1.0", lnksta=0x1022,
                            namespaces=[(1000, 0, 0, 0, 0, 0, [0]), (234, 0, 0, 0, 0, 0, [0])])
        self.setup_host([a])
        [out] = self.run_host("info", "04:00.0")
        self.assertEqual(out["status"], 0)
        self.assertEqual(out["fr"], "FW-2.1.0")
        self.assertEqual(out["capacity"], 1234)
        self.assertEqual((out["speed"], out["width"], out["cur_speed"], out["cur_width"]), (3, 4, 2, 2))
        self.assertEqual(out["form"], 1)

    def test_form_factor_of_each_subsystem_id(self):
        for ssdid, form in ((0x1F51, 1), (0x1F52, 1), (0x1F53, 1), (0x1F54, 1), (0x1F55, 1),
                            (0x1F61, 2), (0x1F62, 2)):
            with self.subTest(ssdid=hex(ssdid)):
                self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", pcissdid=ssdid)])
                [out] = self.run_host("info", "04:00.0")
                self.assertEqual(out["status"], 0)
                self.assertEqual(out["form"], form)

    def test_unknown_subsystem_id_leaves_form_factor_alone(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", pcissdid=0x0001)])
        [out] = self.run_host("info", "04:00.0")
        self.assertEqual(out["status"], 0)
        self.assertEqual(out["raw"][64:], "a5" * 4)

    def test_capability_not_found_keeps_link_fields(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", cap_position=7)])
        [out] = self.run_host("info", "04:00.0")
        self.assertEqual(out["status"], NOT_SUPPORTED)
        self.assertEqual(out["fr"], "GDC5302Q")
        self.assertEqual(out["raw"][32:64], "a5" * 16)
        self.assertEqual(out["form"], 1)

    def test_capability_as_sixth_entry_is_found(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", cap_position=6)])
        [out] = self.run_host("info", "04:00.0")
        self.assertEqual((out["status"], out["width"]), (0, 4))

    def test_unknown_bdf(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        info, name, drv = self.run_host("info", "09:00.0", "name", "09:00.0", "driver", "09:00.0")
        self.assertEqual(info["status"], BAD_ARGUMENT)
        self.assertEqual(info["raw"], "a5" * 36)
        self.assertEqual(name, {"op": "name", "status": NO_ADAPTER, "name": ""})
        self.assertEqual(drv["status"], BAD_ARGUMENT)

    def test_driver_name_and_version(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        [out] = self.run_host("driver", "04:00.0")
        self.assertEqual(out["status"], 0)
        self.assertEqual(out["name"], "nvme_pcie")
        # The version field runs on to 31 characters of its line.
        self.assertEqual(out["version"], "1.2.3.11-1vmw.703.0.0.18644231 ")


class LogPages(Host):
    def test_pages_and_their_sizes(self):
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", elpe=255,
                            slots={1: "GDC5302Q", 2: "GDC5400Q"}, afi=2)
        self.setup_host([a])
        err, smart, slots, bad = self.run_host("log", "04:00.0", "1", "log", "04:00.0", "2",
                                               "log", "04:00.0", "3", "log", "04:00.0", "4")
        self.assertEqual((err["status"], err["length"], len(err["data"])), (0, 16384, 32768))
        self.assertEqual((smart["status"], smart["length"]), (0, 512))
        self.assertEqual(bytes.fromhex(smart["data"])[1:3], (310).to_bytes(2, "little"))
        page = bytes.fromhex(slots["data"])
        self.assertEqual((page[0], page[8:16], page[16:24]), (2, b"GDC5302Q", b"GDC5400Q"))
        self.assertEqual((bad["status"], bad["pointer"], bad["length"]), (NOT_SUPPORTED, "null", 0))
        cdw10 = [r["cdw10"] for r in self.admin(0x02)]
        self.assertEqual(cdw10, [0x0FFF0001, 0x007F0002, 0x007F0003])
        self.assertTrue(all(r["dir"] == 1 and r["timeout"] == 2000000 for r in self.admin(0x02)))

    def test_failed_command_zeroes_outputs(self):
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0")
        a["extra"]["fail.0x2"] = 0x109
        self.setup_host([a])
        [out] = self.run_host("log", "04:00.0", "2")
        self.assertEqual((out["status"], out["pointer"], out["length"]), (0x109, "null", 0))

    def test_unknown_drive_leaves_outputs_unwritten(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        [out] = self.run_host("log", "05:00.0", "2")
        self.assertEqual((out["status"], out["pointer"], out["length"]), (BAD_ARGUMENT, "unwritten", 0xDEAD))


class Erase(Host):
    def formats(self):
        return [(r["nsid"], (r["cdw10"] >> 9) & 7, r["sel"]) for r in self.admin(0x80)]

    def test_erase_types(self):
        ns = [(100, 0, 0, 0, 0, 0, [0]), (100, 0, 0, 0, 0, 0, [0])]
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", fna=0x04, namespaces=ns)
        a["extra"]["nn"] = 2
        # Namespaces without metadata need metadata capability bit 0 (MSET 1).
        a["namespaces"] = [(100, 0, 1, 0, 0, 0, [0]), (100, 0, 1, 0, 0, 0, [0])]
        self.setup_host([a])
        user, crypto, other = self.run_host("erase", "04:00.0", "1", "erase", "04:00.0", "0",
                                            "erase", "04:00.0", "2")
        self.assertEqual((user["status"], crypto["status"], other["status"]), (0, 0, 1))
        self.assertEqual(self.formats(), [(1, 1, 1), (2, 1, 2), (1, 2, 1), (2, 2, 2)])
        self.assertEqual([r["cdw10"] & 0x10 for r in self.admin(0x80)], [0x10] * 4)
        # A format may take long: the driver waits 60 s for it; no data moves.
        self.assertEqual({(r["timeout"], r["dir"]) for r in self.admin(0x80)}, {(60000000, 0)})

    def test_one_format_reaches_all_namespaces(self):
        # Only when the format and the secure erase both reach every namespace.
        each = [(1, 1, 1), (2, 1, 2), (3, 1, 3)]
        for fna, formats in ((0x07, [(1, 1, 1)]), (0x03, [(1, 1, 1)]), (0x05, each), (0x06, each)):
            with self.subTest(fna=fna):
                self.clear_log()
                a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", fna=fna,
                                    namespaces=[(100, 0, 1, 0, 0, 0, [0])] * 3)
                a["extra"]["nn"] = 3
                self.setup_host([a])
                [out] = self.run_host("erase", "04:00.0", "1")
                self.assertEqual(out["status"], 0)
                self.assertEqual(self.formats(), formats)

    def test_refusals(self):
        cases = [
            # (fna, oacs, namespace, erase type, result: the format's dword 10 or a refusal)
            ("no metadata capability", 0x04, 0x06, (100, 0, 0, 0, 0, 0, [0]), "1", NOT_SUPPORTED),
            ("no crypto erase", 0x00, 0x06, (100, 0, 1, 0, 0, 0, [0]), "0", NOT_SUPPORTED),
            ("no format command", 0x04, 0x04, (100, 0, 1, 0, 0, 0, [0]), "1", NOT_SUPPORTED),
            ("PI type 2 not capable", 0x04, 0x06, (100, 0, 1, 0x01, 0x02, 0, [0]), "1", NOT_SUPPORTED),
            ("PI type 1 not capable", 0x04, 0x06, (100, 0, 1, 0x16, 0x01, 0, [0]), "1", NOT_SUPPORTED),
            ("PI type 3 not capable", 0x04, 0x06, (100, 0, 1, 0x13, 0x03, 0, [0]), "1", NOT_SUPPORTED),
            ("PI first not capable", 0x04, 0x06, (100, 0, 1, 0x11, 0x09, 0, [0]), "1", NOT_SUPPORTED),
            ("PI last not capable", 0x04, 0x06, (100, 0, 1, 0x09, 0x01, 0, [0]), "1", NOT_SUPPORTED),
            ("LBAF beyond NLBAF", 0x04, 0x06, (100, 2, 1, 0, 0, 1, [0, 0]), "1", NOT_SUPPORTED),
            ("separate metadata", 0x04, 0x06, (100, 0, 2, 0, 0, 0, [8]), "1", 0x200),
            # LBAF, MSET bit 4, PI bits 5-7, PIL bit 8, SES bits 9-11
            ("PI type 1 first", 0x04, 0x06, (100, 0, 1, 0x09, 0x09, 0, [0]), "1", 0x330),
            ("PI type 3 last", 0x04, 0x06, (100, 0, 1, 0x14, 0x03, 0, [0]), "0", 0x470),
            ("LBAF 8, the last of nine", 0x04, 0x06, (100, 8, 1, 0, 0, 8, [0] * 9), "1", 0x218),
        ]
        for label, fna, oacs, ns, kind, result in cases:
            with self.subTest(label):
                self.clear_log()
                self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", fna=fna, oacs=oacs,
                                                 namespaces=[ns])])
                [out] = self.run_host("erase", "04:00.0", kind)
                refused = result == NOT_SUPPORTED
                self.assertEqual(out["status"], NOT_SUPPORTED if refused else 0)
                self.assertEqual([r["cdw10"] for r in self.admin(0x80)], [] if refused else [result])

    def test_unknown_drive_gives_one(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        [out] = self.run_host("erase", "07:00.0", "1")
        self.assertEqual(out["status"], 1)


class Firmware(Host):
    def image(self, size):
        path = os.path.join(self.dir, f"fw-{size}.bin")
        data = (b"NEWFW001" + bytes(range(256)) * 64)[:size]
        with open(path, "wb") as f:
            f.write(data)
        return path, data

    def slot_file(self, name, slot):
        with open(nvmesim.image_path(self.state, name, f"slot{slot}"), "rb") as f:
            return f.read()

    def pieces(self):
        return [(r["cdw10"], r["cdw11"], r["len"]) for r in self.admin(0x11)]

    def test_update_downloads_in_pieces_and_commits_chosen_slot(self):
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0", frmw=0x09,
                            slots={1: "GDC5302Q", 2: "GDC5400Q", 3: "GDC5500Q"}, afi=3)
        self.setup_host([a])
        path, data = self.image(512)
        [out] = self.run_host("update", "04:00.0", path)
        self.assertEqual(out["status"], 0)
        self.assertEqual(self.pieces(), [(63, 0, 256), (63, 64, 256)])
        self.assertEqual([r["cdw10"] for r in self.admin(0x10)], [4 | (1 << 3)])
        # Pieces go to the drive with 60 s each; the commit and the identify 2 s.
        self.assertEqual({(r["timeout"], r["dir"]) for r in self.admin(0x11)}, {(60000000, 0)})
        self.assertEqual({r["timeout"] for r in self.admin(0x10)}, {2000000})
        self.assertEqual({(r["timeout"], r["dir"], r["sel"]) for r in self.admin(0x06)}, {(2000000, 1, 0xFF)})
        self.assertEqual(self.slot_file("vmhba2", 4), data)
        [log] = self.run_host("log", "04:00.0", "3")
        self.assertEqual(bytes.fromhex(log["data"])[32:40], b"NEWFW001")

    def test_pieces_at_their_boundaries(self):
        # 64 dwords a piece: one dword, one whole piece, and one dword more.
        for size, pieces in [(4, [(0, 0, 4)]), (256, [(63, 0, 256)]), (260, [(63, 0, 256), (0, 64, 4)])]:
            with self.subTest(size=size):
                self.clear_log()
                self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", frmw=0x09,
                                                 slots={1: "GDC5302Q"}, afi=1)])
                path, data = self.image(size)
                [out] = self.run_host("update", "04:00.0", path)
                self.assertEqual(out["status"], 0)
                self.assertEqual(self.pieces(), pieces)
                self.assertEqual(self.slot_file("vmhba2", 2), data)

    def test_slot_choice_when_every_slot_is_full(self):
        full = {1: "A", 2: "B", 3: "C", 4: "D"}
        for active, frmw, target in [(4, 0x09, 2), (2, 0x09, 3), (4, 0x08, 1), (0, 0x09, 2)]:
            with self.subTest(active=active, frmw=frmw):
                self.clear_log()
                self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", frmw=frmw,
                                                 slots=full, afi=active)])
                path, data = self.image(300)
                [out] = self.run_host("update", "04:00.0", path)
                self.assertEqual(out["status"], 0)
                self.assertEqual(self.pieces(), [(63, 0, 256), (10, 64, 44)])
                self.assertEqual([r["cdw10"] & 7 for r in self.admin(0x10)], [target])
                self.assertEqual(self.slot_file("vmhba2", target), data)

    def test_unusable_images_send_nothing(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        huge = os.path.join(self.dir, "huge.bin")
        with open(huge, "wb") as f:
            f.truncate((1 << 32) + 4)   # past 32 bits, where it would read as 4 bytes
        for size in (302, 0, huge):
            with self.subTest(size=size):
                self.clear_log()
                path = huge if size == huge else self.image(size)[0]
                [out] = self.run_host("update", "04:00.0", path)
                self.assertEqual(out["status"], BAD_ARGUMENT)
                self.assertEqual(self.admin(0x11) + self.admin(0x10), [])
        # Only a regular file: a FIFO nobody writes and a device are refused at once.
        fifo = os.path.join(self.state, "fifo.bin")
        os.mkfifo(fifo)
        for path in (fifo, "/dev/zero"):
            with self.subTest(path=path):
                self.clear_log()
                [out] = self.run_host("update", "04:00.0", path)
                self.assertEqual(out["status"], BAD_ARGUMENT)
                self.assertEqual(self.admin(0x11) + self.admin(0x10), [])

    def test_bad_arguments(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0")])
        empty, long, nullpath, nullbdf = self.run_host(
            "update", "04:00.0", "", "update", "04:00.0", "@1024",
            "update", "04:00.0", "-", "update", "-", "/dev/null")
        self.assertEqual([o["status"] for o in (empty, long, nullpath, nullbdf)], [BAD_ARGUMENT] * 4)
        # Only the empty path got as far as the slot log.
        self.assertEqual([r["cdw10"] & 0xFF for r in self.admin(0x02)], [3])
        self.assertEqual(self.admin(0x10), [])

    def test_commit_needing_reset_reports_it(self):
        a = nvmesim.adapter("vmhba2", bdf="0000:04:00.0")
        a["extra"]["fail.0x10"] = 0x10B
        self.setup_host([a])
        path, _ = self.image(256)
        [out] = self.run_host("update", "04:00.0", path)
        self.assertEqual(out["status"], 267)

    def test_drive_without_firmware_commands(self):
        self.setup_host([nvmesim.adapter("vmhba2", bdf="0000:04:00.0", oacs=0x02)])
        path, _ = self.image(256)
        [out] = self.run_host("update", "04:00.0", path)
        self.assertEqual(out["status"], GENERAL_FAILURE)
        self.assertEqual(self.admin(0x11), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
