// Whether a local medium is mounted on this machine: a device, one of its
// partitions, or an image file behind a mounted loop device.
#pragma once

#include <string>

namespace sorpen {

struct MountState {
  bool mounted = false;
  bool writable = false;  // mounted read-write somewhere
};

// Scans a mount table ("/etc/mtab" layout) for the medium at path. sysBlock
// is where the loop devices' backing files are listed.
MountState findMount(const std::string& path, const std::string& mountTable,
                     const std::string& sysBlock = "/sys/block");

// Prints the warning for a mounted medium (cd: a CD/DVD drive or image) and
// returns what was found.
MountState warnIfMounted(const std::string& path, bool cd, const std::string& mountTable);

}  // namespace sorpen
