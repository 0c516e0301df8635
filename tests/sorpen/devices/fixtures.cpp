/*
 * Builds media images with the system's own tools and gives tests raw access to their bytes. The
 * image makers place their files in a TempDir, run shell commands through run() and throw when a
 * tool fails. LoopDevice instead reports failure through ok(), so that a test can skip itself.
 * Paths go into the commands between single quotes and so must not contain one.
 */
#include "fixtures.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace sorpen_test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // mkdtemp overwrites the X's in this string with the name it chose, so the string must be
  // writable.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorpen-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 256> chunk{};
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  pclose(pipe);
  return out;
}

std::vector<uint8_t> readBytes(const std::string& path, uint64_t offset, size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(offset));
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
  // Cut to what was really read: a range past the end comes back short, a missing file empty.
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

void writeBytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  // Opening for input as well keeps the existing contents; output alone would truncate the image.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) throw std::runtime_error("cannot open " + path);
  out.seekp(std::streamoff(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> patternBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  // Adding 1 makes seed 0 start from 1; from a state of 0 the shifts below would yield only zeros.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return bytes;
}

std::string makeFloppyImage(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  if (run("mkfs.fat -C '" + path + "' 1440 >/dev/null") != 0) throw std::runtime_error("mkfs.fat failed");
  return path;
}

std::string makePartitionedImage(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  // 65,802,240 bytes are 128,520 blocks of 512; less the 63 before the partition, 128,457 remain.
  // mkfs.fat counts in units of 1024 bytes, hence the halving below.
  const std::string size = std::to_string(255 * 63 * 512 * 8);
  if (run("truncate -s " + size + " '" + path + "' && echo 'start=63, type=c' | sfdisk -q '" + path +
          "' >/dev/null && mkfs.fat --offset=63 '" + path + "' " + std::to_string(128457 / 2) + " >/dev/null") != 0)
    throw std::runtime_error("sfdisk or mkfs.fat failed");
  writeBytes(path, 0, {0xFA});  // cli: the first byte of boot code
  return path;
}

std::string makeIsoImage(const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  const std::string tree = dir.file("iso-tree");
  std::filesystem::create_directories(tree);
  std::ofstream(tree + "/README.TXT") << "virtual media test\n";
  if (run("xorriso -as mkisofs -quiet -o '" + path + "' '" + tree + "' 2>/dev/null") != 0)
    throw std::runtime_error("xorriso failed");
  return path;
}

LoopDevice::LoopDevice(const std::string& file, bool readOnly) {
  if (geteuid() != 0) return;
  // With --show, losetup prints the device it picked; on failure standard output stays empty, and
  // so does device_.
  std::string dev = output(std::string("losetup -f --show ") + (readOnly ? "-r " : "") + "'" + file + "' 2>/dev/null");
  while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
  device_ = dev;
}

LoopDevice::~LoopDevice() {
  if (!device_.empty()) run("losetup -d '" + device_ + "'");
}

}  // namespace sorpen_test
