/*
 * Runs ASocket against real loopback connections: the test body is the client, and a
 * LoopbackServer handler plays the peer on its own thread. The two sides share atomics, or a plain
 * string that the test reads only after the server's destructor has joined the thread. A handler
 * that waits for a flag must be let go before its server is destroyed, or that join never returns.
 * The tests cover field encoding, the states after a close or failure, time-outs, shutdown from
 * another thread, pieces taken from pipes, and counting what the peer has not read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/asocket.h"
#include "foundation/error.h"
#include "foundation/peer_queue.h"
#include "loopback.h"

namespace sorpen {
namespace {

using sorpen_test::LoopbackServer;
using sorpen_test::ReadN;
using sorpen_test::RefusingPort;

TEST(ASocket, WritesBigEndianFieldsAndTextWithoutTerminator) {
  std::string received;
  {
    // The inner scope matters: leaving it joins the handler's thread, and only then is received
    // read. The 11 bytes are 2 + 4 + 1 + 4; the null string adds none.
    LoopbackServer server([&](int fd) { received = ReadN(fd, 11); });
    ASocket s("127.0.0.1", server.port(), true);
    s.writeShort(0x0100);
    s.writeInt(0x01020304);
    // Only the low byte goes out: 0x1FF arrives as FF.
    s.writeByte(0x1FF);
    s.writeString("abcd");
    s.writeString(nullptr);
    s.close();
  }
  // The length is given because the second byte is zero and would end the string. The literal is
  // split so that the letters of "abcd" are not read as more digits of \xFF.
  EXPECT_EQ(received, std::string("\x01\x00\x01\x02\x03\x04\xFF" "abcd", 11));
}

TEST(ASocket, ReadsSignedShortAndInt) {
  LoopbackServer server([](int fd) {
    const char bytes[] = "\xFF\xFE\x80\x00\x00\x01";
    send(fd, bytes, 6, 0);
    // Waits for the client's close, so the connection stays open while the client is still
    // reading.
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
  // Five bytes arrive before the close, yet the result is -1 and not 5: readFully reports a
  // partial read as a failure.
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
    // The limit also covers a failed connect: connected would then stay false, and without it the
    // server's destructor would wait for this handler forever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!connected && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lingering switched on with a time of zero makes close() reset the connection instead of
    // ending it in the orderly way.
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
  // A second capture starts here, after the one failure message was taken, so that any output from
  // the five kinds of write below shows up as a repeated message.
  testing::internal::CaptureStderr();
  t.write(block.data(), block.size());
  t.writeInt(1);
  const iovec buffers[] = {{block.data(), 100}, {block.data(), block.size()}};
  t.writeVec(buffers, 2);
  // The last member is the descriptor to take the bytes from; -1 means they lie in memory at the
  // pointer.
  const OutPiece piece{block.data(), block.size(), -1};
  t.writePieces(&piece, 1);
  t.writePiecesAwaited(&piece, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  t.close();
}

TEST(ASocket, ConnectTextsAndErrors) {
  LoopbackServer server([](int) {});
  testing::internal::CaptureStdout();
  { ASocket quiet("127.0.0.1", server.port(), true); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // A LoopbackServer accepts one connection and then ends, so the second connect needs a server of
  // its own.
  LoopbackServer again([](int) {});
  testing::internal::CaptureStdout();
  { ASocket loud("127.0.0.1", again.port()); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "       connecting to 127.0.0.1\n  Connected\n");

  // Holds its port without listening, so the connect is refused. The error line must appear on
  // standard output even though the third argument silences the connect messages.
  RefusingPort closed;
  testing::internal::CaptureStdout();
  try {
    ASocket s("127.0.0.1", closed.port(), true);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "Unable to connect");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Unable to connect\n");

  // The .invalid top-level domain is reserved and does not resolve, so the failure does not depend
  // on the network.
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
  // 99 is a value that reading 4 bytes cannot return, so it stands for "still blocked" in the
  // check below.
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
  // The server is destroyed at the end of the test and joins its handler, which loops until this
  // flag is set. The flag is declared before the server, so it outlives that thread.
  release = true;
}

TEST(ASocket, ASilentPeerEndsAReadAtTheDeadline) {
  std::atomic<bool> release{false};
  LoopbackServer server([&](int) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASocket s("127.0.0.1", server.port(), true);
  // The first number limits reads and the second writes, in milliseconds; 0, as in the test above,
  // means no limit.
  s.setTimeouts(300, 300);
  uint8_t buffer[4];
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.readFully(buffer, 0, 4), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Socket recv failed"), std::string::npos);
  EXPECT_EQ(s.getState(), ASocket::STATE_FAILED);
  release = true;
  s.close();
}

// A pipe holding the given bytes.
struct FilledPipe {
  explicit FilledPipe(const std::string& bytes) {
    // Non-blocking, so that filling the pipe with more than it holds gives a short count, and with
    // it an exception, instead of hanging the test. The larger size requested below is what lets a
    // 1 MiB block fit in one write.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size()))
      throw std::runtime_error("pipe write failed");
  }
  ~FilledPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  // Asks how many bytes are still in the pipe without taking them; -1 when the query fails.
  int held() const {
    int n = -1;
    ioctl(fds[0], FIONREAD, &n);
    return n;
  }
  int fds[2] = {-1, -1};
};

TEST(ASocket, WritesPiecesFromMemoryAndPipesInOrder) {
  std::string received;
  FilledPipe first("pip");
  FilledPipe second("XYZ");
  {
    LoopbackServer server([&](int fd) { received = ReadN(fd, 14); });
    ASocket s("127.0.0.1", server.port(), true);
    const uint8_t head[] = {'h', 'e', 'a', 'd'};
    const uint8_t tail[] = {'t', 'a', 'i', 'l'};
    // The second pipe gives one of its bytes now, the rest in a later write.
    const OutPiece pieces[] = {{head, 4, -1}, {nullptr, 3, first.fds[0]}, {tail, 4, -1}, {nullptr, 1, second.fds[0]}};
    s.writePieces(pieces, 4);
    const OutPiece rest[] = {{nullptr, 2, second.fds[0]}};
    s.writePieces(rest, 1);
    EXPECT_EQ(s.getState(), ASocket::STATE_CONNECTED);
    s.close();
  }
  EXPECT_EQ(received, "headpiptailXYZ");
  EXPECT_EQ(first.held(), 0);
  EXPECT_EQ(second.held(), 0);
}

TEST(ASocket, APipeWriteToAPeerThatReadsNothingEndsAtTheDeadline) {
  std::atomic<bool> release{false};
  LoopbackServer server([&](int) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  ASocket s("127.0.0.1", server.port(), true);
  s.setTimeouts(0, 300);
  const std::string block(1 << 20, 'z');
  testing::internal::CaptureStderr();
  // Loopback buffers hold megabytes: write until the deadline passes,
  // bounded by time rather than by count.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Each round needs a fresh pipe, as a successful write empties the old one. Once the peer's
  // buffers are full, a write waits out its 300 ms and marks the socket failed, which ends the
  // loop.
  while (s.getState() == ASocket::STATE_CONNECTED && std::chrono::steady_clock::now() < giveUp) {
    FilledPipe pipe(block);
    const OutPiece piece{nullptr, block.size(), pipe.fds[0]};
    s.writePieces(&piece, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Socket write failed: Connection timed out\n");
  EXPECT_EQ(s.getState(), ASocket::STATE_FAILED);
  release = true;
  s.close();
}

TEST(ASocket, DeliveredOnlyOnceAPeerOnThisHostHasReadEverything) {
  // The steps of both threads: 0, the peer leaves the data unread; 1, it may read; 2, it has read
  // everything; 3, it may return and so close the connection. The client sets 1 and 3, the peer
  // sets 2.
  std::atomic<int> phase{0};
  LoopbackServer server([&](int fd) {
    while (phase == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReadN(fd, 5000);
    phase = 2;
    while (phase != 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  ASocket s("127.0.0.1", server.port(), true);
  s.setTimeouts(0, 300);
  const std::string bytes(5000, 'd');
  s.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Acknowledged at once over loopback, but not read: not delivered by the
  // deadline (which counts whole milliseconds).
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.waitDelivered(s.writeDeadline()));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
  phase = 1;
  while (phase != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(s.waitDelivered(s.writeDeadline()));
  phase = 3;
  s.close();
}

TEST(LocalPeerUnread, CountsWhatThePeerOnThisHostHasNotRead) {
  // A running total, not an amount per step: going from 400 to 1000 makes the peer read 600 more.
  std::atomic<size_t> toRead{0};
  std::atomic<size_t> read{0};
  LoopbackServer server([&](int fd) {
    while (read < 1000) {
      if (toRead > read) read += ReadN(fd, toRead - read).size();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ASocket s("127.0.0.1", server.port(), true);
  const int fd = s.getHandle();
  // What the peer holds, once loopback has handed it over.
  auto unreadSettles = [&](int64_t want) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int64_t got = LocalPeerUnread(fd);
    while (got != want && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      got = LocalPeerUnread(fd);
    }
    return got;
  };
  EXPECT_EQ(LocalPeerUnread(fd), 0);
  const std::string bytes(1000, 'u');
  s.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(unreadSettles(1000), 1000);
  toRead = 400;
  EXPECT_EQ(unreadSettles(600), 600);
  toRead = 1000;
  EXPECT_EQ(unreadSettles(0), 0);
  s.close();
  // Not a TCP connection: nothing to ask.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(LocalPeerUnread(fds[0]), -1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace sorpen
