#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/asocket.h"
#include "foundation/error.h"
#include "loopback.h"

namespace sorpen {
namespace {

using sorpen_test::LoopbackServer;
using sorpen_test::ReadN;
using sorpen_test::RefusingPort;

TEST(ASocket, WritesBigEndianFieldsAndTextWithoutTerminator) {
  std::string received;
  {
    LoopbackServer server([&](int fd) { received = ReadN(fd, 11); });
    ASocket s("127.0.0.1", server.port(), true);
    s.writeShort(0x0100);
    s.writeInt(0x01020304);
    s.writeByte(0x1FF);
    s.writeString("abcd");
    s.writeString(nullptr);
    s.close();
  }
  EXPECT_EQ(received, std::string("\x01\x00\x01\x02\x03\x04\xFF" "abcd", 11));
}

TEST(ASocket, ReadsSignedShortAndInt) {
  LoopbackServer server([](int fd) {
    const char bytes[] = "\xFF\xFE\x80\x00\x00\x01";
    send(fd, bytes, 6, 0);
    ReadN(fd, 1);
  });
  ASocket s("127.0.0.1", server.port(), true);
  int16_t shortValue = 0;
  uint32_t intValue = 0;
  EXPECT_EQ(s.readShort(shortValue), 2);
  EXPECT_EQ(shortValue, -2);
  EXPECT_GE(s.readInt(intValue), 0);
  EXPECT_EQ(intValue, 0x80000001u);
  s.close();
}

TEST(ASocket, ReadFullyOnPeerCloseGivesMinusOneAndState3) {
  LoopbackServer server([](int fd) { send(fd, "12345", 5, 0); });
  ASocket s("127.0.0.1", server.port(), true);
  uint8_t buffer[12];
  int16_t untouched = 77;
  EXPECT_EQ(s.readFully(buffer, 0, 12), -1);
  EXPECT_EQ(s.getState(), ASocket::STATE_CLOSED_BY_PEER);
  EXPECT_EQ(s.readShort(untouched), -1);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(s.read(buffer, 0, 12), 0);  // not connected any more
  s.close();
}

TEST(ASocket, WriteFailureMarksFailedOnceAndLaterWritesAreSilent) {
  // The peer resets the connection; writing on must fail, never kill the
  // process with SIGPIPE.
  // The server closes the descriptor when the handler returns, which sends
  // the reset; it waits until the client has seen its connect succeed.
  std::atomic<bool> connected{false};
  LoopbackServer server([&](int fd) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!connected && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  });
  ASocket t("127.0.0.1", server.port(), true);
  connected = true;
  std::vector<uint8_t> block(1 << 16, 0xAA);
  testing::internal::CaptureStderr();
  // Loopback buffers hold megabytes, so the reset may come after many
  // writes: write until it does, bounded by time rather than by count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (t.getState() == ASocket::STATE_CONNECTED && std::chrono::steady_clock::now() < deadline)
    t.write(block.data(), block.size());
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.getState(), ASocket::STATE_FAILED);
  EXPECT_NE(first.find("Socket write failed"), std::string::npos);
  testing::internal::CaptureStderr();
  t.write(block.data(), block.size());
  t.writeInt(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  t.close();
}

TEST(ASocket, ConnectTextsAndErrors) {
  LoopbackServer server([](int) {});
  testing::internal::CaptureStdout();
  { ASocket quiet("127.0.0.1", server.port(), true); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  LoopbackServer again([](int) {});
  testing::internal::CaptureStdout();
  { ASocket loud("127.0.0.1", again.port()); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "       connecting to 127.0.0.1\n  Connected\n");

  RefusingPort closed;
  testing::internal::CaptureStdout();
  try {
    ASocket s("127.0.0.1", closed.port(), true);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "Unable to connect");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Unable to connect\n");

  try {
    ASocket s("no-such-host.invalid", 443, true);
    ADD_FAILURE() << "resolved an invalid name";
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "Cannot resolve address");
  }
}

TEST(ASocket, ShutdownWakesABlockedReaderAndReadsHaveADeadline) {
  std::atomic<bool> release{false};
  LoopbackServer server([&](int) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASocket s("127.0.0.1", server.port(), true);
  s.setTimeouts(0, 0);
  std::atomic<int32_t> result{99};
  std::thread reader([&] {
    uint8_t buffer[4];
    result = s.readFully(buffer, 0, 4);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(result, 99);
  auto before = std::chrono::steady_clock::now();
  s.shutdownBoth();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));  // no time-out is set: only the shutdown ends it
  EXPECT_EQ(result, -1);
  s.close();
  release = true;
}

TEST(ASocket, ASilentPeerEndsAReadAtTheDeadline) {
  std::atomic<bool> release{false};
  LoopbackServer server([&](int) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASocket s("127.0.0.1", server.port(), true);
  s.setTimeouts(300, 300);
  uint8_t buffer[4];
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.readFully(buffer, 0, 4), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Socket recv failed"), std::string::npos);
  EXPECT_EQ(s.getState(), ASocket::STATE_FAILED);
  release = true;
  s.close();
}

}  // namespace
}  // namespace sorpen
