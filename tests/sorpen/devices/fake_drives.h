// A SysIo that plays CD/DVD and floppy drives, which this machine lacks: a
// configured path opens a backing file and answers the drive requests; every
// other path goes to the kernel.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/sys_io.h"

namespace sorpen_test {

struct FakeTrack {
  uint8_t number;
  uint8_t adr;
  uint8_t control;
  int32_t lba;
};

struct FakeDrive {
  enum Kind { kCdrom, kFloppy } kind = kCdrom;
  std::string backing;      // file holding the medium
  uint64_t sizeBytes = 0;   // answer to the size request
  int sectorSize = 2048;    // answer to the sector-size request
  uint8_t firstTrack = 1, lastTrack = 1;
  std::vector<FakeTrack> tracks;  // lead-out included (track 0xAA)
  bool tocFails = false;
  bool diskWritable = true;  // floppy: write-protect tab open
  // What the client asked of the drive.
  int opens = 0;
  int locks = 0, unlocks = 0, ejects = 0;
};

class FakeSysIo : public sorpen::SysIo {
 public:
  FakeDrive& addDrive(const std::string& path, FakeDrive drive);
  FakeDrive& drive(const std::string& path) { return drives_.at(path); }
  void setMountTable(const std::string& path) { mountTable_ = path; }
  // Opens of any path, counted.
  int opensOf(const std::string& path) const;

  int open(const char* path, int flags) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  std::string mountTablePath() const override { return mountTable_; }

 private:
  std::map<std::string, FakeDrive> drives_;
  std::map<int, FakeDrive*> open_;
  std::map<std::string, int> opens_;
  std::string mountTable_ = "/nonexistent/mtab";
};

}  // namespace sorpen_test
