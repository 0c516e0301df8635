/*
 * Decides whether a medium is in use by a mounted file system by reading the mount table line by
 * line and comparing each mounted device with the path asked for. A device matches by name, itself
 * or as one of its partitions; a regular file matches when a mounted loop device is backed by it.
 * Paths are resolved through symbolic links first, so different names for one device or file
 * compare equal. An unreadable table gives the same answer as no mount.
 */
#include "devices/mount_table.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace sorpen {

namespace {

// realpath allocates the result, hence the owner that calls free. A path that cannot be resolved
// is returned unchanged, so it can still be compared as text.
std::string realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : path;
}

// The mount table escapes blanks and backslashes as octal sequences.
std::string unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(uint8_t(field[i + 1])) &&
        std::isdigit(uint8_t(field[i + 2])) && std::isdigit(uint8_t(field[i + 3]))) {
      // Three octal digits make one byte: \040 gives (0 << 6) | (4 << 3) | 0 = 32, a blank. The
      // loop's own increment steps over the fourth character.
      out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The device itself, or one of its partitions: "sdb1" of "sdb", "loop0p1" of
// "loop0" (a name ending in a digit takes a 'p' before the partition number).
bool sameDeviceOrPartition(const std::string& device, const std::string& mounted) {
  if (device.empty() || mounted.compare(0, device.size(), device) != 0) return false;
  if (mounted.size() == device.size()) return true;
  size_t i = device.size();
  // Without the 'p' rule "loop1" would claim "loop10", which is another device.
  if (std::isdigit(uint8_t(device.back()))) {
    if (mounted[i] != 'p') return false;
    ++i;
  }
  // A bare "loop0p" has no partition number and is no match.
  if (i == mounted.size()) return false;
  for (; i < mounted.size(); ++i)
    if (!std::isdigit(uint8_t(mounted[i]))) return false;
  return true;
}

// The image file behind /dev/loopN (or one of its partitions), or "".
std::string loopBackingFile(const std::string& device, const std::string& sysBlock) {
  const std::string prefix = "/dev/loop";
  if (device.compare(0, prefix.size(), prefix) != 0) return {};
  size_t end = prefix.size();
  while (end < device.size() && std::isdigit(uint8_t(device[end]))) ++end;
  if (end == prefix.size()) return {};
  // Position 5 skips "/dev/", and end stops after the device number, so "/dev/loop3p1" looks up
  // "loop3". A file that cannot be read leaves the result empty.
  std::ifstream in(sysBlock + "/" + device.substr(5, end - 5) + "/loop/backing_file");
  std::string file;
  std::getline(in, file);
  return file;
}

// Options are compared whole, so "rw" is not found inside a longer option.
bool hasOption(const std::string& options, const char* wanted) {
  std::stringstream list(options);
  std::string option;
  while (std::getline(list, option, ','))
    if (option == wanted) return true;
  return false;
}

}  // namespace

MountState findMount(const std::string& path, const std::string& mountTable, const std::string& sysBlock) {
  MountState state;
  std::ifstream table(mountTable);
  if (!table) return state;
  const std::string wanted = realPath(path);
  struct stat st {};
  const bool isFile = stat(wanted.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type, options;
    if (!(fields >> device >> mountPoint >> type >> options)) continue;
    device = unescape(device);
    bool match;
    if (isFile) {
      const std::string backing = loopBackingFile(device, sysBlock);
      match = !backing.empty() && realPath(backing) == wanted;
    } else {
      // The second comparison uses both names as given, in case resolving changed one of them.
      match = sameDeviceOrPartition(wanted, realPath(device)) || sameDeviceOrPartition(path, device);
    }
    if (!match) continue;
    state.mounted = true;
    // The scan goes on after a match, since the medium or another of its partitions may be mounted
    // read-write further down; one such line is enough.
    if (hasOption(options, "rw")) state.writable = true;
  }
  return state;
}

MountState warnIfMounted(const std::string& path, bool cd, const std::string& mountTable) {
  const MountState state = findMount(path, mountTable);
  if (state.mounted)
    printf(cd ? "%s is mounted and might not eject.\n" : "%s is mounted and might not be writable.\n", path.c_str());
  return state;
}

}  // namespace sorpen
