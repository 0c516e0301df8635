// The remote path's HTTP answers: the input is what the controller sends
// back over TLS, answer after answer, and the first byte picks the request
// (exec, login with its state polls, discover, logout). The TLS library is
// a stand-in table that serves the input, so the real header framing, body
// reads and XML readers run on it. Names never resolve here, so a redirect
// fails at once instead of reaching out.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "remote/remote_services.h"
#include "net/ssl_lib.h"
#include "net/ssl_socket.h"
#include "net/xml_http.h"

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** out) {
  *out = nullptr;
  return EAI_NONAME;
}

namespace {

qelfuzz::Cursor* g_input = nullptr;
int g_lastRead = 0;

// Any non-null pointer stands for the library's objects.
uint8_t g_object;

int FakeInit() { return 1; }
SSL_CTX* FakeCtxNew(const SSL_METHOD*) { return reinterpret_cast<SSL_CTX*>(&g_object); }
void FakeCtxFree(SSL_CTX*) {}
int FakeLoadVerify(SSL_CTX*, const char*, const char*) { return 1; }
SSL* FakeNew(SSL_CTX*) { return reinterpret_cast<SSL*>(&g_object); }
void FakeFree(SSL*) {}
void FakeSetBio(SSL*, BIO*, BIO*) {}
int FakeConnect(SSL*) { return -1; }
int FakeRead(SSL*, void* buffer, int n) {
  g_lastRead = int(g_input->Take(static_cast<uint8_t*>(buffer), size_t(n)));
  return g_lastRead;
}
int FakeWrite(SSL*, const void*, int n) { return n; }
int FakeGetError(const SSL*, int rc) { return rc > 0 ? SSL_ERROR_NONE : rc == 0 ? SSL_ERROR_ZERO_RETURN : SSL_ERROR_SSL; }
unsigned long FakeErrGet() { return 0; }
const SSL_METHOD* FakeMethod() { return reinterpret_cast<const SSL_METHOD*>(&g_object); }
BIO* FakeBio(int, int) { return reinterpret_cast<BIO*>(&g_object); }
void FakeSetVerify(SSL_CTX*, int, SSL_verify_cb) {}
void FakeSetDepth(SSL_CTX*, int) {}
const char* FakeVerifyText(long) { return "fake"; }
const char* FakeCertFile() { return "/nonexistent"; }
int FakePending(const SSL*) { return int(g_input->left() > 0x7fffffff ? 0x7fffffff : g_input->left()); }

openSslInterface g_table = [] {
  openSslInterface t{};
  t.SSL_library_init = FakeInit;
  t.SSL_CTX_new = FakeCtxNew;
  t.SSL_CTX_free = FakeCtxFree;
  t.SSL_CTX_load_verify_locations = FakeLoadVerify;
  t.SSL_new = FakeNew;
  t.SSL_free = FakeFree;
  t.SSL_set_bio = FakeSetBio;
  t.SSL_connect = FakeConnect;
  t.SSL_read = FakeRead;
  t.SSL_write = FakeWrite;
  t.SSL_get_error = FakeGetError;
  t.ERR_get_error = FakeErrGet;
  t.SSLv23_method = FakeMethod;
  t.SSLv23_client_method = FakeMethod;
  t.BIO_new_socket = FakeBio;
  t.SSL_CTX_set_verify = FakeSetVerify;
  t.SSL_CTX_set_verify_depth = FakeSetDepth;
  t.X509_verify_cert_error_string = FakeVerifyText;
  t.X509_get_default_cert_file = FakeCertFile;
  return t;
}();
openSslExtras g_extras = [] {
  openSslExtras e{};
  e.SSL_pending = FakePending;
  return e;
}();

void NoSleep(uint32_t) {}

// A socket that always reads as closed, for waits once the input is used up.
int ClosedSocket() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  close(pair[1]);
  return pair[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qelfuzz::Cursor in(data, size);
  g_input = &in;
  pSsl = &g_table;
  pSslExtras = &g_extras;
  SysSetSleepHook(NoSleep);
  const uint8_t op = in.Byte();

  XmlHttpSession session{};
  std::snprintf(session.host, sizeof session.host, "%s", "192.0.2.1");
  session.port = 443;
  auto* plain = new PlainSocket{ClosedSocket(), 443};
  auto* tls = new SslSocket{};
  tls->bio = FakeBio(0, 0);
  tls->context = FakeCtxNew(nullptr);
  tls->ssl = FakeNew(nullptr);
  tls->port = 443;
  std::snprintf(tls->host, sizeof tls->host, "%s", session.host);
  tls->socket = plain;
  session.connection = tls;

  switch (op % 4) {
    case 0: {
      std::vector<char> output(4096);
      uint32_t code = 0;
      xmlHttpExec(&session, "getsysinfo -d", output.data(), output.size(), &code);
      if (output.back() != '\0') std::abort();
      break;
    }
    case 1:
      xmlHttpLogin(&session, "root", "calvin");
      if (std::strlen(session.sid) >= sizeof session.sid) std::abort();
      break;
    case 2: {
      DiscoverInfo info;
      xmlHttpDiscover(&session, &info);
      break;
    }
    case 3:
      std::snprintf(session.sid, sizeof session.sid, "%s", "0123456789abcdef");
      xmlHttpLogout(&session);
      break;
  }
  xmlHttpDisconnect(&session);
  g_input = nullptr;
  return 0;
}
