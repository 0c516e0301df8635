#include "session/response_pool.h"

namespace sorpen {

ResponsePool::ResponsePool() {
  for (ResponseChunk& chunk : chunks_) chunk.pool_ = this;
}

ResponseChunk* ResponsePool::take() {
  MonitorLock lock = monitor_.lock();
  for (;;) {
    if (stopped_) return nullptr;
    for (ResponseChunk& chunk : chunks_) {
      if (chunk.inUse_) continue;
      chunk.inUse_ = true;
      chunk.length_ = 0;
      // Allocated on first use and kept until release().
      if (!chunk.storage_) chunk.storage_ = std::make_unique_for_overwrite<uint8_t[]>(kChunkBytes);
      return &chunk;
    }
    monitor_.wait(lock);
  }
}

void ResponsePool::give(ResponseChunk* chunk) {
  if (chunk == nullptr) return;
  MonitorLock lock = monitor_.lock();
  chunk->inUse_ = false;
  monitor_.notifyAll();
}

void ResponsePool::stop() {
  MonitorLock lock = monitor_.lock();
  stopped_ = true;
  monitor_.notifyAll();
}

void ResponsePool::restart() {
  MonitorLock lock = monitor_.lock();
  stopped_ = false;
}

void ResponsePool::release() {
  MonitorLock lock = monitor_.lock();
  for (ResponseChunk& chunk : chunks_)
    if (!chunk.inUse_) chunk.storage_.reset();
}

}  // namespace sorpen
