// Serving a ReadRequest: the medium is read straight into response chunks
// laid out as the ReadResponses that carry it, and each chunk goes to the
// send thread as soon as it is read (under TLS the reading thread writes it
// itself unless the send thread is busy; the first chunk for an idle
// connection is marked as awaited, so its first bytes leave at once). A
// response larger than a chunk's room is announced whole and its blocks
// follow over several chunks, so its first bytes leave while the rest is
// still being read. On a plain connection to a controller whose reading can
// be seen (on this host, in this network namespace) a chunk's prefixes and
// blocks go into the chunk's pipes instead, the blocks as the medium's own
// pages, and from there to the socket without a copy; whatever comes short
// there is read into memory again as if no pipe had been tried, so the bytes
// on the wire are the same either way. A write over blocks still on their
// way waits for them (processWrite).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// Under TLS the thread that reads a chunk encrypts it while it is in its
// cache: chunks of at most this many bytes, each written at once by that
// thread unless the send thread is busy.
constexpr size_t kMostEncryptedChunkBytes = size_t(256) << 10;
// A chunk of at most this many bytes is read into memory even where it could
// go through a pipe: for so few bytes the calls per response that a pipe
// takes cost more than the copies they save.
constexpr size_t kCopiedChunkBytes = size_t(64) << 10;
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

void RequestProcessor::planChunk(ResponseChunk& chunk, int64_t blocksLeft, int64_t openBlocks, int64_t mostBlocks,
                                 size_t blockSize, size_t room) {
  places_.clear();
  responseBlocks_.clear();
  size_t at = 0;
  int64_t planned = 0;
  // The rest of a response whose prefix went out with an earlier chunk.
  if (openBlocks > 0) {
    const int64_t count = std::min<int64_t>({openBlocks, blocksLeft, int64_t(std::max(room, blockSize) / blockSize)});
    places_.push_back({chunk.bytes(), size_t(count) * blockSize});
    responseBlocks_.push_back(0);
    if (count < openBlocks) return;
    at = size_t(count) * blockSize;
    planned = count;
  }
  while (planned < blocksLeft && places_.size() < kMostResponsesPerChunk) {
    const int64_t count = std::min(mostBlocks, blocksLeft - planned);
    size_t length = size_t(count) * blockSize;
    if (at + kPrefix + length > room) {
      // A response too large for a chunk of this room on its own starts
      // here and goes on in the next chunks, so that its first bytes leave
      // while the rest is read; a smaller one waits for the next chunk.
      const size_t fits = at + kPrefix + blockSize <= room ? (room - at - kPrefix) / blockSize : 0;
      if (kPrefix + length > room && fits > 0) {
        length = fits * blockSize;
      } else if (!places_.empty()) {
        break;
      }
    }
    places_.push_back({chunk.bytes() + at + kPrefix, length});
    responseBlocks_.push_back(count);
    at += kPrefix + length;
    planned += count;
    if (length < size_t(count) * blockSize) break;
  }
}

ssize_t RequestProcessor::pipeChunk(ResponseChunk& chunk, LocalDevice& local, LinuxVMProvider& provider,
                                    int64_t blockOffset, uint16_t disk, size_t blockSize) {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t pipes = chunk.openPipes();
  // The prefixes, as planned, all into the prefix pipe in one go (any
  // shortfall below sends the chunk through memory instead).
  prefixPlaces_.clear();
  int64_t block = blockOffset;
  for (size_t i = 0; i < places_.size(); ++i) {
    uint8_t* data = static_cast<uint8_t*>(places_[i].iov_base);
    if (responseBlocks_[i] != 0) {
      ReadResponse::putPrefix(data - kPrefix, disk, uint32_t(block), uint32_t(responseBlocks_[i]),
                              size_t(responseBlocks_[i]) * blockSize);
      prefixPlaces_.push_back({data - kPrefix, kPrefix});
    }
    block += int64_t(places_[i].iov_len / blockSize);
  }
  if (!prefixPipe_.put(prefixPlaces_.data(), prefixPlaces_.size())) return pipeFailed(chunk, local, -1, EAGAIN);
  size_t pipe = 0;
  size_t pagesLeft = chunk.pipePages(0);
  block = blockOffset;
  int64_t memoryBlock = -1;
  memoryPlaces_.clear();
  for (size_t i = 0; i < places_.size(); ++i) {
    uint8_t* data = static_cast<uint8_t*>(places_[i].iov_base);
    const size_t length = places_[i].iov_len;
    if (memoryBlock >= 0) {
      memoryPlaces_.push_back(places_[i]);
      continue;
    }
    // The prefix first, then as many whole blocks as the pipe's pages hold,
    // the rest in the next pipe. Each prefix and each page moved takes a
    // page (a slot) of the pipe.
    bool prefixed = responseBlocks_[i] == 0;
    size_t moved = 0;
    while (moved < length) {
      if (!prefixed && pagesLeft >= 2) {
        if (!prefixPipe_.moveTo(chunk.pipeIn(pipe), kPrefix)) return pipeFailed(chunk, local, -1, EAGAIN);
        chunk.addPiped(pipe, size_t(data - kPrefix - chunk.bytes()), kPrefix);
        --pagesLeft;
        prefixed = true;
      }
      const uint64_t at = uint64_t(block) * blockSize + moved;
      size_t fits = prefixed && pagesLeft > 0 ? pagesLeft * page - size_t(at % page) : 0;
      fits -= fits % blockSize;
      const size_t part = std::min(length - moved, fits);
      if (part > 0) {
        const ssize_t n = provider.readDriveToPipe(local, local.getHandle(), block + int64_t(moved / blockSize),
                                                   chunk.pipeIn(pipe), part);
        if (n != ssize_t(part)) return pipeFailed(chunk, local, n, errno);
        chunk.addPiped(pipe, size_t(data - chunk.bytes()) + moved, part);
        pagesLeft -= size_t((at + part - 1) / page - at / page + 1);
        moved += part;
      }
      if (moved == length || pipe + 1 >= pipes) break;
      pagesLeft = chunk.pipePages(++pipe);
    }
    if (!prefixed) {
      memoryBlock = block;
      memoryPlaces_.push_back(places_[i]);
    } else if (moved < length) {
      memoryBlock = block + int64_t(moved / blockSize);
      memoryPlaces_.push_back({data + moved, length - moved});
    }
    block += int64_t(length / blockSize);
  }
  if (!memoryPlaces_.empty()) {
    size_t wanted = 0;
    for (const iovec& place : memoryPlaces_) wanted += place.iov_len;
    const ssize_t n = provider.readDriveInto(local, local.getHandle(), memoryBlock, memoryPlaces_.data(),
                                             int(memoryPlaces_.size()));
    if (n != ssize_t(wanted)) return pipeFailed(chunk, local, 0, 0);
  }
  // Prefixes of responses sent from memory.
  prefixPipe_.clear();
  notePiped(local, blockOffset, int64_t(plannedBytes() / blockSize));
  return ssize_t(plannedBytes());
}

void RequestProcessor::notePiped(const LocalDevice& local, int64_t first, int64_t count) {
  // A read goes on where the last one ended, mostly: one range grows.
  constexpr size_t kMostRanges = 64;
  if (!piped_.empty() && piped_.back().medium == &local && first <= piped_.back().end &&
      first + count >= piped_.back().first) {
    piped_.back().first = std::min(piped_.back().first, first);
    piped_.back().end = std::max(piped_.back().end, first + count);
    return;
  }
  piped_.push_back({&local, first, first + count});
  if (piped_.size() <= kMostRanges) return;
  // Too many to keep apart: one range per medium from its first to its last block.
  std::vector<PipedRange> hulls;
  for (const PipedRange& range : piped_) {
    auto hull = std::find_if(hulls.begin(), hulls.end(), [&](const PipedRange& h) { return h.medium == range.medium; });
    if (hull == hulls.end()) {
      hulls.push_back(range);
    } else {
      hull->first = std::min(hull->first, range.first);
      hull->end = std::max(hull->end, range.end);
    }
  }
  piped_.swap(hulls);
}

bool RequestProcessor::overlapsPiped(const LocalDevice& local, int64_t first, int64_t count) const {
  return std::any_of(piped_.begin(), piped_.end(), [&](const PipedRange& range) {
    return range.medium == &local && first < range.end && range.first < first + count;
  });
}

ssize_t RequestProcessor::pipeFailed(ResponseChunk& chunk, LocalDevice& local, ssize_t moved, int error) {
  chunk.dropPipes();
  prefixPipe_.clear();
  if (moved < 0 && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ESPIPE))
    noPipes_.push_back(&local);
  pipeShort_ = moved >= 0 || error == EAGAIN;
  return -1;
}

size_t RequestProcessor::plannedBytes() const {
  size_t bytes = 0;
  for (const iovec& place : places_) bytes += place.iov_len;
  return bytes;
}

bool RequestProcessor::noPipes(const LocalDevice& local) const {
  return std::find(noPipes_.begin(), noPipes_.end(), &local) != noPipes_.end();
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
  // Blocks a response already announced on the wire still owes.
  int64_t openBlocks = 0;
  // Once a read failed inside an announced response, that response is
  // completed with zeros and the request ends with the read failure.
  bool failed = false;
  // On an idle connection the first chunk is small, so its responses leave
  // at once; behind queued data large chunks cost fewer calls.
  // On a plain connection the blocks go from the medium's pages through
  // each chunk's pipe to the socket, unless the medium cannot do that.
  const bool pipes = session_->sendsFromPipes();
  const size_t mostRoom = pipes ? ResponsePool::kChunkBytes : kMostEncryptedChunkBytes;
  bool awaited = session_->isSendIdle();
  size_t room = awaited ? std::min(kFirstChunkBytes, mostRoom) : mostRoom;
  while (blocksLeft > 0) {
    // A stop, or a lost connection, does not wait for the rest of a read
    // that may span the medium.
    if (session_->isStopping() || !session_->isConnected()) return;
    ChunkHold hold(pool_, pool_.take());
    ResponseChunk* chunk = hold.get();
    if (chunk == nullptr) return;
    planChunk(*chunk, failed ? openBlocks : blocksLeft, openBlocks, mostBlocks, bytesPerBlock,
              std::min(room, ResponsePool::kChunkBytes - ClientStatusMessage::kLength));
    room = std::min(room * 2, mostRoom);
    ssize_t got = -1;
    if (!failed) {
      try {
        if (local.getHandle() <= 0) local.setHandle(provider.openDrive(local.getPath(), local.isWritable(), false));
        pipeShort_ = false;
        if (pipes && plannedBytes() > kCopiedChunkBytes && !noPipes(local) && chunk->openPipes() > 0)
          got = pipeChunk(*chunk, local, provider, blockOffset, responseDisk, bytesPerBlock);
        if (got < 0) {
          got = provider.readDriveInto(local, local.getHandle(), blockOffset, places_.data(), int(places_.size()));
          // The medium had it all, the pipe took less: it is not used again.
          if (pipeShort_ && got == ssize_t(plannedBytes())) noPipes_.push_back(&local);
        }
      } catch (...) {
        chunk->dropPipes();
        if (openBlocks == 0) throw;
      }
    }
    // Only whole blocks are sent; a read that yields none has failed.
    int64_t whole = got > 0 ? int64_t(got) / blockSize : 0;
    if (whole <= 0) {
      if (openBlocks == 0) {
        sendClientStatus(diskId, ClientStatusMessage::STATUS_READ_FAILED);
        return;
      }
      failed = true;
      whole = int64_t(places_[0].iov_len / bytesPerBlock);
      std::fill_n(chunk->bytes(), places_[0].iov_len, uint8_t(0));
      places_.resize(1);
    }
    // The prefixes follow what was read: a short read ends the chunk with a
    // shorter response, and the next chunk goes on from there.
    size_t length = 0;
    int64_t done = 0;
    for (size_t i = 0; i < places_.size() && done < whole; ++i) {
      const int64_t count = std::min(int64_t(places_[i].iov_len / bytesPerBlock), whole - done);
      uint8_t* data = static_cast<uint8_t*>(places_[i].iov_base);
      if (responseBlocks_[i] == 0) {
        openBlocks -= count;
      } else {
        // A response read whole into this chunk, or cut short by the read,
        // is announced as read; one read whole up to the chunk's end is
        // announced whole and goes on in the next chunk.
        const bool continues = count == int64_t(places_[i].iov_len / bytesPerBlock) &&
                               count < responseBlocks_[i];
        const int64_t announced = continues ? responseBlocks_[i] : count;
        ReadResponse::putPrefix(data - kPrefix, responseDisk, uint32_t(blockOffset + done), uint32_t(announced),
                                size_t(announced) * bytesPerBlock);
        openBlocks = announced - count;
      }
      length = size_t(data - chunk->bytes()) + size_t(count) * bytesPerBlock;
      done += count;
    }
    blockOffset += whole;
    blocksLeft -= whole;
    if (failed && openBlocks == 0) blocksLeft = 0;
    // The status follows the last response in the same write.
    if (blocksLeft == 0) {
      ClientStatusMessage::put(chunk->bytes() + length, uint16_t(diskId),
                               failed ? ClientStatusMessage::STATUS_READ_FAILED : ClientStatusMessage::STATUS_SUCCESS);
      length += ClientStatusMessage::kLength;
    }
    chunk->setLength(length);
    // The first chunk for an idle connection leaves as soon as it can.
    chunk->setAwaited(std::exchange(awaited, false));
    session_->sendResponseChunk(hold.handOn(), blocksLeft == 0 || !pipes);
  }
}

}  // namespace sorpen
