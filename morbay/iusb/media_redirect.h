// One redirected medium: its connection to the controller's media service
// and the thread that authenticates and serves the controller's requests.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "iusb/media_stream.h"
#include "readers/media_reader.h"

namespace morbay {

// The base has no public constructor, so an object is made through a derived class, which fixes
// the kind. The virtual destructor lets an owner delete one through a MediaRedirect pointer.
class MediaRedirect {
 public:
  virtual ~MediaRedirect();
  virtual void StartRedirect();
  virtual void StopRedirect();
  bool served() const { return served_.load(); }

 protected:
  enum class Kind { kFloppy, kCd };
  MediaRedirect(Kind kind, bool tls, std::string path, std::string address, std::string token, int port,
                bool isImage, TlsVerify verify);

 private:
  void Run();
  bool Authenticate();
  bool Serve();  // true when the controller ejected the medium
  // A const method that hands out a writable atomic; the class has no such member, so the integer
  // lives outside the object.
  std::atomic<int>& Killer() const;
  std::atomic<int>& ImageFlag() const;

  Kind kind_;
  bool tls_;
  std::string path_;
  std::string address_;
  std::string token_;
  int port_;
  bool isImage_;
  TlsVerify verify_;
  std::unique_ptr<MediaStream> stream_;
  std::unique_ptr<CMediaReader> reader_;
  // Destroying a joinable std::thread ends the process, so it must be joined before the members
  // go. served_ and the packet buffers below it are destroyed first, so member order does not
  // protect a running thread.
  std::thread thread_;
  std::atomic<bool> served_{false};
  std::vector<uint8_t> reqPkt_;
  std::vector<uint8_t> resPkt_;
};

class FDRedirect : public MediaRedirect {
 public:
  // An omitted verify has enabled false, so no certificate is checked.
  FDRedirect(bool tls, std::string path, std::string address, std::string token, int port, bool isImage,
             TlsVerify verify = {})
      : MediaRedirect(Kind::kFloppy, tls, std::move(path), std::move(address), std::move(token), port, isImage,
                      std::move(verify)) {}
};

// Differs from FDRedirect only in the kind handed to the base.
class CDRedirect : public MediaRedirect {
 public:
  CDRedirect(bool tls, std::string path, std::string address, std::string token, int port, bool isImage,
             TlsVerify verify = {})
      : MediaRedirect(Kind::kCd, tls, std::move(path), std::move(address), std::move(token), port, isImage,
                      std::move(verify)) {}
};

}  // namespace morbay
