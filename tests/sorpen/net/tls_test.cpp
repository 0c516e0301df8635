/*
 * Tests the TLS side of ASocket with certificates made anew for each test. Verification is tried
 * against openssl s_server processes, whose ports come from Peer. The data tests use servers
 * inside the test program, each a class that runs OpenSSL on a LoopbackServer thread and reports
 * through atomics. There the client connects, sets its time-outs, calls startTLS and then
 * setUseTLS before any data flows. These tests check that a waiting reader does not hold up the
 * writer, that a key update loses nothing, and that each form of gathered write keeps its order.
 */
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/asocket.h"
#include "foundation/error.h"
#include "loopback.h"
#include "test_support.h"

namespace sorpen {
namespace {

using sorpen_test::Peer;
using sorpen_test::TempDir;

class TlsTest : public testing::Test {
 protected:
  void SetUp() override {
    sorpen_test::MakeCertificates(dir.path());
    // A test that trusts the test CA sets this variable for the whole process; clearing it keeps
    // that trust out of the next test.
    unsetenv("SSL_CERT_FILE");
  }
  // openssl s_server on a port of its own with the named certificate.
  std::unique_ptr<Peer> SServer(const std::string& name) {
    // Port 0 lets the kernel choose, and s_server prints the choice in the ACCEPT line that Peer
    // reads. It ends after one connection, so each handshake needs a new server.
    return std::make_unique<Peer>(std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                                           dir.file(name + ".pem"), "-key", dir.file(name + ".key"),
                                                           "-naccept", "1"});
  }
  TempDir dir;
};

TEST_F(TlsTest, SelfSignedCertificateFailsVerificationWithoutRaising) {
  auto server = SServer("self");
  ASocket s("127.0.0.1", server->port("accept"), true);
  // A certificate that fails verification is reported as 0 with a text to ask for; an exception is
  // kept for a handshake that breaks, as with the plain-text peer further down.
  EXPECT_EQ(s.startTLS(true), 0);
  EXPECT_FALSE(s.isTLSActive());
  EXPECT_NE(s.getVerifyError().find("self-signed certificate"), std::string::npos) << s.getVerifyError();
  s.close();
}

TEST_F(TlsTest, TrustedCaVerifiesAndTheHostNameIsChecked) {
  // OpenSSL takes its default trusted certificates from the file named here, so it must be set
  // before the handshakes below.
  setenv("SSL_CERT_FILE", dir.file("ca.pem").c_str(), 1);
  {
    auto server = SServer("server");
    ASocket s("127.0.0.1", server->port("accept"), true);
    EXPECT_EQ(s.startTLS(true), 1);
    s.close();
  }
  {
    auto server = SServer("server");
    // The same certificate reached by name: the block above matches its IP entry, this one its DNS
    // entry.
    ASocket s("localhost", server->port("accept"), true);
    EXPECT_EQ(s.startTLS(true), 1);
    s.close();
  }
  {
    // Signed by the trusted CA, but for another name.
    auto server = SServer("other");
    ASocket s("127.0.0.1", server->port("accept"), true);
    EXPECT_EQ(s.startTLS(true), 0);
    EXPECT_NE(s.getVerifyError().find("mismatch"), std::string::npos) << s.getVerifyError();
    s.close();
  }
}

TEST_F(TlsTest, UnverifiedHandshakeStillReportsTheCertificateVerdict) {
  auto server = SServer("self");
  ASocket s("127.0.0.1", server->port("accept"), true);
  // With false the handshake goes through, but the result of the check is still recorded and can
  // be asked for afterwards.
  EXPECT_EQ(s.startTLS(false), 1);
  EXPECT_NE(s.getPeerVerifyResult(), X509_V_OK);
  EXPECT_NE(s.getPeerVerifyErrorText().find("self-signed"), std::string::npos);
  s.close();
}

TEST_F(TlsTest, AnEarlierCertificateFailureDoesNotHideALaterHandshakeError) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // sslError.log is looked up by a relative name, so the test moves into its temporary directory.
  // It must move back at the end, before that directory is removed.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    // OpenSSL keeps its errors in a queue per thread, and both handshakes run on this one.
    // Something left over from this failure could be taken for the cause of the next, which must
    // raise and not return 0.
    auto server = SServer("self");
    ASocket first("127.0.0.1", server->port("accept"), true);
    EXPECT_EQ(first.startTLS(true), 0);
    first.close();
  }
  // A peer that speaks no TLS at all.
  sorpen_test::LoopbackServer plain([](int fd) { send(fd, "HTTP/1.0 400 Bad\r\n\r\n", 20, 0); });
  ASocket second("127.0.0.1", plain.port(), true);
  try {
    second.startTLS(true);
    ADD_FAILURE() << "handshake with a non-TLS peer did not raise";
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "SSL Connection error");
  }
  second.close();
  struct stat st{};
  ASSERT_EQ(stat("sslError.log", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GT(st.st_size, 0);
  ASSERT_EQ(chdir(cwd), 0);
}

// A TLS server thread: counts what it receives, sends a 4-byte answer on demand.
class TlsSink {
 public:
  TlsSink(const std::string& cert, const std::string& key)
      : server_([this, cert, key](int fd) { serve(fd, cert, key); }) {}
  uint16_t port() const { return server_.port(); }
  std::atomic<size_t> received{0};
  std::atomic<bool> sendAnswer{false};
  std::atomic<bool> done{false};

 private:
  void serve(int fd, const std::string& cert, const std::string& key) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx, cert.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      // Set after the handshake. SSL_read now returns at least every 50 ms, so this one thread can
      // notice done and sendAnswer between reads, and the SSL object is never used by two threads.
      timeval tick{0, 50000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
      char buffer[65536];
      bool answered = false;
      while (!done) {
        if (sendAnswer && !answered) {
          SSL_write(ssl, "pong", 4);
          answered = true;
        }
        int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0) {
          received += size_t(n);
        } else {
          // A tick without data shows as WANT_READ, or as SYSCALL with EAGAIN, and the loop goes
          // on. Other results, a closed connection among them, end it.
          int e = SSL_get_error(ssl, n);
          if (e != SSL_ERROR_WANT_READ && !(e == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)) &&
              e != SSL_ERROR_SSL)
            break;
          if (e == SSL_ERROR_SSL) break;
        }
      }
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  // Declared last because its thread uses the atomics above: they are ready before the thread
  // starts, and the thread is joined before they go.
  sorpen_test::LoopbackServer server_;
};

TEST_F(TlsTest, ReaderBlockedInTlsReadDoesNotStallTheWriterAndStopWakesIt) {
  TlsSink sink(dir.file("server.pem"), dir.file("server.key"));
  ASocket s("127.0.0.1", sink.port(), true);
  s.setTimeouts(0, 0);
  ASSERT_EQ(s.startTLS(false), 1);
  s.setUseTLS(true);

  std::atomic<int32_t> firstRead{99};
  std::atomic<int32_t> secondRead{99};
  std::atomic<bool> secondStarted{false};
  uint8_t answer[4] = {};
  // This thread sits in readFully during the whole 10 MiB written below. If it kept the writer out
  // of the TLS session while waiting, the sink would never reach the total.
  std::thread reader([&] {
    firstRead = s.readFully(answer, 0, 4);
    secondStarted = true;
    uint8_t more[4];
    secondRead = s.readFully(more, 0, 4);
  });

  const size_t total = 10u << 20;
  std::vector<uint8_t> block(64 * 1024, 0x5A);
  auto start = std::chrono::steady_clock::now();
  for (size_t sent = 0; sent < total; sent += block.size()) s.write(block.data(), block.size());
  while (sink.received < total && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sink.received.load(), total);
  EXPECT_EQ(s.getState(), ASocket::STATE_CONNECTED);
  EXPECT_EQ(firstRead, 99);  // still blocked: nothing was sent yet

  sink.sendAnswer = true;
  // secondStarted is set after firstRead is stored, so once it is seen the first result and the
  // answer bytes are final.
  while (!secondStarted && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(firstRead, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 4), "pong");

  // Gives the reader time to block in its second read, so that the shutdown has to wake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto before = std::chrono::steady_clock::now();
  s.shutdownBoth();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));  // no time-out is set: only the shutdown ends it
  EXPECT_EQ(secondRead, -1);
  s.close();
  sink.done = true;
}

// A TLS 1.3 server that checks a byte pattern as it arrives and, part-way,
// asks for a key update and sends "ping"; at the end it answers "done".
class KeyUpdateServer {
 public:
  KeyUpdateServer(const std::string& cert, const std::string& key, size_t total)
      : total_(total), server_([this, cert, key](int fd) { serve(fd, cert, key); }) {}
  uint16_t port() const { return server_.port(); }
  std::atomic<size_t> matched{0};
  std::atomic<bool> updated{false};

 private:
  void serve(int fd, const std::string& cert, const std::string& key) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // Key updates exist only from TLS 1.3 on, so older versions are not accepted.
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_use_certificate_chain_file(ctx, cert.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::vector<uint8_t> buffer(65536);
      size_t at = 0;
      while (at < total_) {
        int n = SSL_read(ssl, buffer.data(), int(buffer.size()));
        if (n <= 0) break;
        // The division shifts the pattern every 4099 bytes. Without it, it would repeat every 256:
        // byte 3 is 93, and byte 4099, which would also be 93, is 94. A lost, doubled or swapped
        // stretch therefore shows, and leaves matched at the last good count.
        for (int i = 0; i < n; ++i, ++at)
          if (buffer[size_t(i)] != uint8_t(at * 31 + at / 4099)) goto end;
        matched = at;
        if (!updated && at >= total_ / 4) {
          // SSL_key_update only schedules the message and the write carries it out. REQUESTED asks
          // the client to change its sending key too, in the middle of its own writing. If either
          // call fails, updated stays false and the next round tries again.
          updated = SSL_key_update(ssl, SSL_KEY_UPDATE_REQUESTED) == 1 && SSL_write(ssl, "ping", 4) == 4;
        }
      }
      // matched was stored before this goes out, so a client that has read "done" sees the final
      // count.
      if (at == total_) SSL_write(ssl, "done", 4);
    }
  end:
    SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  size_t total_;
  sorpen_test::LoopbackServer server_;
};

TEST_F(TlsTest, KeyUpdateMidStreamWhileWritingKeepsBothDirectionsIntact) {
  // The reading thread answers the key update while the writing thread goes
  // on: both share the TLS session, and every byte must still arrive.
  const size_t total = 8u << 20;
  KeyUpdateServer server(dir.file("server.pem"), dir.file("server.key"), total);
  ASocket s("127.0.0.1", server.port(), true);
  s.setTimeouts(20000, 20000);
  ASSERT_EQ(s.startTLS(false), 1);
  s.setUseTLS(true);
  std::string got;
  // Expects two words, "ping" and "done"; a failed read ends the loop early and leaves got short.
  // got belongs to this thread until the join.
  std::thread reader([&] {
    uint8_t word[4];
    while (got.size() < 8 && s.readFully(word, 0, 4) == 4) got.append(reinterpret_cast<char*>(word), 4);
  });
  std::vector<uint8_t> block(100000);
  for (size_t at = 0; at < total;) {
    const size_t n = std::min(block.size(), total - at);
    // Uses the position in the whole stream, not in the block, so the pattern runs on across
    // writes. The last block is shorter: 83 full ones leave 88608 bytes.
    for (size_t i = 0; i < n; ++i) block[i] = uint8_t((at + i) * 31 + (at + i) / 4099);
    s.write(block.data(), n);
    at += n;
  }
  reader.join();
  EXPECT_TRUE(server.updated.load());
  EXPECT_EQ(server.matched.load(), total);
  EXPECT_EQ(got, "pingdone");
  EXPECT_EQ(s.getState(), ASocket::STATE_CONNECTED);
  s.close();
}

// Takes everything the client sends until it closes.
class TlsCollector {
 public:
  TlsCollector(const std::string& cert, const std::string& key)
      : server_([this, cert, key](int fd) { serve(fd, cert, key); }) {}
  uint16_t port() const { return server_.port(); }
  // What arrived, once the client closed (or gave up after 20 s).
  std::string take() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended_ && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return got_;
  }

 private:
  void serve(int fd, const std::string& cert, const std::string& key) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx, cert.c_str());
    SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM);
    // The client reads nothing: a ticket left unread would make its close
    // a reset that loses what is still on its way.
    SSL_CTX_set_num_tickets(ctx, 0);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::vector<char> buffer(65536);
      int n;
      while ((n = SSL_read(ssl, buffer.data(), int(buffer.size()))) > 0) got_.append(buffer.data(), size_t(n));
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    // Must come after the last append: got_ is a plain string, and this flag is what tells take()
    // that the thread has finished with it.
    ended_ = true;
  }
  std::string got_;
  std::atomic<bool> ended_{false};
  sorpen_test::LoopbackServer server_;
};

// Buffers below a record are gathered, larger ones encrypted in place, and
// the first bytes of an awaited write leave early: every form gives the
// bytes in order, whatever the mix of sizes around those edges.
TEST_F(TlsTest, GatheredAndAwaitedWritesKeepEveryByteInOrder) {
  // The most plaintext one TLS record can hold.
  constexpr size_t kRecord = 16384;
  // Sizes lie one below, on and one above the edges. In the third row the first two pieces fill a
  // record exactly; in the row starting with 32767 the 2-byte piece straddles the end of the
  // second record.
  const std::vector<std::vector<size_t>> rows = {
      {100, 20000, 5},
      {kRecord - 1, kRecord, kRecord + 1},
      {kRecord - 1, 1, kRecord - 1},
      {60000, 5000, 70000},
      {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},
      {32767, 2, 32768, 1},
      {ASocket::kFirstAwaitedBytes - 1, 3, ASocket::kFirstAwaitedBytes + 1},
      {300000},
      {12, 1 << 20, 16},
  };
  enum Form { kVec, kPieces, kAwaited };
  // Each form gets its own collector, which takes one connection. All rows of a form go over that
  // connection, so want grows from row to row and is compared once at the end.
  for (const Form form : {kVec, kPieces, kAwaited}) {
    TlsCollector peer(dir.file("server.pem"), dir.file("server.key"));
    ASocket s("127.0.0.1", peer.port(), true);
    s.setTimeouts(20000, 20000);
    ASSERT_EQ(s.startTLS(false), 1);
    s.setUseTLS(true);
    std::string want;
    for (const std::vector<size_t>& lengths : rows) {
      std::vector<std::string> parts;
      for (size_t length : lengths) {
        std::string part(length, '\0');
        for (size_t i = 0; i < length; ++i) part[i] = char((want.size() + i) * 7 + (want.size() + i) / 9973);
        want += part;
        parts.push_back(std::move(part));
      }
      // Built only after parts is complete: a growing vector moves its strings, and a short string
      // keeps its bytes inside itself, so earlier pointers would go stale.
      std::vector<iovec> buffers;
      std::vector<OutPiece> pieces;
      for (std::string& part : parts) {
        buffers.push_back({part.data(), part.size()});
        pieces.push_back({reinterpret_cast<const uint8_t*>(part.data()), part.size(), -1});
      }
      if (form == kVec) s.writeVec(buffers.data(), buffers.size());
      if (form == kPieces) s.writePieces(pieces.data(), pieces.size());
      if (form == kAwaited) s.writePiecesAwaited(pieces.data(), pieces.size());
    }
    EXPECT_EQ(s.getState(), ASocket::STATE_CONNECTED) << "form " << form;
    // The collector reads until the client closes, so without closing first take() would wait out
    // its 20 seconds.
    s.close();
    const std::string got = peer.take();
    ASSERT_EQ(got.size(), want.size()) << "form " << form;
    // Compared inside EXPECT_TRUE, so a difference does not print more than a megabyte of data.
    EXPECT_TRUE(got == want) << "form " << form;
  }
}

}  // namespace
}  // namespace sorpen
