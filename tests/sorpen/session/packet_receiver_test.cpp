// The packet receiver on a scripted stream: lengths at and past the limit,
// bad magic, a stream that ends, and types it does not know.
#include "session/packet_receiver.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "common/byteorder.h"
#include "foundation/error.h"
#include "packets/client_messages.h"
#include "packets/controller_messages.h"

using namespace sorpen;

namespace {

// Reads are all or nothing: a request for more than is left returns -1 and consumes nothing. The
// typed reads fail outright, so a receiver can get its bytes only through read and readFully.
class ScriptedStream : public AInputStream {
 public:
  explicit ScriptedStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int32_t read(uint8_t* buffer, size_t offset, size_t size) override { return readFully(buffer, offset, size); }
  int32_t readInt(uint32_t&) override { return -1; }
  int32_t readShort(int16_t&) override { return -1; }
  int32_t readByte(uint8_t&) override { return -1; }
  int32_t readFully(uint8_t* buffer, size_t offset, size_t count) override {
    if (bytes_.size() - pos_ < count) return -1;
    std::memcpy(buffer + offset, bytes_.data() + pos_, count);
    pos_ += count;
    return int32_t(count);
  }
  // Lets a test prove that a packet was consumed to its last byte.
  size_t left() const { return bytes_.size() - pos_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// Builds a 12-byte header, big-endian after the magic, and the payload behind it. A negative total
// means the true length, so 4 payload bytes give 16; the wider type keeps 0 and 0xFFFFFFFF usable
// as false lengths.
std::vector<uint8_t> packet(uint16_t type, uint16_t disk, std::vector<uint8_t> payload, int64_t total = -1) {
  // Sized once: GCC 12 at -O2 misreads an insert behind a 12-byte vector as an overrun.
  std::vector<uint8_t> bytes(12 + payload.size());
  std::memcpy(bytes.data(), "ZVMP", 4);
  qel::PutBe32(bytes.data() + 4, uint32_t(total >= 0 ? total : int64_t(12 + payload.size())));
  qel::PutBe16(bytes.data() + 8, type);
  qel::PutBe16(bytes.data() + 10, disk);
  std::copy(payload.begin(), payload.end(), bytes.begin() + 12);
  return bytes;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PacketReceiver, LargestPacketIsReadAndTheBufferGrows) {
  // The first buffer's size, one byte more, and the largest payload.
  for (size_t size : {1024u, 1025u, 32767u}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> payload(size);
    // Start block in bytes 0 to 3, another number in 4 to 7, data from byte 8 on. The marks on the
    // first and last data byte show that nothing was shifted or cut off.
    qel::PutBe32(payload.data(), 9);
    qel::PutBe32(payload.data() + 4, 2);
    payload[8] = 0x77;
    payload.back() = 0x88;
    ScriptedStream stream(packet(ZVMP_VDISK_WRITE, 3, payload));
    PacketReceiver receiver;
    EXPECT_EQ(receiver.payloadCapacity(), 1024u);
    auto message = receiver.receive(stream);
    // The cast gives null for a null message as well as for one of another class. The pointer is
    // borrowed, so message has to stay alive while it is used.
    auto* write = dynamic_cast<VDiskWrite*>(message.get());
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->getVDiskId(), 3);
    EXPECT_EQ(write->getStartBlock(), 9u);
    ASSERT_EQ(write->getData().size(), size - 8);
    EXPECT_EQ(write->getData().front(), 0x77);
    EXPECT_EQ(write->getData().back(), 0x88);
    // Growth is exact: 1024 keeps the first buffer, and 1025 gives 1025, not a rounded size.
    EXPECT_EQ(receiver.payloadCapacity(), size);
  }
}

TEST(PacketReceiver, HeaderOnlyPacketIsRead) {
  // A total of exactly 12 is the smallest valid length; there is no payload to wait for.
  ScriptedStream stream(packet(ZVMP_VDISK_RELEASE, 4, {}));
  PacketReceiver receiver;
  auto message = receiver.receive(stream);
  auto* release = dynamic_cast<VDiskRelease*>(message.get());
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->getVDiskId(), 4);
  EXPECT_EQ(stream.left(), 0u);
}

TEST(PacketReceiver, LengthsOutsideTheLimitAreIntegerErrors) {
  // The largest packet is 12 + 32767 = 32779 bytes, so 32780 is one too many, and 11 is one short
  // of a header.
  for (uint32_t total : {32780u, 11u, 0u, 0xFFFFFFFFu}) {
    // Only the header is in the stream, so the length must be refused before a payload read, which
    // would end in a text error instead.
    ScriptedStream stream(packet(ZVMP_READ_REQUEST, 0, {}, total));
    PacketReceiver receiver;
    try {
      receiver.receive(stream);
      ADD_FAILURE() << "accepted total length " << total;
    } catch (int32_t length) {
      // The error is the length itself as a signed number: 0xFFFFFFFF arrives as -1 and is cast
      // back to compare.
      EXPECT_EQ(uint32_t(length), total);
    }
  }
}

TEST(PacketReceiver, TextErrors) {
  // The last row announces 24 bytes but is cut to 18, so the header is read and the payload read
  // fails. An end in either place gives the same text.
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"bad magic", [] { auto b = packet(ZVMP_DEVICE_STATUS, 0, {0, 0, 0, 1}); b[3] = 'Q'; return b; }(),
       "Bad magic string while reading ZVMP packet."},
      {"stream ends in the header", {'Z', 'V', 'M'}, "Socket Closed by peer."},
      {"stream ends in the payload", [] { auto b = packet(ZVMP_READ_REQUEST, 0, std::vector<uint8_t>(12)); b.resize(18); return b; }(),
       "Socket Closed by peer."},
  };
  for (const auto& c : cases) {
    ScriptedStream stream(c.bytes);
    PacketReceiver receiver;
    try {
      receiver.receive(stream);
      ADD_FAILURE() << c.name;
    } catch (const TextError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.name;
    }
  }
}

TEST(PacketReceiver, UnknownTypeIsReadWholeAndSkipped) {
  std::vector<uint8_t> status(4);
  qel::PutBe32(status.data(), 6);
  // 17 bytes of an unknown packet, then 16 of a known one. If the five payload bytes stayed in the
  // stream, the second receive would take them for a magic string and throw.
  ScriptedStream stream(packet(0x8101, 0, {1, 2, 3, 4, 5}) + packet(ZVMP_DEVICE_STATUS, 2, status));
  PacketReceiver receiver;
  // Null means a packet was skipped and reading can go on; the end of the stream is reported by an
  // exception.
  EXPECT_EQ(receiver.receive(stream), nullptr);
  auto message = receiver.receive(stream);
  auto* device = dynamic_cast<DeviceStatus*>(message.get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->getVDiskId(), 2);
  EXPECT_EQ(device->getStatus(), 6u);
  EXPECT_EQ(stream.left(), 0u);
}

}  // namespace
