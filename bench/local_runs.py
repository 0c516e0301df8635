"""Helpers of the benchmarks that time local kovadi runs: a mount namespace
with a /run of its own (the single-instance pid file of other runs does not
interfere), and the sleep a run asks for, as strace sees it."""

import os
import re
import subprocess
import sys

import build_info  # bench/, beside this module

SLEEP = re.compile(r"(?:clock_)?nanosleep\(.*?\{tv_sec=(\d+), tv_nsec=(\d+)\}")


def private_namespace(script):
    """Runs `script` again, with the same arguments, in a private mount
    namespace with a tmpfs on /run; returns when already inside one."""
    if os.environ.get("QEL_BENCH_NS") == "1":
        return
    env = dict(os.environ, QEL_BENCH_NS="1")
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", "sh", "-c",
                           'mount -t tmpfs tmpfs /run && exec "$0" "$@"', sys.executable,
                           os.path.abspath(script), *sys.argv[1:]], env)


def local_bin(script, bin_dir):
    """Leaves with a message unless root; runs `script` again in a private
    namespace (private_namespace); returns `bin_dir`, or the optimised
    build's folder when it is None."""
    if os.geteuid() != 0:
        sys.exit("%s: local kovadi runs need root" % os.path.splitext(os.path.basename(script))[0])
    private_namespace(script)
    if bin_dir is None:
        bin_dir = build_info.optimised_bin("kovadi", "qelsim", "zqhipm")
    return bin_dir


def sleep_ms(command, env, tmp):
    """Milliseconds of sleep that one run of `command` asks for."""
    trace = os.path.join(tmp, "strace.out")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=nanosleep,clock_nanosleep", "-o", trace, *command],
                   env=env, capture_output=True, check=False)
    total = 0.0
    with open(trace) as f:
        for line in f:
            m = SLEEP.search(line)
            if m:
                total += int(m.group(1)) * 1000.0 + int(m.group(2)) / 1e6
    return total
