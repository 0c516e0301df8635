/*
 * Runs the exchange that comes before the session proper: getSocket() opens a connection, sends a
 * request with fresh random bytes as its key and turns the controller's reply into the socket to
 * use. The reply decides whether that is the same connection or a new one to another port, and
 * whether TLS is started on it. socket_ owns the connection during the exchange; on success
 * ownership passes to the caller, otherwise closeConnection() ends it, at the latest from the
 * destructor.
 */
#include "session/protocol_zpcp.h"

#include <openssl/rand.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "foundation/atrace.h"
#include "foundation/error.h"

namespace sorpen {

namespace {
constexpr std::array<uint8_t, 4> kMagic{'Z', 'P', 'C', 'P'};
}  // namespace

ProtocolZPCP::ProtocolZPCP(const std::string& host, uint16_t port) : host_(host), port_(port), key_(kKeyLength) {
  fillRandom(key_.data(), kKeyLength);
}

ProtocolZPCP::~ProtocolZPCP() { closeConnection(); }

// Draws four random bytes at a time and copies them lowest byte first until length is reached: for
// 10 bytes it draws three words and drops the last two bytes of the third.
void ProtocolZPCP::fillRandom(uint8_t* buffer, uint8_t length) {
  uint8_t done = 0;
  while (done < length) {
    uint8_t word[4];
    if (RAND_bytes(word, sizeof word) != 1) throw TextError("No random source available.");
    uint32_t value = qel::GetLe32(word);
    for (int i = 0; i < 4 && done < length; ++i, ++done) buffer[done] = uint8_t(value >> (8 * i));
  }
}

// Does nothing without a socket, as after getSocket() has handed it out, so repeated calls do no
// harm.
void ProtocolZPCP::closeConnection() {
  if (socket_) {
    socket_->close();
    socket_.reset();
  }
}

std::unique_ptr<ASocket> ProtocolZPCP::getSocket(uint32_t requestedType) {
  uint8_t requestKey[kKeyLength];
  fillRandom(requestKey, kKeyLength);
  closeConnection();
  socket_ = std::make_unique<ASocket>(host_, port_, quiet_);
  sendSessionRequest(requestedType, requestKey, kKeyLength);
  return receiveSessionSetup();
}

void ProtocolZPCP::sendSessionRequest(uint32_t requestedType, const uint8_t* key, uint8_t keyLength) {
  // The key starts at offset 21 of a 53-byte request, so more than 32 bytes would be copied past
  // its end.
  if (keyLength > kKeyLength) keyLength = kKeyLength;
  // Built whole and sent in one write, field by field as the table lays it out.
  uint8_t request[kSessionRequestLength] = {};
  std::memcpy(request, kMagic.data(), kMagic.size());
  qel::PutBe32(request + 4, kSessionRequestLength);
  qel::PutBe16(request + 8, kSessionRequestType);
  qel::PutBe16(request + 10, 0);
  request[12] = uint8_t(requestedType);
  request[13] = requestByteA_;
  request[14] = requestByteB_;
  request[15] = 0;
  qel::PutBe32(request + 16, connectionTypes_);
  request[20] = kKeyLength;
  if (key != nullptr) std::memcpy(request + 21, key, keyLength);  // the rest stays zero
  socket_->write(request, sizeof request);
}

ProtocolZPCP::SessionSetup ProtocolZPCP::readSessionSetup(AInputStream& in) {
  // A failed read leaves the fields zero, so it shows as a bad signature or type.
  uint8_t magic[4] = {};
  in.readFully(magic, 0, sizeof magic);
  if (std::memcmp(magic, kMagic.data(), kMagic.size()) != 0) throw TextError("Protocol error, bad packet signature.");
  uint32_t total = 0;
  int16_t type = 0;
  in.readInt(total);
  in.readShort(type);
  // The type was read as a signed value, in which 0x8100 is negative; without the cast it would
  // never equal the constant.
  if (uint16_t(type) != kSessionSetupType) throw TextError("Protocol error, expecting packet of with type id 0x8100.");
  // Ten bytes are already read, so a total of at least 21 leaves 11 or more and rest[10], the key
  // length, exists. The upper bound limits the allocation.
  if (total < 21 || total > kMaxSetupLength) throw TextError("Protocol error, bad packet length.");
  std::vector<uint8_t> rest(total - 10);
  if (in.readFully(rest.data(), 0, rest.size()) < 0) throw TextError("Protocol error, short packet.");
  // rest[0..3] are not interpreted; offsets below are those of the message less 10.
  SessionSetup setup;
  setup.capabilities = qel::GetBe32(&rest[4]);
  setup.port = qel::GetBe16(&rest[8]);
  const uint8_t keyLength = rest[10];
  // The key must end within the message: a total of 53 leaves 43 bytes in rest, and a 32-byte key
  // fills rest[11] to rest[42] exactly.
  if (size_t(21) + keyLength > total) throw TextError("Protocol error, bad key length.");
  setup.key.assign(rest.begin() + 11, rest.begin() + 11 + keyLength);
  return setup;
}

std::unique_ptr<ASocket> ProtocolZPCP::receiveSessionSetup() {
  SessionSetup setup = readSessionSetup(*socket_);
  const uint32_t capabilities = setup.capabilities;
  const uint16_t port = setup.port;
  if (!setup.key.empty()) key_ = std::move(setup.key);

  if (capabilities == 0) return nullptr;
  // TLS is preferred whenever the controller offers it.
  if (capabilities & kTypeTls) {
    // connectionTypes_ changes here from the types offered to the one chosen: capabilities of 5
    // leave 4, which the TLS step below tests for equality.
    connectionTypes_ = kTypeTls;
  } else if (capabilities & kTypePlain) {
    connectionTypes_ = kTypePlain;
  } else {
    SORPEN_TRACE(0, "%s Unsupported connection type requested. capabilities=%i\n", "ProtocolZPCP::receiveSessionSetup",
                 int(capabilities));
    return nullptr;
  }
  // A port of 0 keeps the set-up connection for the session.
  if (port != 0) {
    // The set-up connection is not used again.
    closeConnection();
    socket_ = std::make_unique<ASocket>(host_, port, false);
  }
  if (connectionTypes_ == kTypeTls) {
    // Without verification, so the certificate's verdict can be reported
    // first; any handshake failure raises "SSL Connection error".
    if (socket_->startTLS(false) != 1) throw TextError("SSL Connection error");
    socket_->setUseTLS(true);
    if (socket_->getPeerVerifyResult() != X509_V_OK) {
      std::printf("Security Alert: Certificate is invalid - %s\n", socket_->getPeerVerifyErrorText().c_str());
      std::fflush(stdout);
      if (stopOnCertError_) {
        closeConnection();
        throw TextError("SSL Connection error");
      }
    }
  }
  // Moving it out leaves socket_ null, so the destructor does not close the connection the caller
  // now owns.
  return std::move(socket_);
}

}  // namespace sorpen
