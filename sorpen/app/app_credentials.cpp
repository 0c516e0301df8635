// The temporary login of SorpenAPP over HTTPS on the credentials port.
#include <cstdio>
#include <cstring>

#include "app/sorpen_app.h"
#include "app/temp_login.h"
#include "foundation/error.h"

namespace sorpen {

namespace {

// The end of the header ("\r\n\r\n" or "\n\n") in block, or npos.
size_t HeaderEnd(const std::string& block, size_t& separator) {
  size_t crlf = block.find("\r\n\r\n");
  size_t lf = block.find("\n\n");
  // Whichever blank line comes first ends the header, so a "\r\n\r\n" inside the body of a reply
  // with plain line ends is not taken for it.
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    separator = 4;
    return crlf;
  }
  separator = 2;
  return lf;
}

}  // namespace

std::unique_ptr<ASocket> SorpenAPP::OpenCredentialsConnection(bool verify) {
  auto socket = std::make_unique<ASocket>(host_, uint16_t(credentialsPort_), true);
  {
    std::lock_guard<std::mutex> lock(credentialsMutex_);
    // The raw pointer is published under the same lock that covers the look at terminating_. If
    // termination was already asked for, the socket is shut down at once, before the handshake.
    credentialsSocket_ = socket.get();
    if (terminating_) socket->shutdownBoth();
  }
  try {
    socket->startTLS(verify);
  } catch (...) {
    std::lock_guard<std::mutex> lock(credentialsMutex_);
    // The exception destroys the socket on its way out, so the shared pointer must be cleared
    // first or it would dangle.
    credentialsSocket_ = nullptr;
    throw;
  }
  return socket;
}

int32_t SorpenAPP::GetCredentials() {
  std::unique_ptr<ASocket> socket = OpenCredentialsConnection(true);
  // Clears the shared pointer under the lock before the socket is closed and destroyed, so that
  // nobody who takes the lock later finds a dead socket there.
  auto discard = [&] {
    {
      std::lock_guard<std::mutex> lock(credentialsMutex_);
      credentialsSocket_ = nullptr;
    }
    socket->close();
    socket.reset();
  };
  if (!socket->isTLSActive()) {
    std::printf("Security Alert: Certificate is invalid - %s\n", socket->getVerifyError().c_str());
    discard();
    if (stopOnCertError_) {
      std::printf("Sorpen not continuing execution.\n");
      ExitClean(1);
    }
    std::printf("Continuing execution. Use -S option for sorpen to stop execution on certificate-related errors.\n");
    std::fflush(stdout);
    // The first socket is already gone, so the second try needs a new connection, this time
    // without certificate verification.
    socket = OpenCredentialsConnection(false);
  }
  // The common way out on failure. During termination the program exits with 0 instead of
  // reporting a failed login.
  auto fail = [&]() -> int32_t {
    discard();
    if (terminating_) ExitClean(0);
    session_.notifyLoginStatus(-1);
    return 1;
  };
  if (!socket->isTLSActive()) return fail();
  socket->setUseTLS(true);
  socket->writeString(BuildTempLoginRequest(userName_, password_).c_str());

  // The header, and whatever part of the body came with it.
  std::string block;
  size_t separator = 0;
  size_t headerEnd = std::string::npos;
  uint8_t buffer[kTempLoginMaxHeader];
  while (block.size() < kTempLoginMaxHeader) {
    // Each read is limited to the room left, so block never grows beyond kTempLoginMaxHeader,
    // which also bounds the buffer.
    int32_t n = socket->read(buffer, 0, kTempLoginMaxHeader - block.size());
    if (n <= 0) break;
    block.append(reinterpret_cast<char*>(buffer), size_t(n));
    // The whole block is searched each time, because the blank line may be split between two
    // reads.
    headerEnd = HeaderEnd(block, separator);
    if (headerEnd != std::string::npos) break;
  }
  // Reached when the peer closed early, a read failed or the limit was hit without a complete
  // header.
  if (headerEnd == std::string::npos) return fail();
  const int64_t bodyLength = ParseTempLoginHead(block.substr(0, headerEnd + separator));
  if (bodyLength <= 0) return fail();
  std::string body = block.substr(headerEnd + separator);
  // Bytes beyond the announced length are dropped and missing ones are read below: with a length
  // of 100 and 30 bytes already here, exactly 70 more are awaited.
  if (body.size() > size_t(bodyLength)) body.resize(size_t(bodyLength));
  if (body.size() < size_t(bodyLength)) {
    std::string rest(size_t(bodyLength) - body.size(), '\0');
    if (socket->readFully(reinterpret_cast<uint8_t*>(rest.data()), 0, rest.size()) < 0) return fail();
    body += rest;
  }
  discard();

  TempLogin login = ParseTempLoginBody(body, zvmpPort_);
  // A refused login returns its own result code and leaves the port and the temporary name and
  // password as they were.
  if (login.result != 0) {
    if (terminating_) ExitClean(0);
    session_.notifyLoginStatus(login.result);
    return login.result;
  }
  zvmpPort_ = login.vport;
  tempUserName_ = login.userName;
  tempPassword_ = login.password;
  return 0;
}

}  // namespace sorpen
