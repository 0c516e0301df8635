// The three worker threads of a ZVMP session: the writer of the send queue,
// the reader of the controller's packets and the heartbeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <sys/uio.h>

#include "foundation/athread.h"
#include "foundation/monitor.h"
#include "foundation/streams.h"
#include "packets/zvmp_packet.h"
#include "session/response_pool.h"

namespace sorpen {

class ZVMPSession;

// Writes queued packets and response chunks in order; the queue owns each
// packet until it is written, and gives each chunk back to its pool once
// written. Each wake-up takes everything queued and writes it at once. Only
// one writer at a time: this thread, or a caller writing a chunk itself. Asked
// to stop, it still writes what is queued, then ends.
//
// Packets in the queue hold at most about kMaxQueuedBytes: a producer waits
// while it is fuller. Response chunks are bounded by their pool. So a
// controller that asks for a whole medium and reads slowly (or not at all)
// cannot make the client hold the medium in memory. Once a stop was asked
// nobody waits; a packet that would overfill the queue is dropped.
class SendThread : public AThread {
 public:
  static constexpr size_t kMaxQueuedBytes = size_t(4) << 20;

  explicit SendThread(ZVMPSession* session) : session_(session) {}
  ~SendThread() override;
  int start() override;
  void run() override;
  void stopThread();
  // Queues a packet; null is ignored. Waits while the queue is full.
  void send(std::unique_ptr<ZVMPPacket> packet);
  // Queues a filled response chunk; null is ignored. With writeHere, and
  // nothing queued or being written, the caller writes it at once instead:
  // a lone response then leaves without waking this thread.
  void send(ResponseChunk* chunk, bool writeHere = false);
  // Nothing queued and nothing being written: the connection waits for data.
  bool isIdle();
  // Waits at most ms for the thread to write out its queue and end.
  bool waitDrained(uint32_t ms);

 private:
  struct Queued {
    std::unique_ptr<ZVMPPacket> packet;
    ResponseChunk* chunk;
    size_t bytes;
  };
  // Writes one batch taken from the queue; false when a packet could not be
  // built (the rest is dropped).
  bool writeBatch();
  // Returns a written (sent) or dropped chunk to its pool.
  static void giveBack(Queued& item, bool sent);
  // The chunk's bytes as written, in order: from its memory, and the spans
  // its pipes hold.
  static void piecesOf(ResponseChunk& chunk, std::vector<OutPiece>& pieces);

  std::vector<Queued> queue_;
  std::vector<Queued> batch_;
  std::vector<uint8_t> packetBytes_;
  std::vector<OutPiece> pieces_;
  size_t queuedBytes_ = 0;
  ZVMPSession* session_;
  Monitor monitor_;
  bool running_ = false;
  bool writing_ = false;
};

// Reads packets and hands them to the session's request processor.
class ReceiveThread : public AThread {
 public:
  explicit ReceiveThread(ZVMPSession* session) : session_(session) {}
  ~ReceiveThread() override { join(); }
  void run() override;
  void stopThread() { stop(); }

 private:
  ZVMPSession* session_;
};

// Queues a heartbeat about 13 seconds after the start, then every 10 seconds.
class HeartBeatThread : public AThread {
 public:
  static constexpr uint32_t kFirstDelayMs = 3000;
  static constexpr uint32_t kPeriodMs = 10000;

  explicit HeartBeatThread(ZVMPSession* session) : session_(session) {}
  ~HeartBeatThread() override { join(); }
  void run() override;
  void stopThread();

 private:
  // Sleeps ms in short steps; false when a stop was asked meanwhile.
  bool pause(uint32_t ms);

  ZVMPSession* session_;
  Monitor monitor_;
};

}  // namespace sorpen
