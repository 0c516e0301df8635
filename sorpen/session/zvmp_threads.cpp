#include "session/zvmp_threads.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "foundation/error.h"
#include "foundation/sleep.h"
#include "processor/request_processor.h"
#include "session/packet_receiver.h"
#include "session/zvmp_session.h"

namespace sorpen {

namespace {

// A stop is noticed within one step of a pause.
constexpr uint32_t kPauseStepMs = 50;

}  // namespace

SendThread::~SendThread() { join(); }

void SendThread::send(std::unique_ptr<ZVMPPacket> packet) {
  if (!packet) return;
  const size_t bytes = packet->getLength();
  MonitorLock lock = monitor_.lock();
  while (queuedBytes_ > kMaxQueuedBytes && running_ && !isStopRequested()) monitor_.wait(lock);
  if (queuedBytes_ > kMaxQueuedBytes && isStopRequested()) return;
  // Only this thread waits for an empty queue to fill; it is woken after
  // the lock is released, so it does not wake into a held lock.
  const bool wake = queue_.empty() && !writing_;
  queue_.push_back({std::move(packet), nullptr, bytes});
  queuedBytes_ += bytes;
  lock.unlock();
  if (wake) monitor_.notifyAll();
}

void SendThread::send(ResponseChunk* chunk, bool writeHere) {
  if (chunk == nullptr) return;
  MonitorLock lock = monitor_.lock();
  if (writeHere && queue_.empty() && !writing_ && running_ && !isStopRequested()) {
    writing_ = true;
    lock.unlock();
    std::vector<OutPiece> pieces;
    piecesOf(*chunk, pieces);
    bool sent = false;
    try {
      AOutputStream& out = session_->getOutputStream();
      if (chunk->awaited())
        out.writePiecesAwaited(pieces.data(), pieces.size());
      else
        out.writePieces(pieces.data(), pieces.size());
      sent = session_->isConnected();
    } catch (const TextError&) {
      // No connection any more: the session is stopping.
    }
    chunk->pool()->give(chunk, sent);
    MonitorLock again = monitor_.lock();
    writing_ = false;
    // This thread goes on with whatever was queued meanwhile, or with a stop;
    // otherwise it is left asleep.
    const bool wake = !queue_.empty() || isStopRequested();
    again.unlock();
    if (wake) monitor_.notifyAll();
    return;
  }
  const bool wake = queue_.empty() && !writing_;
  queue_.push_back({nullptr, chunk, 0});
  lock.unlock();
  if (wake) monitor_.notifyAll();
}

void SendThread::stopThread() {
  MonitorLock lock = monitor_.lock();
  stop();
  monitor_.notifyAll();
}

bool SendThread::isIdle() {
  MonitorLock lock = monitor_.lock();
  return queue_.empty() && !writing_;
}

bool SendThread::waitDrained(uint32_t ms) {
  MonitorLock lock = monitor_.lock();
  while (running_)
    if (!monitor_.waitFor(lock, ms)) return false;
  return true;
}

int SendThread::start() {
  {
    MonitorLock lock = monitor_.lock();
    running_ = true;
  }
  const int result = AThread::start();
  if (result != 0) {
    MonitorLock lock = monitor_.lock();
    running_ = false;
  }
  return result;
}

void SendThread::piecesOf(ResponseChunk& chunk, std::vector<OutPiece>& pieces) {
  size_t at = 0;
  for (const ResponseChunk::Span& span : chunk.pipedSpans()) {
    if (span.offset > at) pieces.push_back({chunk.bytes() + at, span.offset - at, -1});
    pieces.push_back({nullptr, span.length, span.pipeFd});
    at = span.offset + span.length;
  }
  if (chunk.length() > at) pieces.push_back({chunk.bytes() + at, chunk.length() - at, -1});
}

void SendThread::giveBack(Queued& item, bool sent) {
  if (item.chunk != nullptr) item.chunk->pool()->give(std::exchange(item.chunk, nullptr), sent);
}

bool SendThread::writeBatch() {
  // Packets are built first, into one buffer, so the pointers into it stay valid.
  packetBytes_.clear();
  size_t usable = batch_.size();
  std::string failure;
  for (size_t i = 0; i < batch_.size(); ++i) {
    if (!batch_[i].packet) continue;
    try {
      const std::vector<uint8_t> header = batch_[i].packet->getHeader();
      if (header.size() != ZVMPPacket::kHeaderLength) {
        batch_[i].bytes = 0;
        continue;
      }
      const std::vector<uint8_t> payload = batch_[i].packet->getPayload();
      packetBytes_.insert(packetBytes_.end(), header.begin(), header.end());
      packetBytes_.insert(packetBytes_.end(), payload.begin(), payload.end());
      batch_[i].bytes = header.size() + payload.size();
    } catch (const TextError& e) {
      failure = e.what();
      usable = i;
      break;
    }
  }
  // Written in groups of about one chunk, each chunk going back to its pool
  // once its group is out, so the reader of the medium can go on meanwhile.
  constexpr size_t kGroupBytes = ResponsePool::kMostDataBytes;
  size_t offset = 0;
  size_t first = 0;
  size_t grouped = 0;
  pieces_.clear();
  for (size_t i = 0; i < usable; ++i) {
    const Queued& item = batch_[i];
    if (item.chunk != nullptr) {
      piecesOf(*item.chunk, pieces_);
      grouped += item.chunk->length();
    } else if (item.bytes > 0) {
      pieces_.push_back({packetBytes_.data() + offset, item.bytes, -1});
      offset += item.bytes;
      grouped += item.bytes;
    }
    if (grouped < kGroupBytes && i + 1 < usable) continue;
    bool sent = false;
    try {
      if (!pieces_.empty()) session_->getOutputStream().writePieces(pieces_.data(), pieces_.size());
      sent = session_->isConnected();
    } catch (const TextError& e) {
      if (failure.empty()) failure = e.what();
    }
    for (; first <= i; ++first) giveBack(batch_[first], sent);
    pieces_.clear();
    grouped = 0;
  }
  for (; first < batch_.size(); ++first) giveBack(batch_[first], false);
  batch_.clear();
  if (failure.empty()) return true;
  // A message that cannot be built (an over-long user name) ends the session.
  printf("Error: %s\n", failure.c_str());
  fflush(stdout);
  return false;
}

void SendThread::run() {
  for (;;) {
    MonitorLock lock = monitor_.lock();
    // A chunk a caller is writing itself is finished first, even on a stop.
    while (writing_ || (queue_.empty() && !isStopRequested())) monitor_.wait(lock);
    if (queue_.empty()) break;
    batch_.swap(queue_);
    queuedBytes_ = 0;
    writing_ = true;
    monitor_.notifyAll();
    lock.unlock();
    const bool built = writeBatch();
    {
      MonitorLock again = monitor_.lock();
      writing_ = false;
    }
    if (!built) session_->stopSession();
  }
  MonitorLock lock = monitor_.lock();
  running_ = false;
  monitor_.notifyAll();
}

void ReceiveThread::run() {
  PacketReceiver receiver;
  while (!isStopRequested()) {
    try {
      errno = 0;
      std::unique_ptr<ZVMPPacket> packet = receiver.receive(session_->getInputStream());
      // A type this client does not know was read whole and is skipped, so the
      // session goes on listening.
      if (packet) session_->getRequestProcessor().process(*packet);
    } catch (const TextError& e) {
      if (isStopRequested()) break;
      if (!session_->isQuiet()) printf("Error: %s\n", e.what());
      fflush(stdout);
      stop();
      session_->stopSession();
    } catch (...) {
      // A length outside the limit raises the length: no system error there.
      int error = errno;
      try {
        throw;
      } catch (int32_t) {
        error = 0;
      } catch (...) {
      }
      if (isStopRequested()) break;
      if (!session_->isQuiet()) {
        printf("Receive Thread Error");
        if (error != 0)
          printf(" %i\n", error);
        else
          printf("\n");
      }
      fflush(stdout);
      stop();
      session_->stopSession();
    }
  }
}

void HeartBeatThread::stopThread() {
  MonitorLock lock = monitor_.lock();
  stop();
  monitor_.notifyAll();
}

bool HeartBeatThread::pause(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms; slept += kPauseStepMs) {
    if (isStopRequested()) return false;
    SleepMs(kPauseStepMs);
  }
  return !isStopRequested();
}

void HeartBeatThread::run() {
  pause(kFirstDelayMs);
  while (!isStopRequested()) {
    pause(kPeriodMs);
    session_->sendHeartbeat();
  }
}

}  // namespace sorpen
