/*
 * Finds floppy and USB drives by probing device nodes and the proc and sys trees, then serves a
 * listed one command by command. OpenDevice only matches the path against a fresh list and
 * remembers it; the device node is opened inside ExecuteSCSICmd, so a drive that has gone in the
 * meantime answers kResultNoMedium there. Names in the list and in device_ leave out the root,
 * which Join puts back on access.
 */
#include "readers/floppy_drive_reader.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "readers/file_handle.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr const char* kSource = "LinuxFloppyReader";
constexpr size_t kMaxDeviceName = 256;

// No slash is added, so path must start with one: "/fixture" and "/dev/fd0" give
// "/fixture/dev/fd0".
std::string Join(const std::string& root, const std::string& path) {
  if (root.empty() || root == "/") return path;
  return root + path;
}

// Lines of a file, or of every file of a folder (a folder of per-host files).
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::vector<std::string> files;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the line order the same from call to call. A
    // path that does not exist simply yields no lines.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  for (const std::string& file : files) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const char* key) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find(key) != std::string::npos) out.push_back(line);
  return out;
}

void AddFloppyDrives(const std::string& root, std::vector<std::string>* drives) {
  for (int i = 0; i < 8; ++i) {
    const std::string name = "/dev/fd" + std::to_string(i);
    // O_NONBLOCK lets the open succeed with no disk inserted, so the drive's type can still be
    // asked.
    FileHandle fd(::open(Join(root, name).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) continue;
    char type[16] = {};
    if (::ioctl(fd.get(), FDGETDRVTYP, type) == 0 && std::strncmp(type, "H1440", sizeof type) == 0)
      drives->push_back(name);
  }
}

// Device letters are counted rather than looked up. Each protocol line that is a floppy, or whose
// position in isDisk is true, uses up one letter. With "Transparent SCSI" at position 0, a disk,
// and "Uniform Floppy Interface" at 1, the disk takes a and an attached floppy becomes /dev/sdb.
void AddUsbFloppies(const std::string& root, std::vector<std::string>* drives) {
  std::vector<bool> isDisk;
  for (const std::string& line : LinesWith(LinesOf(Join(root, "/proc/scsi/scsi")), "Type: ")) {
    std::string rest = line.substr(line.find("Type: ") + 6);
    // Removes extra padding before the type; an all-blank rest erases to an empty word, which adds
    // no entry.
    rest.erase(0, rest.find_first_not_of(' '));
    const std::string word = rest.substr(0, rest.find(' '));
    if (word == "Direct-Access") isDisk.push_back(true);
    else if (word == "CD-ROM") isDisk.push_back(false);
  }
  const std::vector<std::string> storage = LinesOf(Join(root, "/proc/scsi/usb-storage"));
  std::vector<std::string> attached = LinesWith(storage, "Attached: ");
  std::vector<std::string> protocols = LinesWith(storage, "Protocol: ");
  std::sort(attached.begin(), attached.end());
  std::sort(protocols.begin(), protocols.end());
  char letter = 'a';
  for (size_t i = 0; i < protocols.size() && letter <= 'z'; ++i) {
    if (protocols[i].find("Uniform Floppy Interface") != std::string::npos) {
      if (i < attached.size() && attached[i].find("Yes") != std::string::npos)
        drives->push_back(std::string("/dev/sd") + letter);
      // An unattached floppy is left out of the list but still uses its letter.
      ++letter;
    } else if (i < isDisk.size() && isDisk[i]) {
      ++letter;
    }
  }
}

std::string ReadWord(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

// USB disks: sd devices whose path or device path runs through usb; a disk
// with partitions is listed with its removable flag after the name.
void AddUsbDisks(const std::string& root, std::vector<std::string>* drives) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Join(root, "/sys/block"), ec)) {
    const std::string name = entry.path().filename();
    if (name.rfind("sd", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const fs::path dir = fs::path(Join(root, "/sys/block")) / name;
    const std::string link = fs::read_symlink(dir, ec).string();
    const std::string device = fs::read_symlink(dir / "device", ec).string();
    if (link.find("usb") == std::string::npos && device.find("usb") == std::string::npos) continue;
    bool partitions = false;
    for (const auto& child : fs::directory_iterator(dir, ec))
      if (child.path().filename().string().rfind(name, 0) == 0) partitions = true;
    const std::string line = partitions ? name + ReadWord((dir / "removable").string()) : name;
    // With partitions and a removable flag of 1, sda becomes sda1 and the list gets /dev/sda1;
    // without partitions it stays /dev/sda. Names longer than four characters are dropped.
    if ((line.size() == 3 || line.size() == 4) && line.rfind("sd", 0) == 0) drives->push_back("/dev/" + line);
  }
}

int32_t DriveGeometry(int fd, FloppyGeometry* geometry) {
  floppy_struct params{};
  // FDGETPRM belongs to the floppy driver, so USB disks fail it and fall back to the boot sector.
  // The size it returns counts 512-byte sectors.
  if (::ioctl(fd, FDGETPRM, &params) != 0) return ImageGeometry(fd, geometry);
  geometry->blockSize = 512;
  geometry->blockCount = params.size;
  return geometry->blockCount ? kResultGood : kResultNoMedium;
}

}  // namespace

std::vector<std::string> FloppyDriveList(const std::string& root) {
  std::vector<std::string> drives;
  AddFloppyDrives(root, &drives);
  AddUsbFloppies(root, &drives);
  AddUsbDisks(root, &drives);
  return drives;
}

int32_t CLinuxFloppyReader::OpenDevice(const std::string& path, int byteOrder) {
  if (open_) {
    MORBAY_LOG(LOG_CRIT, kSource, "Device is already in open state\n");
    return kResultAlreadyOpen;
  }
  const std::vector<std::string> drives = FloppyDriveList(root_);
  if (path.size() > kMaxDeviceName || std::find(drives.begin(), drives.end(), path) == drives.end()) {
    MORBAY_LOG(LOG_CRIT, kSource, "Invalid Floppy Device\n");
    Close();
    return kResultNoMedium;
  }
  device_ = path;
  byteOrder_ = byteOrder;
  open_ = true;
  return kResultGood;
}

int32_t CLinuxFloppyReader::Close() {
  open_ = false;
  return kResultGood;
}

int32_t CLinuxFloppyReader::ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                           uint32_t* n) {
  std::memcpy(response.data(), request.data(), kScsiDataOffset);
  *n = 0;
  int32_t result = kResultNoMedium;
  if (open_) {
    // Must outlive the command: FloppyMedium keeps a reference to the path, and WRITE(10) reopens
    // it.
    const std::string device = Join(root_, device_);
    FileHandle fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    uint64_t bytes = 0;
    if (fd.valid() && MediumBytes(fd.get(), &bytes))
      result = ExecuteFloppyCommand({fd.get(), device, DriveGeometry, kSource, bytes}, request, response, n);
  }
  // Runs last, since it writes over the status and length bytes that came in with the copied
  // request header.
  SetScsiStatus(response, result, *n);
  return result;
}

}  // namespace morbay
