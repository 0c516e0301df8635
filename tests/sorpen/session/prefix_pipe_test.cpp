// The prefix pipe of the read service: each prefix moves whole into one slot
// of a chunk's pipe, also those past the first page's worth, and a new put
// or a clear drops what an earlier put left.
#include "session/response_pool.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using namespace sorpen;

namespace {

constexpr size_t kPrefix = 20;

// A pipe of one slot: a second buffer does not fit.
class OneSlotPipe {
 public:
  OneSlotPipe() {
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    EXPECT_EQ(fcntl(fds_[1], F_SETPIPE_SZ, int(sysconf(_SC_PAGESIZE))), sysconf(_SC_PAGESIZE));
  }
  ~OneSlotPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int in() const { return fds_[1]; }
  std::vector<uint8_t> drain() {
    std::vector<uint8_t> bytes(8192);
    const ssize_t n = ::read(fds_[0], bytes.data(), bytes.size());
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

// count prefixes of kPrefix bytes, prefix i filled with i and its index.
std::vector<uint8_t> Prefixes(size_t count, std::vector<iovec>& places) {
  std::vector<uint8_t> bytes(count * kPrefix);
  for (size_t i = 0; i < count; ++i)
    for (size_t j = 0; j < kPrefix; ++j) bytes[i * kPrefix + j] = uint8_t(i * 7 + j);
  places.clear();
  for (size_t i = 0; i < count; ++i) places.push_back({bytes.data() + i * kPrefix, kPrefix});
  return bytes;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t i) {
  return {bytes.begin() + long(i * kPrefix), bytes.begin() + long((i + 1) * kPrefix)};
}

TEST(PrefixPipe, EveryPrefixMovesWholeIntoOneSlot) {
  // Five pages' worth (more than the 1,024 responses a chunk has at most):
  // prefixes 204 and 409 would cross a page if they were packed.
  const size_t count = 5 * size_t(sysconf(_SC_PAGESIZE)) / kPrefix;
  std::vector<iovec> places;
  const std::vector<uint8_t> bytes = Prefixes(count, places);
  PrefixPipe prefixes;
  ASSERT_TRUE(prefixes.put(places.data(), places.size()));
  for (size_t i = 0; i < count; ++i) {
    OneSlotPipe slot;
    ASSERT_TRUE(prefixes.moveTo(slot.in(), kPrefix)) << "prefix " << i;
    ASSERT_EQ(slot.drain(), Slice(bytes, i)) << "prefix " << i;
  }
  OneSlotPipe slot;
  EXPECT_FALSE(prefixes.moveTo(slot.in(), kPrefix)) << "nothing left";
}

TEST(PrefixPipe, WhatIsLeftIsDropped) {
  std::vector<iovec> first, second;
  const std::vector<uint8_t> a = Prefixes(300, first);
  std::vector<uint8_t> b = Prefixes(3, second);
  for (uint8_t& byte : b) byte = uint8_t(~byte);
  PrefixPipe prefixes;
  for (const bool cleared : {false, true}) {
    ASSERT_TRUE(prefixes.put(first.data(), first.size()));
    OneSlotPipe slot;
    ASSERT_TRUE(prefixes.moveTo(slot.in(), kPrefix));
    EXPECT_EQ(slot.drain(), Slice(a, 0));
    if (cleared) prefixes.clear();
    ASSERT_TRUE(prefixes.put(second.data(), second.size()));
    for (size_t i = 0; i < 3; ++i) {
      OneSlotPipe next;
      ASSERT_TRUE(prefixes.moveTo(next.in(), kPrefix));
      EXPECT_EQ(next.drain(), Slice(b, i)) << "prefix " << i << (cleared ? " after clear" : " after put");
    }
    OneSlotPipe last;
    EXPECT_FALSE(prefixes.moveTo(last.in(), kPrefix));
  }
}

TEST(PrefixPipe, AFullPipeTakesNoPrefix) {
  std::vector<iovec> places;
  const std::vector<uint8_t> bytes = Prefixes(2, places);
  PrefixPipe prefixes;
  ASSERT_TRUE(prefixes.put(places.data(), places.size()));
  OneSlotPipe slot;
  ASSERT_TRUE(prefixes.moveTo(slot.in(), kPrefix));
  EXPECT_FALSE(prefixes.moveTo(slot.in(), kPrefix)) << "the one slot is taken";
  EXPECT_EQ(slot.drain(), Slice(bytes, 0));
}

}  // namespace
