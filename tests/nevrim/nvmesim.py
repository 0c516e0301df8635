#!/usr/bin/env python3
"""A simulated ESXi host for the nevrim tests.

Writes the state of the simulated NVMe driver (read by the libvmkmgmt
stand-in) and plays the host's `lspci -p`, `lspci -d` and
`esxcli software vib list` from the same state. The state directory is
named by NVMESIM_STATE. `nvmesim.py seed` writes a host with one drive."""

import os
import sys

DEFAULTS = {
    "state": 1,
    "vid": 0x144D, "ssvid": 0x1028,
    "sn": "S3EVNX0K100001", "mn": "Simulated NVMe Drive 1.6TB", "fr": "GDC5302Q",
    "oacs": 0x06, "frmw": 0x09, "elpe": 63, "fna": 0x04, "vs": 0x00010300, "afi": 1,
    "slots": {1: "GDC5302Q"},
    # namespaces: (nsze, flbas, mc, dpc, dps, nlbaf, [metadata size per format])
    "namespaces": [(3125627568, 0, 0, 0, 0, 0, [0])],
    "bdf": "0000:03:00.0", "pcivid": 0x144D, "pcidid": 0xA822, "pcissvid": 0x1028,
    "pcissdid": 0x1F51, "driver": "nvme_pcie",
    "version": "1.2.3.11-1vmw.703.0.0.18644231",
    "devcap": 0x10008FE3, "lnkcap": 0x0043F843, "lnksta": 0x1043,
    "cap_position": 3,
    "extra": {},
}


def adapter(name, **kw):
    a = dict(DEFAULTS)
    a["slots"] = dict(DEFAULTS["slots"])
    a["namespaces"] = list(DEFAULTS["namespaces"])
    a["extra"] = {}
    a["name"] = name
    a["mgmt"] = kw.pop("mgmt", None)
    a.update(kw)
    return a


def config_space(a):
    """256 bytes of PCI configuration space with the Express capability at
    position cap_position of the capability chain."""
    c = bytearray(256)

    def le(off, value, size):
        c[off:off + size] = value.to_bytes(size, "little")

    le(0x00, a["pcivid"], 2)
    le(0x02, a["pcidid"], 2)
    le(0x04, 0x0406, 2)
    le(0x06, 0x0010, 2)          # capabilities list
    c[0x08] = 0x01
    c[0x09], c[0x0A], c[0x0B] = 0x02, 0x08, 0x01   # NVMe controller
    le(0x10, 0xFB000004, 4)
    le(0x2C, a["pcissvid"], 2)
    le(0x2E, a["pcissdid"], 2)
    c[0x34] = 0x40
    c[0x3C], c[0x3D] = 0x0B, 0x01
    fillers = a["cap_position"] - 1
    offsets = [0x40 + 0x10 * i for i in range(fillers)] + [0xB0]
    for i, off in enumerate(offsets):
        nxt = offsets[i + 1] if i + 1 < len(offsets) else 0
        if off == 0xB0:
            c[off], c[off + 1] = 0x10, nxt
            le(off + 2, 0x0002, 2)          # version 2, endpoint
            le(off + 4, a["devcap"], 4)
            le(off + 8, 0x2810, 2)
            le(off + 12, a["lnkcap"], 4)
            le(off + 18, a["lnksta"], 2)
        elif i == 0:
            c[off], c[off + 1] = 0x01, nxt  # power management
            le(off + 2, 0x0003, 2)
        else:
            c[off], c[off + 1], c[off + 2] = 0x09, nxt, 0x08  # vendor specific
    return bytes(c)


def write_state(directory, adapters, **global_settings):
    os.makedirs(directory, exist_ok=True)
    lines = ["# simulated NVMe host"]
    for k, v in global_settings.items():
        lines.append(f"{k}={v}")
    for i, a in enumerate(adapters):
        lines.append("[adapter]")
        mgmt = a["mgmt"] or f"nvmeMgmt-{i}"
        ns = a["namespaces"]
        fields = {
            "name": a["name"], "mgmt": mgmt, "state": a["state"],
            "vid": hex(a["vid"]), "ssvid": hex(a["ssvid"]), "sn": a["sn"], "mn": a["mn"],
            "fr": a["fr"], "oacs": hex(a["oacs"]), "frmw": hex(a["frmw"]),
            "elpe": a["elpe"], "fna": hex(a["fna"]), "vs": hex(a["vs"]), "afi": a["afi"],
            "bdf": a["bdf"], "pcivid": hex(a["pcivid"]), "pcidid": hex(a["pcidid"]),
            "pcissvid": hex(a["pcissvid"]), "pcissdid": hex(a["pcissdid"]),
            "driver": a["driver"], "version": a["version"],
            "cfg": config_space(a).hex(),
        }
        for k, v in fields.items():
            lines.append(f"{k}={v}")
        for n, rev in sorted(a["slots"].items()):
            lines.append(f"slot{n}={rev}")
        for (nsze, flbas, mc, dpc, dps, nlbaf, ms) in ns:
            lines.append(f"ns={nsze},{flbas},{mc},{dpc},{dps},{nlbaf},{'/'.join(map(str, ms))}")
        for k, v in a["extra"].items():
            lines.append(f"{k}={v}")
    with open(os.path.join(directory, "state.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def read_state(directory):
    """Global settings and the adapters as lists of (key, value)."""
    glob, adapters, cur = {}, [], None
    with open(os.path.join(directory, "state.txt")) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line == "[adapter]":
                cur = {}
                adapters.append(cur)
                continue
            k, _, v = line.partition("=")
            target = glob if cur is None else cur
            target.setdefault(k, v) if k != "ns" else target.setdefault("ns", []).append(v)
    return glob, adapters


def image_path(directory, name, what):
    return os.path.join(directory, "fw-" + name.encode().hex() + "." + what)


# Devices of the host besides the NVMe drives.
OTHER_DEVICES = [("0000:00:00.0", "8086:2020 1028:0000", "Host bridge"),
                 ("0000:00:1f.2", "8086:a182 1028:0000", "SATA controller")]


def lspci_p(adapters):
    out = ["Segment:Bus:Dev.Func Vend:Dev Sub Vend:Dev  ISA/irq/Vect P M Module       Name"]
    for bdf, ids, _ in OTHER_DEVICES:
        out.append(f"{bdf} {ids} 255/   /     A V")
    for a in adapters:
        ids = f"{int(a['pcivid'], 16):04x}:{int(a['pcidid'], 16):04x} " \
              f"{int(a['pcissvid'], 16):04x}:{int(a['pcissdid'], 16):04x}"
        out.append(f"{a['bdf']} {ids}  11/   /0x30 A V {a['driver']:<13} {a['name']}")
    return "\n".join(out) + "\n"


def lspci_d(adapters):
    out = []
    for bdf, _, kind in OTHER_DEVICES:
        out.append(f"{bdf} {kind}")
        out.extend(dump_lines(bytes(256)))
        out.append("")
    for a in adapters:
        out.append(f"{a['bdf']} Non-Volatile memory controller [{a['name']}]")
        out.extend(dump_lines(bytes.fromhex(a["cfg"])))
        out.append("")
    return "\n".join(out) + "\n"


def dump_lines(cfg):
    return [f"{row * 16:02x}: " + " ".join(f"{b:02x}" for b in cfg[row * 16:row * 16 + 16])
            for row in range(16)]


def vib_list(adapters):
    out = ["Name                           Version                              Vendor  "
           "Acceptance Level  Install Date",
           "-----------------------------  -----------------------------------  ------  "
           "----------------  ------------",
           "esx-base                       7.0.3-0.0.18644231                   VMware  "
           "VMwareCertified   2026-01-15"]
    seen = set()
    for a in adapters:
        if a["driver"] in seen:
            continue
        seen.add(a["driver"])
        out.append(f"{a['driver']:<30} {a['version']:<36} VMW     VMwareCertified   2026-01-15")
    return "\n".join(out) + "\n"


def main(argv):
    directory = os.environ.get("NVMESIM_STATE", "nvmesim")
    if argv[1:] == ["seed"]:
        # A host with one drive, as the README's example starts it.
        write_state(directory, [adapter("vmhba1")])
        return 0
    _, adapters = read_state(directory)
    if argv[1:3] == ["lspci", "-p"]:
        sys.stdout.write(lspci_p(adapters))
    elif argv[1:3] == ["lspci", "-d"]:
        sys.stdout.write(lspci_d(adapters))
    elif argv[1:] == ["esxcli", "software", "vib", "list"]:
        sys.stdout.write(vib_list(adapters))
    else:
        sys.stderr.write("nvmesim: unknown command\n")
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
