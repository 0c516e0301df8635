// Test helpers: temporary folders, fixture commands, SCSI requests.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "readers/media_reader.h"
#include "readers/scsi_layout.h"

namespace morbay::test {

// Wraps SCSI command blocks in request packets, runs them through a CMediaReader and turns the
// response bytes into an Answer that a test can compare. A test builds a block by hand or with
// Rw10, passes it to Request and gives the packet to Execute, which also checks what holds for
// every response. TempDir supplies the folder for files under test and deletes it with its
// contents at the end of its scope, so paths made from it, by PathOfLength too, are valid only
// while it lives.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/morbay-test-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A path of exactly length characters inside dir that ends with "/" name;
// the folders on the way are made.
inline std::string PathOfLength(const TempDir& dir, const std::string& name, size_t length) {
  // The length must cover the folder, one slash and the name, or the unsigned subtraction below
  // wraps round.
  std::string path = dir.path();
  // Folders of at most 200 characters, each after its slash, never leaving
  // room for a slash alone.
  for (size_t left = length - path.size() - 1 - name.size(); left > 0;) {
    size_t take = std::min<size_t>(left - 1, 200);
    // With 202 characters left, a folder of 200 and its slash would leave 1, so 199 are taken; the
    // next round fills the last 2 with a slash and one letter.
    if (left - (take + 1) == 1) --take;
    path += '/';
    path.append(take, 'd');
    left -= take + 1;
  }
  std::filesystem::create_directories(path);
  path += '/';
  path += name;
  return path;
}

inline void Sh(const std::string& command) {
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string Sha256(const std::vector<uint8_t>& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// A request packet: header with data length 29 + data, the command block at 41.
inline std::vector<uint8_t> Request(std::vector<uint8_t> cdb, const std::vector<uint8_t>& data = {}) {
  std::vector<uint8_t> packet(kScsiDataOffset + data.size());
  std::copy_n("IUSB    ", 8, packet.begin());
  qel::PutLe32(&packet[kIusbDataLengthOffset], uint32_t(kScsiHeaderDataBias + data.size()));
  // Zeros pad a shorter block, such as the 10 bytes of Rw10, so the copy always writes 12.
  cdb.resize(12);
  std::copy(cdb.begin(), cdb.end(), packet.begin() + kScsiCdbOffset);
  std::copy(data.begin(), data.end(), packet.begin() + kScsiDataOffset);
  return packet;
}

// READ(10) or WRITE(10) command block.
inline std::vector<uint8_t> Rw10(uint8_t opcode, uint32_t block, uint16_t count) {
  std::vector<uint8_t> cdb(10);
  cdb[0] = opcode;
  qel::PutBe32(&cdb[2], block);
  qel::PutBe16(&cdb[7], count);
  return cdb;
}

struct Answer {
  uint8_t status, key, asc, ascq;
  uint32_t n;
  std::vector<uint8_t> data;
  bool Sense(uint8_t s, uint8_t k, uint8_t a, uint8_t q = 0) const {
    return status == s && key == k && asc == a && ascq == q;
  }
};

inline Answer Execute(CMediaReader& reader, const std::vector<uint8_t>& request) {
  // The 0xEE filling and the preset n make anything the reader fails to write show up as an odd
  // value.
  std::vector<uint8_t> response(kPacketBufferSize, 0xEE);
  uint32_t n = 0xFFFFFFFF;
  reader.ExecuteSCSICmd(request, response, &n);
  Answer a{response[53], response[54], response[55], response[56], qel::GetLe32(&response[57]), {}};
  EXPECT_EQ(a.n, n);
  EXPECT_TRUE(std::equal(request.begin(), request.begin() + 53, response.begin())) << "bytes 0 to 52 copied";
  // A length above the limit leaves data empty instead of reading past the response.
  if (a.n <= kMaxTransferBytes) a.data.assign(response.begin() + 61, response.begin() + 61 + a.n);
  return a;
}

inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "status " << int(a.status) << " key " << int(a.key) << " asc 0x" << std::hex << int(a.asc)
            << " ascq 0x" << int(a.ascq) << std::dec << " n " << a.n;
}

}  // namespace morbay::test
