// TLS client socket: timed connect, TLS session over the run-time libssl,
// and the HTTP framing that writes one request in one TLS write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "remote/ssl_lib.h"

struct PlainSocket {
  int fd = -1;
  int port = 0;
};

struct SslSocket {
  BIO* bio;
  SSL_CTX* context;
  SSL* ssl;
  uint16_t port;
  char host[257];
  char requestHeaders[512];
  PlainSocket* socket;
};

// Verification record, process-wide.
extern int g_sslVerifyError;
extern bool g_sslVerifyErrorSeen;

PlainSocket* SocketConnect(const char* host, uint16_t port, uint32_t timeoutMs);
void SocketClose(int* fd);

SslSocket* SSLSocketConnect(const char* host, uint16_t port, uint32_t timeoutMs);
void SSLSocketClose(SslSocket* s);
int SSLSocketStartRequest(SslSocket* s, const char* method, const char* path, const char* version);
int SSLSocketAddHeader(SslSocket* s, const char* header);
size_t SSLSocketWrite(SslSocket* s, const void* body, size_t length);
size_t SSLSocketRead(SslSocket* s, void* buffer, size_t length, uint32_t timeoutMs);
bool SSLSocketReadHeaders(SslSocket* s, char* buffer, size_t capacity);
int SSLSocketVerifyCallback(int preverifyOk, X509_STORE_CTX* store);

// Time allowed for the TLS handshake and for each write.
constexpr uint32_t kSslHandshakeTimeoutMs = 5000;
constexpr uint32_t kSslWriteTimeoutMs = 5000;
// Time allowed for a whole answer header block.
constexpr uint32_t kSslHeaderBlockTimeoutMs = 30000;
