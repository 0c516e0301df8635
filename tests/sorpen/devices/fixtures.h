// Test fixtures: temporary directories, files and the real tools that make
// media images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorpen_test {

// A fresh directory under $TMPDIR, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a fixed command line through the shell; its exit status.
int run(const std::string& command);
// Runs a command and returns its standard output.
std::string output(const std::string& command);

std::vector<uint8_t> readBytes(const std::string& path, uint64_t offset, size_t count);
void writeBytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
// Bytes that differ from block to block, so a read from the wrong place shows.
std::vector<uint8_t> patternBytes(size_t count, uint32_t seed);

// A 1.44 MB FAT floppy image made by mkfs.fat.
std::string makeFloppyImage(const TempDir& dir, const std::string& name = "floppy.img");
// An image of 8 cylinders of 255 x 63 with one sfdisk partition at block 63
// (128,457 blocks) holding a FAT volume; byte 0 carries boot code so the
// sector reads as a master boot record.
std::string makePartitionedImage(const TempDir& dir, const std::string& name = "disk.img");
// An ISO-9660 image made by xorriso from one small file.
std::string makeIsoImage(const TempDir& dir, const std::string& name = "cd.iso");

// A loop device over a file, detached again by the destructor. ok() is false
// when this machine cannot make one (no root, no loop devices).
class LoopDevice {
 public:
  LoopDevice(const std::string& file, bool readOnly);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  bool ok() const { return !device_.empty(); }
  const std::string& device() const { return device_; }

 private:
  std::string device_;
};

}  // namespace sorpen_test
