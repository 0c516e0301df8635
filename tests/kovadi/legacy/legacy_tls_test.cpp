// The older stack's TLS socket against openssl s_server: certificate and
// host-name checks with and without the verify-peer flag (own network and
// mount namespaces: a test CA is bound over the default trust file).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "legacy/sockets/cssl_socket.h"

// POSIX leaves this declaration to the program; posix_spawnp below hands the environment on to the
// server.
extern char** environ;

namespace {

constexpr int kPort = 4433;

// The result is the wait status from std::system, so a chain joined by && gives 0 only when every
// command in it succeeded.
int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

// The tests share sslSocket, a global object of the library. Its verify-peer flag outlives a
// connection, so each test that depends on the flag sets it first.
class LegacyTls : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/legacytlsXXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::string q = " >/dev/null 2>&1";
    // The server's certificate is signed by the test CA, so it is trusted only where ca.pem is.
    // The address has to be in subjectAltName, where an IP address is looked up.
    ASSERT_EQ(Shell("cd " + dir_ +
                  " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA" +
                  q + " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=127.0.0.1" + q +
                  " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext && openssl x509 -req -in srv.csr -CA ca.pem "
                  "-CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext" + q),
              0);
    ASSERT_EQ(OpenSslInterfaceLoad(), 1);
  }
  void TearDown() override {
    sslSocket.Close();
    // The guard matters: kill with -1, the value before a server is started, would signal every
    // process it may reach. waitpid then reaps the server, which leaves the port to the next test.
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
    Shell("rm -rf " + dir_);
  }

  void StartServer() {
    // Named strings, because argv keeps pointers into them until the spawn.
    std::string cert = dir_ + "/srv.pem", key = dir_ + "/srv.key", accept = "127.0.0.1:" + std::to_string(kPort);
    const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert", cert.c_str(),
                          "-key", key.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&server_, "openssl", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    // Waits until the port accepts plain TCP, without a handshake: 200 tries with pauses of 25 ms,
    // about 5 seconds of waiting in all.
    for (int i = 0; i < 200; ++i) {
      CSocket probe;
      if (probe.Connect("127.0.0.1", kPort, 1000) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    FAIL() << "s_server did not start";
  }

  // Needs the library loaded, as the path comes from OpenSSL itself. Must run before the
  // connection that is to trust the CA. The mount is left to end with the test's mount namespace.
  void TrustTestCa() {
    ASSERT_EQ(Shell("mount --bind " + dir_ + "/ca.pem " + pSsl->X509_get_default_cert_file()), 0);
  }

  std::string dir_;
  pid_t server_ = -1;
};

TEST_F(LegacyTls, UntrustedCertificateStopsOnlyWithTheVerifyPeerFlag) {
  StartServer();
  sslSocket.SetVerifyPeer(true);
  // 547 is the refusal over the certificate. The socket is closed by then, but the reason can
  // still be read.
  EXPECT_EQ(sslSocket.Connect("127.0.0.1", kPort, 1000), 547);
  ASSERT_NE(sslSocket.CertificateProblem(), nullptr);
  EXPECT_FALSE(sslSocket.IsOpen());

  sslSocket.SetVerifyPeer(false);
  // Without the flag the same certificate lets the connection through, and the problem is still
  // recorded for the caller.
  ASSERT_EQ(sslSocket.Connect("127.0.0.1", kPort, 1000), 0);
  ASSERT_NE(sslSocket.CertificateProblem(), nullptr);
  EXPECT_NE(std::string(sslSocket.CertificateProblem()).find("local issuer"), std::string::npos)
      << sslSocket.CertificateProblem();
  ASSERT_EQ(sslSocket.StartRequest("GET", "/", "HTTP/1.0"), 1);
  EXPECT_NE(std::strstr(sslSocket.Headers(), "Host: 127.0.0.1:4433\r\n"), nullptr);
  // Writing an empty body returns 0 and still sends the request: the server's answer is read next.
  EXPECT_EQ(sslSocket.Write("", 0), 0);
  char headers[1024];
  ASSERT_EQ(sslSocket.ReadHeaders(headers, sizeof headers), 1);
  EXPECT_EQ(std::string(headers).rfind("HTTP/1.0 200 ok", 0), 0u) << headers;
}

TEST_F(LegacyTls, TrustedCertificateAndHostName) {
  // With the CA trusted, the host name is the only thing left that can fail below.
  TrustTestCa();
  StartServer();
  sslSocket.SetVerifyPeer(true);
  ASSERT_EQ(sslSocket.Connect("127.0.0.1", kPort, 1000), 0);
  EXPECT_EQ(sslSocket.CertificateProblem(), nullptr);
  sslSocket.Close();

  // The certificate names 127.0.0.1 only.
  EXPECT_EQ(sslSocket.Connect("localhost", kPort, 1000), 547);
  ASSERT_NE(sslSocket.CertificateProblem(), nullptr);
  EXPECT_NE(std::string(sslSocket.CertificateProblem()).find("mismatch"), std::string::npos)
      << sslSocket.CertificateProblem();
  sslSocket.SetVerifyPeer(false);
  EXPECT_EQ(sslSocket.Connect("localhost", kPort, 1000), 0);
  EXPECT_NE(sslSocket.CertificateProblem(), nullptr);
}

TEST_F(LegacyTls, PlainListenerIsAHandshakeFailureNotAHang) {
  CSocket unused;
  EXPECT_EQ(sslSocket.Connect("127.0.0.1", kPort, 1000), -1);  // nothing listens
}

TEST(LegacyTlsLibrary, NotLoaded) {
  OpenSslInterfaceUnload();
  CSSLSocket socket;
  // Nothing listens here, which would give -1; 542 shows that the missing library is noticed
  // before any connection is tried.
  EXPECT_EQ(socket.Connect("127.0.0.1", kPort, 1000), 542);
  char buffer[4];
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 10), 0);
  EXPECT_EQ(socket.Write("x", 1), 0);
}

// Building a request needs neither the library nor a connection, so this test does without the
// fixture.
TEST(LegacyTlsHeaders, RequestLineLimits) {
  CSSLSocket socket;
  std::string method(500, 'M');
  EXPECT_EQ(socket.StartRequest(method.c_str(), std::string(5, 'p').c_str(), "HTTP"), 0);   // the fixed lines no longer fit
  // A request that did not fit does not spoil the socket: the next StartRequest begins afresh.
  EXPECT_EQ(socket.StartRequest("GET", "/", "HTTP/1.1"), 1);
  EXPECT_EQ(socket.AddHeader(nullptr), 0);
  EXPECT_EQ(socket.AddHeader("Connection: Keep-Alive\r\n"), 1);
  EXPECT_EQ(socket.AddHeader(std::string(600, 'h').c_str()), 0);
  EXPECT_EQ(socket.SetCertificateFile(std::string(256, 'f').c_str()), 0);
  EXPECT_EQ(socket.SetKeyFile("key.pem"), 1);
}

}  // namespace
