// The ZVMP session with the controller's virtual-media service: the
// connection made by the ZPCP set-up, the session key, the devices, the
// request processor and the send, receive and heartbeat threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/device_manager.h"
#include "foundation/asocket.h"
#include "processor/request_processor.h"
#include "session/zvmp_threads.h"

namespace sorpen {

class VMSessionListener {
 public:
  virtual ~VMSessionListener() = default;
  virtual void loginStatus(int32_t status) = 0;
  virtual void mapDrives() {}
};

class ZVMPSession {
 public:
  // How long a stop waits for queued packets to be written.
  static constexpr uint32_t kDrainTimeoutMs = 2000;

  explicit ZVMPSession(SysIo& io = realSysIo());
  ZVMPSession(const ZVMPSession&) = delete;
  ZVMPSession& operator=(const ZVMPSession&) = delete;
  virtual ~ZVMPSession();

  // ZPCP set-up, key copy, then the threads; set-up errors pass on as texts.
  void connect(const std::string& host, uint16_t port);
  // With -S a controller certificate that fails verification fails connect.
  void setStopOnCertError(bool stop) { stopOnCertError_ = stop; }

  void sendLoginUser(const std::string& userName, const std::string& password);
  void sendLogin(const std::string& userName);
  void sendGetVDiskInfo();
  // Opens the medium and maps it: VDiskRequest2 for floppies, disks and
  // their images, VDiskRequest for CD/DVD drives and ISO images.
  void sendMapRequest2(LocalDevice* local, RemoteDevice* remote);
  void sendMapRequest(LocalDevice* local, RemoteDevice* remote);
  // Hands a chunk of ReadResponses (from the request processor's read
  // buffer) to the send thread, which gives it back once written. With
  // writeHere the caller writes it itself when the send thread has nothing
  // to do (see SendThread::send).
  void sendResponseChunk(ResponseChunk* chunk, bool writeHere = false);
  // True when the connection is plain and the controller's taking of the
  // bytes can be seen (ASocket::peerOnThisHost), so response chunks may be
  // written from their pipes.
  bool sendsFromPipes() const {
    return connection_ && !connection_->usesTLS() && connection_->peerOnThisHost();
  }
  // The connection's write time-out from now on (0: none).
  int64_t writeDeadline() const { return connection_ ? connection_->writeDeadline() : 0; }
  // Waits until the controller has taken what was written; false when
  // that cannot be seen by the deadline (ASocket::waitDelivered).
  bool waitDelivered(int64_t deadline) { return connection_ && connection_->waitDelivered(deadline); }
  // True while the send thread has nothing to write.
  bool isSendIdle() { return sendThread_.isIdle(); }
  void sendHeartbeat();
  // Hands the packet to the send thread, which owns it from then on.
  void sendRequest(std::unique_ptr<ZVMPPacket> packet);

  // Stops the threads (never waiting for the calling one), closes the
  // connection and the local media. Later and concurrent calls do nothing.
  void stopSession();

  void notifyLoginStatus(int32_t status);
  void addListener(VMSessionListener* listener);
  void removeListener(VMSessionListener* listener);

  // Raises "ZVMPSession input stream not set." before a connection exists.
  AInputStream& getInputStream();
  AOutputStream& getOutputStream();
  DeviceManager& getDeviceManager() { return deviceManager_; }
  RequestProcessor& getRequestProcessor() { return requestProcessor_; }
  bool isQuiet() const { return quiet_; }
  bool isEnded() const { return ended_.load(); }
  // True from the start of a stop on: long work for the controller ends early.
  bool isStopping() const { return stopping_.load() || ended_.load(); }
  // False once the connection failed or the controller closed it.
  bool isConnected() const { return connection_ && connection_->getState() == ASocket::STATE_CONNECTED; }

  int32_t getMapRequestsSent() const { return mapRequestsSent_.load(); }
  // Counts one release; the count before it.
  int32_t releaseMapRequest() { return mapRequestsSent_.fetch_sub(1); }

 private:
  void stopThreads();
  void printMapping(LocalDevice* local, RemoteDevice* remote);

  std::atomic<bool> ended_{false};
  bool quiet_ = false;
  std::atomic<bool> destroying_{false};
  std::atomic<int32_t> mapRequestsSent_{0};
  std::vector<uint8_t> sessionKey_;
  DeviceManager deviceManager_;
  std::unique_ptr<ASocket> connection_;
  SendThread sendThread_;
  ReceiveThread receiveThread_;
  RequestProcessor requestProcessor_;
  std::vector<VMSessionListener*> listeners_;
  HeartBeatThread heartBeatThread_;
  std::atomic<bool> stopping_{false};
  bool stopOnCertError_ = false;
};

}  // namespace sorpen
