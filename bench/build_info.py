"""Which build a benchmark measures: the optimised build (build-release/,
Release without sanitizers, as scripts/test release makes it) by default,
and a one-line description of any build folder's configuration."""

import os
import platform
import subprocess

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
RELEASE = os.path.join(ROOT, "build-release")


def optimised_bin(*targets):
    """build-release/bin with the given targets built (configured when new)."""
    if not os.path.exists(os.path.join(RELEASE, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", RELEASE, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DQEL_SANITIZE=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", RELEASE, "-j", "6", "--target", *targets], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(RELEASE, "bin")


def describe(program):
    """'<folder>: <type>, <sanitizers>, <arch>' for the build holding program."""
    tree = os.path.dirname(os.path.dirname(os.path.abspath(program)))
    cache = {}
    try:
        with open(os.path.join(tree, "CMakeCache.txt")) as f:
            for line in f:
                name, sep, value = line.rstrip("\n").partition("=")
                if sep and not line.startswith(("#", "//")):
                    cache[name.split(":")[0]] = value
    except OSError:
        return "%s (not a build folder of this tree)" % program
    kind = cache.get("CMAKE_BUILD_TYPE", "?")
    sanitize = cache.get("QEL_SANITIZE", "ON")
    if sanitize == "thread":
        checks = "ThreadSanitizer"
    elif kind == "Debug" and sanitize.upper() not in ("OFF", "0", "FALSE", "NO"):
        checks = "AddressSanitizer+UBSan"
    else:
        checks = "no sanitizers"
    arch = cache.get("QEL_ARCH") or platform.machine()
    return "%s: %s, %s, %s" % (tree, kind, checks, arch)
