#!/usr/bin/env python3
"""kovadi's local getsel and getconfig through the host library stand-in,
timed side by side with ipmitool and FreeIPMI's tools in one run.

  bench/getsel_bench.py [--runs N] [--bin DIR] [--only sim|ipmisim]

Two parts, each with the runs of its commands interleaved (round by round),
reporting medians:

- sim: the simulated controller with 30 SDR records and 1,000 SEL records,
  and one with 10,000; `kovadi getsel` against `kovadi getsel -i` (the same
  run without the records), giving the records per second of the whole run
  and of the records alone, and how much longer the ten times larger SEL
  takes (a reader that grows linearly takes about ten times as long; the
  goal is at most 12).
- ipmisim: one OpenIPMI ipmi_sim on loopback with a dozen SDR records and
  500 SEL records, read by `kovadi getsel` (the stand-in's LAN backend),
  `ipmitool sel elist` and FreeIPMI's `ipmi-sel`; then one
  `kovadi getconfig -g cfgIpmiLan -o cfgIpmiLanEnable` beside
  `ipmitool lan print 1`. The sleeps each of these two asks for (kovadi's
  prescribed pause of the object model's start, ipmitool's pauses between
  requests; measured with strace) are printed apart and taken out of both
  sides of the getconfig ratio. ipmi-sel keeps its SDR cache in a folder of
  this run, made by a first run that is not timed.

Without --bin it measures the optimised build (build-release/, built when
needed). Runs as root (local kovadi needs it) in a private mount namespace
with its own /run. The machine may be shared: the medians of interleaved
runs are what is compared, and the spread (min-max) is printed beside them.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import build_info  # bench/, beside this script
from local_runs import local_bin, sleep_ms  # bench/

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
import ipmisim  # noqa: E402

SEL_TIME = 1299075605


def full_sdr(sensor, sensor_type, entity, name):
    """A full sensor record (type 1) of the BMC's sensor `sensor`."""
    name = name.encode()
    r = bytearray(48 + len(name))
    r[2], r[3], r[4] = 0x51, 0x01, len(r) - 5
    r[5], r[7], r[8], r[9] = 0x20, sensor, entity, 1
    r[12], r[13], r[18] = sensor_type, 0x01 if sensor_type <= 4 else 0x6F, 0x3F
    r[47] = 0xC0 | len(name)
    r[48:] = name
    return bytes(r)


SENSOR_TYPES = [(0x01, 0x07, "Inlet Temp"), (0x01, 0x03, "CPU Temp"), (0x02, 0x07, "VCORE"),
                (0x04, 0x1D, "FAN RPM"), (0x05, 0x17, "Intrusion"), (0x07, 0x03, "CPU Status"),
                (0x08, 0x0A, "PS Status"), (0x0C, 0x20, "ECC Err"), (0x0D, 0x1A, "Drive"),
                (0x10, 0x07, "SEL"), (0x13, 0x07, "PCI PERR"), (0x23, 0x07, "Watchdog")]


def repository(count):
    """`count` SDR records over the sensor types above, sensors 0x30 on."""
    records = []
    for i in range(count):
        sensor_type, entity, name = SENSOR_TYPES[i % len(SENSOR_TYPES)]
        records.append(full_sdr(0x30 + i, sensor_type, entity, "%s %d" % (name, i + 1)))
    return records


def events(count, sdrs):
    """(sensor type, sensor, event type, data 1) of `count` events over the sensors."""
    out = []
    for i in range(count):
        sdr = sdrs[i % len(sdrs)]
        out.append((sdr[12], sdr[7], sdr[13] | (0x80 if i & 1 else 0), (i // len(sdrs)) % 6))
    return out


def interleaved(commands, runs, env):
    """{name: [seconds]} of `runs` rounds, each running every command once."""
    times = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, command in commands:
            start = time.perf_counter()
            p = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
            times[name].append(time.perf_counter() - start)
            if p.returncode != 0:
                raise RuntimeError("%s failed (%d): %s" % (name, p.returncode, p.stderr.decode()[-500:]))
    return times


def line(name, times, extra=""):
    """Prints the median of `times` with its spread; returns the median."""
    m = statistics.median(times)
    print("  %-36s %9.1f ms  (%.1f-%.1f)%s" % (name, m * 1000, min(times) * 1000, max(times) * 1000, extra))
    return m


def sim_state(bin_dir, tmp, records, sdrs):
    """The environment of a simulated controller with `records` SEL records."""
    qelsim = os.path.join(bin_dir, "qelsim")
    env = dict(os.environ, QELSIM_STATE=os.path.join(tmp, "state-%d" % records))
    for k in ("QELSIM_BACKEND", "QELSIM_TIMES"):
        env.pop(k, None)
    subprocess.run([qelsim, "seed", "monolithic", "ready"], env=env, check=True, capture_output=True)
    for r in sdrs:
        subprocess.run([qelsim, "sdr", "add", r.hex()], env=env, check=True, capture_output=True)
    raw = bytearray()
    for i, (stype, sensor, etype, ed1) in enumerate(events(records, sdrs)):
        raw += struct.pack("<HBIBBBBBBBBB", i + 1, 0x02, SEL_TIME + 7 * i, 0x20, 0x00, 0x04, stype, sensor,
                           etype, ed1, 0xFF, 0xFF)
    path = os.path.join(tmp, "sel-%d.raw" % records)
    with open(path, "wb") as f:
        f.write(raw)
    subprocess.run([qelsim, "sel", "load", path], env=env, check=True, capture_output=True)
    return env


def sim_part(bin_dir, runs, tmp):
    kovadi = os.path.join(bin_dir, "kovadi")
    sdrs = repository(30)
    sizes = (1000, 10000)
    envs = {n: sim_state(bin_dir, tmp, n, sdrs) for n in sizes}
    times = {}
    for _ in range(runs):
        for n in sizes:
            for name, command in (("getsel", [kovadi, "getsel"]), ("getsel -i", [kovadi, "getsel", "-i"])):
                times.setdefault((n, name), []).extend(interleaved([(name, command)], 1, envs[n])[name])
    medians = {}
    for n in sizes:
        print("simulated controller: %d SEL records, %d SDR records (median of %d interleaved runs, spread)"
              % (n, len(sdrs), runs))
        whole = medians[n] = line("kovadi getsel", times[(n, "getsel")])
        start = line("kovadi getsel -i (start-up, count)", times[(n, "getsel -i")])
        print("  records/s of the whole run:           %9.0f" % (n / whole))
        if whole > start:
            print("  records/s of the records alone:       %9.0f" % (n / (whole - start)))
    ratio = medians[sizes[1]] / medians[sizes[0]]
    print("  getsel of %d records / of %d:      %9.2f  (at most 12: %s)"
          % (sizes[1], sizes[0], ratio, "met" if ratio <= 12 else "not met"))


def freeipmi_config(sim, tmp):
    path = os.path.join(tmp, "freeipmi.conf")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("username %s\npassword %s\ncipher-suite-id 3\nworkaround-flags opensesspriv\n"
                % ipmisim.ADMIN)
    return path


def ipmisim_part(bin_dir, runs, tmp):
    kovadi = os.path.join(bin_dir, "kovadi")
    sdrs = repository(12)
    records = 500
    with ipmisim.IpmiSim(os.path.join(tmp, "bmc"), sdrs=sdrs) as sim:
        sim.ipmitool("raw", "0x0a", "0x49", *["0x%02x" % b for b in SEL_TIME.to_bytes(4, "little")])
        adds = os.path.join(tmp, "events")
        with open(adds, "w") as f:
            for stype, sensor, etype, ed1 in events(records, sdrs):
                f.write("0x04 0x%02x 0x%02x 0x%02x 0x%02x 0xff 0xff\n" % (stype, sensor, etype, ed1))
        sim.ipmitool("sel", "add", adds)
        env = dict(os.environ, QELSIM_STATE=os.path.join(tmp, "lanstate"), **sim.backend_env())
        env.pop("QELSIM_TIMEOUT_MS")  # the backend's default
        ipmitool = ["ipmitool", "-I", "lanplus", "-H", "127.0.0.1", "-p", str(sim.port), "-U", ipmisim.ADMIN[0],
                    "-f", str(sim.password_file), "-C", "3"]
        cache = os.path.join(tmp, "sdr-cache")
        os.mkdir(cache)
        ipmi_sel = ["ipmi-sel", "-D", "LAN_2_0", "-h", "127.0.0.1:%d" % sim.port, "--config-file",
                    freeipmi_config(sim, tmp), "--sdr-cache-directory", cache, "--quiet-cache"]
        subprocess.run(ipmi_sel, check=True, capture_output=True)  # makes the SDR cache
        listed = subprocess.run([kovadi, "getsel", "-i"], env=env, capture_output=True, text=True).stdout
        if listed.strip() != "Total Records: %d" % records:
            raise RuntimeError("kovadi getsel -i: " + listed)
        getconfig = [kovadi, "getconfig", "-g", "cfgIpmiLan", "-o", "cfgIpmiLanEnable"]
        times = interleaved([("kovadi getsel", [kovadi, "getsel"]),
                             ("ipmitool sel elist", ipmitool + ["sel", "elist"]),
                             ("ipmi-sel", ipmi_sel),
                             ("kovadi getconfig", getconfig),
                             ("ipmitool lan print", ipmitool + ["lan", "print", "1"])], runs, env)
        pause = sleep_ms(getconfig, env, tmp) / 1000.0
        tool_pause = sleep_ms(ipmitool + ["lan", "print", "1"], env, tmp) / 1000.0
    print("ipmi_sim on loopback: %d SEL records, %d SDR records (median of %d interleaved runs, spread)"
          % (records, len(sdrs), runs))
    ours = line("kovadi getsel", times["kovadi getsel"])
    tool = line("ipmitool sel elist", times["ipmitool sel elist"])
    free = line("ipmi-sel", times["ipmi-sel"])
    print("  ratio kovadi / ipmitool:              %9.2f  (at most 1.2)" % (ours / tool))
    print("  ratio kovadi / ipmi-sel:              %9.2f  (at most 1.3)" % (ours / free))
    conf = line("kovadi getconfig -g -o", times["kovadi getconfig"])
    lan = line("ipmitool lan print 1", times["ipmitool lan print"])
    print("  kovadi's prescribed pauses:           %9.1f ms" % (pause * 1000))
    print("  ipmitool's pauses:                    %9.1f ms" % (tool_pause * 1000))
    print("  ratio, each less its pauses:          %9.2f  (at most 1.5)" % ((conf - pause) / (lan - tool_pause)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bin", help="the programs' folder (default: the optimised build's)")
    parser.add_argument("--only", choices=("sim", "ipmisim"))
    args = parser.parse_args()
    args.bin = local_bin(__file__, args.bin)
    print("build measured: " + build_info.describe(os.path.join(args.bin, "kovadi")))
    tmp = tempfile.mkdtemp()
    try:
        if args.only in (None, "sim"):
            sim_part(args.bin, args.runs, tmp)
        if args.only in (None, "ipmisim"):
            if not ipmisim.have_tools() or shutil.which("ipmi-sel") is None:
                sys.exit("ipmi_sim, ipmitool and ipmi-sel are needed (scripts/setup installs them)")
            ipmisim_part(args.bin, args.runs, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
