"""Which host library stand-in a build of the suite loads, and whether it
has the real-controller backend, asked of the files themselves.

The programs' folder is QEL_BIN when set, else the checkout's build folders
as the benches take them (build/, then the optimised build-release/), else
the folder of kovadi on the search path (an installed suite). kovadi finds
libzqhipm.so.8 through the search path written into it ($ORIGIN/../lib and
the install's library folder); the stand-in built with FreeIPMI names
libfreeipmi among the libraries it needs, one built without it (the i386
build) does not. Both are read from the ELF files' dynamic sections, for
programs of either word size."""
import os
import shutil
import struct

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILDS = ("build", "build-release")
LIBRARY = "libzqhipm.so.8"

SHT_DYNAMIC = 6
DT_NEEDED, DT_RPATH, DT_RUNPATH = 1, 15, 29


def dynamic_texts(path):
    """The (tag, text) pairs of the ELF file's dynamic section for the
    libraries it needs and its search paths."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] not in (1, 2) or data[5] not in (1, 2):
        raise ValueError("%s is not an ELF file" % path)
    order = "<" if data[5] == 1 else ">"
    if data[4] == 2:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
        header, entry = order + "IIQQQQIIQQ", order + "qQ"
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)
        header, entry = order + "IIIIIIIIII", order + "iI"
    sections = [struct.unpack_from(header, data, shoff + i * shentsize) for i in range(shnum)]
    texts = []
    for _, kind, _, _, offset, size, link, _, _, _ in sections:
        if kind != SHT_DYNAMIC or link >= len(sections):
            continue
        strings = sections[link][4]
        for at in range(offset, offset + size, struct.calcsize(entry)):
            tag, value = struct.unpack_from(entry, data, at)
            if tag == 0:
                break
            if tag in (DT_NEEDED, DT_RPATH, DT_RUNPATH):
                end = data.index(b"\0", strings + value)
                texts.append((tag, data[strings + value:end].decode()))
    return texts


def programs():
    """The folder of the suite's programs, or None."""
    if os.environ.get("QEL_BIN"):
        return os.environ["QEL_BIN"]
    for build in BUILDS:
        folder = os.path.join(ROOT, build, "bin")
        if os.path.exists(os.path.join(folder, "kovadi")):
            return folder
    kovadi = shutil.which("kovadi")
    return os.path.dirname(os.path.abspath(kovadi)) if kovadi else None


def stand_in(folder):
    """The libzqhipm.so.8 that kovadi of `folder` loads, by its search path, or None."""
    kovadi = os.path.join(folder, "kovadi")
    origin = os.path.dirname(os.path.realpath(kovadi))
    for tag, text in dynamic_texts(kovadi):
        if tag in (DT_RPATH, DT_RUNPATH):
            for entry in text.split(":"):
                library = os.path.join(entry.replace("$ORIGIN", origin).replace("${ORIGIN}", origin), LIBRARY)
                if entry and os.path.exists(library):
                    return os.path.normpath(library)
    return None


def has_real_backend(library):
    """True when the stand-in was built with FreeIPMI."""
    return any(tag == DT_NEEDED and text.startswith("libfreeipmi.so") for tag, text in dynamic_texts(library))


def real_backend_library():
    """(library, None) for the stand-in with the real backend of the build
    found, else (None, why not)."""
    folder = programs()
    if folder is None or not os.path.exists(os.path.join(folder, "kovadi")):
        return None, "no build of the suite found (QEL_BIN, %s of this checkout, or kovadi on the search path)" % (
            " or ".join(b + "/" for b in BUILDS))
    library = stand_in(folder)
    if library is None:
        return None, ("%s loads no host library stand-in (an installed suite needs cmake --install's "
                      "component simulator)" % os.path.join(folder, "kovadi"))
    if not has_real_backend(library):
        return None, "the host library %s has no real-controller backend (built without FreeIPMI)" % library
    return library, None
