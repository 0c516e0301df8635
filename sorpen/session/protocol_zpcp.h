// ProtocolZPCP: the set-up exchange before ZVMP. The client sends one
// SessionRequest (53 bytes) naming the connection types it accepts and a
// key; the controller's SessionSetup picks plain TCP or TLS, may name a
// second port and may carry the session key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/asocket.h"

namespace sorpen {

class ProtocolZPCP {
 public:
  static constexpr uint32_t kSessionRequestLength = 53;
  static constexpr uint16_t kSessionRequestType = 0x0100;
  static constexpr uint16_t kSessionSetupType = 0x8100;
  static constexpr uint32_t kTypePlain = 1;
  static constexpr uint32_t kTypeTls = 4;
  static constexpr uint8_t kKeyLength = 32;
  // Sanity bound of a reply: 21 fixed bytes and a key of at most 255.
  static constexpr uint32_t kMaxSetupLength = 21 + 255;

  ProtocolZPCP(const std::string& host, uint16_t port);
  ProtocolZPCP(const ProtocolZPCP&) = delete;
  ProtocolZPCP& operator=(const ProtocolZPCP&) = delete;
  // Never closes the connection handed out by getSocket().
  virtual ~ProtocolZPCP();

  virtual void setConnectionTypes(uint32_t types) { connectionTypes_ = types; }
  virtual void sendSessionRequest(uint32_t requestedType, const uint8_t* key, uint8_t keyLength);
  // The connection to use, or null when the controller offered nothing usable.
  virtual std::unique_ptr<ASocket> receiveSessionSetup();
  // Closes the set-up connection while it is still this object's.
  virtual void closeConnection();
  virtual void fillRandom(uint8_t* buffer, uint8_t length);

  void setSocketQuiet(bool quiet) { quiet_ = quiet; }
  // With -S a controller certificate that fails verification ends the
  // connection attempt with "SSL Connection error".
  void setStopOnCertError(bool stop) { stopOnCertError_ = stop; }
  // What a SessionSetup reply offers.
  struct SessionSetup {
    uint32_t capabilities = 0;
    uint16_t port = 0;
    std::vector<uint8_t> key;
  };
  // Reads one SessionSetup reply; raises the protocol error texts.
  static SessionSetup readSessionSetup(AInputStream& in);

  // Runs the whole exchange (only the low byte of the requested type is sent).
  std::unique_ptr<ASocket> getSocket(uint32_t requestedType);

  uint8_t getKeyLength() const { return uint8_t(key_.size()); }
  const uint8_t* getKey() const { return key_.data(); }
  // The type chosen by the reply (1 or 4), or the offered types before it.
  uint32_t getConnectionTypes() const { return connectionTypes_; }

 private:
  std::string host_;
  uint16_t port_;
  bool quiet_ = false;
  std::vector<uint8_t> key_;
  uint8_t requestByteA_ = 0;
  uint8_t requestByteB_ = 0;
  uint32_t connectionTypes_ = kTypePlain | kTypeTls;
  bool stopOnCertError_ = false;
  std::unique_ptr<ASocket> socket_;
};

}  // namespace sorpen
