// One byte stream to the controller's media service, plain TCP or TLS; the
// redirection never knows which it has.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace morbay {

constexpr int kNoDeadline = -1;

class MediaStream {
 public:
  virtual ~MediaStream() = default;
  // Reads exactly length bytes; false on end of stream, error or deadline.
  virtual bool ReadExact(uint8_t* buffer, size_t length, int timeoutMs) = 0;
  // Writes all bytes; false on error.
  virtual bool WriteAll(const uint8_t* buffer, size_t length) = 0;
  // Wakes a read blocked on another thread; the stream is freed only after
  // that thread is done with it.
  virtual void Shutdown() = 0;
};

// Certificate check of the media connection, used when the login checked
// the web server's certificate (-S).
struct TlsVerify {
  bool enabled = false;
  std::string caFile;
  std::string host;
};

// Connects to address:port over TCP, trying each resolved address; -1 on
// failure with the messages printed.
int ConnectTcp(const std::string& address, int port);

std::unique_ptr<MediaStream> MakePlainStream(int fd);
// Connects and completes the TLS handshake; null on failure.
std::unique_ptr<MediaStream> ConnectTlsStream(const std::string& address, int port, const TlsVerify& verify);

}  // namespace morbay
