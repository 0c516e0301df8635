// Serving a ReadRequest: the medium is read straight into response chunks
// laid out as the ReadResponses that carry it, and each chunk goes to the
// send thread as soon as it is read.
#include <algorithm>
#include <climits>
#include <utility>

#include "devices/device_manager.h"
#include "devices/linux_vm_provider.h"
#include "devices/local_device.h"
#include "packets/client_messages.h"
#include "processor/medium_range.h"
#include "processor/request_processor.h"
#include "session/zvmp_session.h"

namespace sorpen {

namespace {

constexpr size_t kFirstChunkBytes = size_t(128) << 10;
// At most this many responses per chunk: one preadv takes them all.
constexpr size_t kMostResponsesPerChunk = IOV_MAX;
constexpr size_t kPrefix = ReadResponse::kPrefixLength;

// Gives a chunk back unless it was handed on.
class ChunkHold {
 public:
  ChunkHold(ResponsePool& pool, ResponseChunk* chunk) : pool_(pool), chunk_(chunk) {}
  ~ChunkHold() { pool_.give(chunk_); }
  ChunkHold(const ChunkHold&) = delete;
  ChunkHold& operator=(const ChunkHold&) = delete;
  ResponseChunk* get() const { return chunk_; }
  ResponseChunk* handOn() { return std::exchange(chunk_, nullptr); }

 private:
  ResponsePool& pool_;
  ResponseChunk* chunk_;
};

}  // namespace

void RequestProcessor::planChunk(ResponseChunk& chunk, int64_t blocksLeft, int64_t mostBlocks, size_t blockSize,
                                 size_t room) {
  places_.clear();
  size_t at = 0;
  int64_t planned = 0;
  while (planned < blocksLeft && places_.size() < kMostResponsesPerChunk) {
    const int64_t count = std::min(mostBlocks, blocksLeft - planned);
    const size_t length = size_t(count) * blockSize;
    if (at + kPrefix + length > room && !places_.empty()) break;
    places_.push_back({chunk.bytes() + at + kPrefix, length});
    at += kPrefix + length;
    planned += count;
  }
}

void RequestProcessor::serveRead(int32_t diskId, LocalDevice& local, uint32_t startBlock, uint32_t blockCount,
                                 uint32_t maxBlocks) {
  LinuxVMProvider& provider = *session_->getDeviceManager().getProvider();
  const int32_t blockSize = local.getBlockSize();
  if (blockCount == 0) {
    sendClientStatus(diskId, ClientStatusMessage::STATUS_SUCCESS);
    return;
  }
  // A read outside the medium, or one that allows no block per answer,
  // fails without touching the medium.
  if (blockSize <= 0 || size_t(blockSize) > ResponsePool::kMostDataBytes || maxBlocks == 0 ||
      !inMedium(local, startBlock, blockCount)) {
    sendClientStatus(diskId, ClientStatusMessage::STATUS_READ_FAILED);
    return;
  }
  const size_t bytesPerBlock = size_t(blockSize);
  const uint16_t responseDisk = uint16_t(local.getPeer()->getId());
  // A response carries at most what one chunk holds, even when the
  // controller allows more.
  const int64_t mostBlocks =
      std::min<int64_t>(maxBlocks, int64_t(ResponsePool::kMostDataBytes / bytesPerBlock));
  int64_t blockOffset = int64_t(startBlock) + local.getStartOffset();
  int64_t blocksLeft = blockCount;
  // On an idle connection the first chunk is small, so its responses leave
  // at once; behind queued data large chunks cost fewer calls.
  size_t room = session_->isSendIdle() ? kFirstChunkBytes : ResponsePool::kChunkBytes;
  while (blocksLeft > 0) {
    // A stop, or a lost connection, does not wait for the rest of a read
    // that may span the medium.
    if (session_->isStopping() || !session_->isConnected()) return;
    ChunkHold hold(pool_, pool_.take());
    ResponseChunk* chunk = hold.get();
    if (chunk == nullptr) return;
    planChunk(*chunk, blocksLeft, mostBlocks, bytesPerBlock,
              std::min(room, ResponsePool::kChunkBytes - ClientStatusMessage::kLength));
    room = std::min(room * 2, ResponsePool::kChunkBytes);
    if (local.getHandle() <= 0) local.setHandle(provider.openDrive(local.getPath(), local.isWritable(), false));
    const ssize_t got = provider.readDriveInto(local, local.getHandle(), blockOffset, places_.data(), int(places_.size()));
    // Only whole blocks are sent; a read that yields none has failed.
    const int64_t whole = got > 0 ? int64_t(got) / blockSize : 0;
    if (whole <= 0) {
      sendClientStatus(diskId, ClientStatusMessage::STATUS_READ_FAILED);
      return;
    }
    // The prefixes follow what was read: a short read ends the chunk with a
    // shorter response, and the next chunk goes on from there.
    size_t length = 0;
    int64_t done = 0;
    for (const iovec& place : places_) {
      if (done == whole) break;
      const int64_t count = std::min(int64_t(place.iov_len / bytesPerBlock), whole - done);
      uint8_t* data = static_cast<uint8_t*>(place.iov_base);
      ReadResponse::putPrefix(data - kPrefix, responseDisk, uint32_t(blockOffset + done), uint32_t(count),
                              size_t(count) * bytesPerBlock);
      length = size_t(data - chunk->bytes()) + size_t(count) * bytesPerBlock;
      done += count;
    }
    blockOffset += whole;
    blocksLeft -= whole;
    // The status follows the last response in the same write.
    if (blocksLeft == 0) {
      ClientStatusMessage::put(chunk->bytes() + length, uint16_t(diskId), ClientStatusMessage::STATUS_SUCCESS);
      length += ClientStatusMessage::kLength;
    }
    chunk->setLength(length);
    session_->sendResponseChunk(hold.handOn(), blocksLeft == 0);
  }
}

}  // namespace sorpen
