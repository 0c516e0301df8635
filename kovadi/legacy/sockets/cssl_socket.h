// TLS over the older stack's TCP connection, through the run-time libssl,
// with the request-header buffer of its HTTP requests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/sockets/csocket.h"
#include "net/ssl_lib.h"

constexpr uint32_t kCSSLReconnectTimeoutMs = 3000;
constexpr size_t kCSSLSendBufferSize = 16384;

class CSSLSocket : public CSocket {
 public:
  CSSLSocket();
  ~CSSLSocket() override;
  // 0 connected; 542 without the library or a context; -1 when the TCP
  // connection fails; 546 or 547 when TLS fails (a certificate refused under
  // the verify-peer flag among them).
  int Connect(const char* host, int port, uint32_t timeoutMs) override;
  // Reads until length bytes arrived, the peer closed or the time-out passed.
  int Read(void* buffer, size_t length, uint32_t timeoutMs) override;
  // The header buffer (when not empty) and the body in one TLS write.
  int Write(const void* body, size_t length) override;
  int Close() override;

  int StartRequest(const char* method, const char* path, const char* version);
  int AddHeader(const char* text);
  int ReadHeaders(char* buffer, size_t size);
  int SetCertificateFile(const char* name);
  int SetKeyFile(const char* name);

  // Non-zero: a certificate that does not verify (or name this host) ends the
  // connect. Without it the handshake goes on and the problem is recorded.
  void SetVerifyPeer(bool on) { verifyPeer_ = on; }
  bool VerifyPeer() const { return verifyPeer_; }
  // The verification problem of the last handshake, or null when the
  // certificate was good.
  const char* CertificateProblem() const;
  const char* Headers() const { return headers_; }
  const char* HostName() const { return host_; }

  // Called by libssl for each certificate of the chain.
  static int VerifyCallback(int preverifyOk, X509_STORE_CTX* store);

 private:
  void FreeTls();
  int Reconnect();

  SSL* ssl_ = nullptr;
  BIO* bio_ = nullptr;
  SSL_CTX* context_ = nullptr;
  char certificateFile_[256] = {};
  char keyFile_[256] = {};
  char headers_[512] = {};
  char host_[256] = {};
  bool verifyPeer_ = false;
  int verifyError_ = 0;
  bool verifyFailed_ = false;
};

// The process's one TLS socket.
extern CSSLSocket sslSocket;

// Binds libssl from the older stack's list of names: 1 or 0.
int OpenSslInterfaceLoad();
int OpenSslInterfaceUnload();
extern const char* const kLegacySslLibraryNames[];
extern const size_t kLegacySslLibraryNameCount;
