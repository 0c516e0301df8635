/*
 * Holds a session with the controller from connection to stop. connect() runs the set-up exchange,
 * keeps the resulting socket and key, and starts the receive, send and heartbeat threads; the send
 * methods build packets and hand them to the send thread. stopSession() ends the threads, then
 * closes the connection and the local media, after which connect() can start over. The flags
 * ended_, stopping_ and destroying_ decide which of these calls still act.
 */
#include "session/zvmp_session.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "devices/device_types.h"
#include "foundation/error.h"
#include "packets/client_messages.h"
#include "session/protocol_zpcp.h"

namespace sorpen {

namespace {

constexpr uint32_t kRequestedConnectionType = 2;
constexpr uint32_t kAcceptedConnectionTypes = ProtocolZPCP::kTypePlain | ProtocolZPCP::kTypeTls;

// Limits a 64-bit value to the range of a packet field instead of cutting off its high bits: as
// uint16_t, 70000 becomes 65535 (a cast would give 4464) and -1 becomes 0.
template <class T>
T clampTo(int64_t value) {
  return T(std::clamp<int64_t>(value, 0, int64_t(std::numeric_limits<T>::max())));
}

}  // namespace

ZVMPSession::ZVMPSession(SysIo& io)
    : deviceManager_(this, io),
      sendThread_(this),
      receiveThread_(this),
      requestProcessor_(this),
      heartBeatThread_(this) {}

ZVMPSession::~ZVMPSession() {
  stopSession();
  // Set only after stopSession(), which returns at once when it is set. From here on the send
  // methods drop what they are given.
  destroying_ = true;
  // A thread that stopped the session itself is still to be waited for.
  receiveThread_.join();
  sendThread_.join();
  heartBeatThread_.join();
}

void ZVMPSession::stopThreads() {
  heartBeatThread_.stopThread();
  receiveThread_.stopThread();
  // A read waiting for a free chunk ends.
  requestProcessor_.responsePool().stop();
  sendThread_.stopThread();
  // Queued packets (a release's acknowledgement, the last status) go out first.
  if (!sendThread_.isCurrentThread()) sendThread_.waitDrained(kDrainTimeoutMs);
  // Comes after the drain, or queued packets could no longer leave, and before the joins, because
  // a receive thread may be blocked in a read that has no time limit. The socket object itself is
  // kept, as the threads may use it until they are joined.
  if (connection_) connection_->shutdownBoth();
  receiveThread_.join();
  sendThread_.join();
  heartBeatThread_.join();
}

void ZVMPSession::connect(const std::string& host, uint16_t port) {
  if (destroying_) return;
  // No thread may still be using connection_ when it is replaced below.
  stopThreads();
  if (!quiet_) {
    printf("  Connecting to %s\n", host.c_str());
    fflush(stdout);
  }
  ProtocolZPCP zpcp(host, port);
  zpcp.setSocketQuiet(true);
  zpcp.setConnectionTypes(kAcceptedConnectionTypes);
  zpcp.setStopOnCertError(stopOnCertError_);
  std::unique_ptr<ASocket> socket = zpcp.getSocket(kRequestedConnectionType);
  if (!socket) throw TextError("Connection failed.");
  // The controller may stay silent for as long as the host leaves the media
  // alone: reads wait without limit, writes keep their deadline.
  socket->setTimeouts(0, ASocket::kDefaultIoTimeoutMs);
  if (connection_) connection_->close();
  connection_ = std::move(socket);
  sessionKey_.assign(zpcp.getKey(), zpcp.getKey() + zpcp.getKeyLength());
  ended_ = false;
  // stopThreads() left the pool refusing takers; it must accept them again before the threads
  // start, or reads would get no chunk.
  requestProcessor_.responsePool().restart();

  AThread* threads[] = {&receiveThread_, &sendThread_, &heartBeatThread_};
  for (AThread* thread : threads) {
    if (thread->start() != 0) {
      // Ends the threads that did start, so a failed connect() does not leave some of them
      // running.
      stopThreads();
      throw TextError("Unable to start the session threads.");
    }
  }
}

// Takes ownership of the packet; once destruction has begun it is freed unsent.
void ZVMPSession::sendRequest(std::unique_ptr<ZVMPPacket> packet) {
  if (destroying_) return;
  sendThread_.send(std::move(packet));
}

void ZVMPSession::sendLoginUser(const std::string& userName, const std::string& password) {
  if (destroying_) return;
  auto login = std::make_unique<LoginMessage>();
  login->setCredentials(userName, reinterpret_cast<const uint8_t*>(password.data()), password.size());
  sendRequest(std::move(login));
}

// Logs in with the session key in place of a password, so connect() must have filled sessionKey_
// first.
void ZVMPSession::sendLogin(const std::string& userName) {
  if (destroying_) return;
  auto login = std::make_unique<LoginMessage>();
  login->setCredentials(userName, sessionKey_.data(), sessionKey_.size());
  sendRequest(std::move(login));
}

void ZVMPSession::sendGetVDiskInfo() { sendRequest(std::make_unique<GetVDiskInfo>()); }

void ZVMPSession::sendHeartbeat() { sendRequest(std::make_unique<Heartbeat>()); }

void ZVMPSession::printMapping(LocalDevice* local, RemoteDevice* remote) {
  if (quiet_) return;
  printf("\nMapping %s to Remote Device[%i] as %s.", local->getDisplayName().c_str(), remote->getId(),
         local->isWritable() ? "Read/Write" : "Read Only");
  fflush(stdout);
}

void ZVMPSession::sendMapRequest2(LocalDevice* local, RemoteDevice* remote) {
  if (destroying_) return;
  local->openDevice();
  local->setPartitionFlag(remote->getType() == REMOTE_FLOPPY);
  auto request = std::make_unique<VDiskRequest2>(uint16_t(remote->getId()));
  request->setBlockSize(uint32_t(local->getBlockSize()));
  request->setCapacity(clampTo<uint32_t>(local->getCapacity()));
  request->setGeometry(clampTo<uint16_t>(local->getCylinders()), clampTo<uint8_t>(local->getHeads()),
                       clampTo<uint8_t>(local->getSectors()));
  request->setReadOnly(!local->isWritable());
  request->setFlagByte(255);
  printMapping(local, remote);
  // Mapped before the request is handed over, because the controller may start reading as soon as
  // it has the request, and its reads are served from the mapped media. If mapDevice() throws,
  // nothing is sent or counted.
  deviceManager_.mapDevice(local, remote);
  sendRequest(std::move(request));
  ++mapRequestsSent_;
  if (!quiet_) printf(" Success.\n");
  fflush(stdout);
}

void ZVMPSession::sendMapRequest(LocalDevice* local, RemoteDevice* remote) {
  if (destroying_) return;
  auto request = std::make_unique<VDiskRequest>(uint16_t(remote->getId()));
  request->setBlockSize(uint32_t(local->getBlockSize()));
  request->setCapacity(clampTo<uint32_t>(local->getCapacity()));
  request->setReadOnly(!local->isWritable());
  request->setFlagByte(255);
  // Checked before openDevice() and mapDevice(), so a device of the wrong type is neither opened
  // nor mapped here.
  if (local->getType() != TYPE_CD_DVD && local->getType() != TYPE_ISO_IMAGE)
    throw TextError("Programmer error: Incorrect local device for call");
  int32_t tocLength = 0;
  const uint8_t* toc = local->getTOC(tocLength);
  // A null table or a length of 0 sends the request without a table of contents.
  if (toc && tocLength > 0) request->setTableOfContents(std::span<const uint8_t>(toc, size_t(tocLength)));
  local->openDevice();
  printMapping(local, remote);
  deviceManager_.mapDevice(local, remote);
  sendRequest(std::move(request));
  ++mapRequestsSent_;
  if (!quiet_) printf(" Success.\n");
  fflush(stdout);
}

void ZVMPSession::sendResponseChunk(ResponseChunk* chunk, bool writeHere) {
  if (chunk == nullptr) return;
  if (destroying_) {
    // The pool has four chunks and take() waits while all are in use, so a chunk that will not be
    // sent must still go back.
    chunk->pool()->give(chunk);
    return;
  }
  sendThread_.send(chunk, writeHere);
}

void ZVMPSession::stopSession() {
  if (destroying_ || ended_) return;
  // Lets one caller through; another thread that calls meanwhile returns at once, without waiting
  // for the stop to finish.
  if (stopping_.exchange(true)) return;
  try {
    stopThreads();
    if (connection_) connection_->close();
    // The media and the read buffer follow the threads, so that no request is being served from
    // them when they are closed and freed.
    for (size_t i = 0; i < deviceManager_.getLocalDeviceCount(); ++i) {
      LocalDevice* local = deviceManager_.getLocalDeviceAt(i);
      if (local->getHandle() != 0) local->closeDevice();
    }
    requestProcessor_.freeBuffer();
    ended_ = true;
  } catch (const TextError&) {
    // The session stays not ended; a later stop may try again.
  }
  stopping_ = false;
}

// Calls the listeners on the caller's thread in the order they were added. A listener must not add
// or remove listeners from loginStatus(), as that changes the vector being walked.
void ZVMPSession::notifyLoginStatus(int32_t status) {
  for (VMSessionListener* listener : listeners_) listener->loginStatus(status);
}

// The pointer is kept without ownership, so the listener must be removed before it is destroyed.
// One added twice is called twice.
void ZVMPSession::addListener(VMSessionListener* listener) { listeners_.push_back(listener); }

// Removes every entry of the listener; one that was never added changes nothing.
void ZVMPSession::removeListener(VMSessionListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// The reference holds only until connect() replaces connection_, so it must be fetched again for a
// new connection.
AInputStream& ZVMPSession::getInputStream() {
  if (!connection_) throw TextError("ZVMPSession input stream not set.");
  return *connection_;
}

AOutputStream& ZVMPSession::getOutputStream() {
  if (!connection_) throw TextError("ZVMPSession output stream not set.");
  return *connection_;
}

}  // namespace sorpen
