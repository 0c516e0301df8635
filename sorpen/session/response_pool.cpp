#include "session/response_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/sleep.h"

namespace sorpen {

namespace {

// The pipe should hold a whole chunk; the system may allow less.
constexpr int kPipeBytes[] = {int(ResponsePool::kMostDataBytes * 2), int(ResponsePool::kMostDataBytes)};
// Below this a pipe saves too little to be worth its calls.
constexpr size_t kLeastPipeBytes = size_t(256) << 10;

}  // namespace

ResponseChunk::~ResponseChunk() { closePipes(); }

void ResponseChunk::closePipes() {
  for (Pipe& pipe : pipes_) {
    for (int& fd : pipe.fds) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    pipe.pages = 0;
  }
  pipesOpen_ = 0;
}

size_t ResponseChunk::openPipes() {
  if (pipesOpen_ > 0) return pipesOpen_;
  const long page = sysconf(_SC_PAGESIZE);
  for (Pipe& pipe : pipes_) {
    if (page <= 0 || pipe2(pipe.fds, O_CLOEXEC | O_NONBLOCK) != 0) break;
    for (int bytes : kPipeBytes)
      if (fcntl(pipe.fds[1], F_SETPIPE_SZ, bytes) >= 0) break;
    const int size = fcntl(pipe.fds[1], F_GETPIPE_SZ);
    if (size < 0 || size_t(size) < kLeastPipeBytes) {
      ::close(pipe.fds[0]);
      ::close(pipe.fds[1]);
      pipe.fds[0] = pipe.fds[1] = -1;
      break;
    }
    pipe.pages = size_t(size) / size_t(page);
    ++pipesOpen_;
  }
  return pipesOpen_;
}

void ResponseChunk::addPiped(size_t i, size_t offset, size_t length) {
  const int fd = pipes_[i].fds[0];
  if (!piped_.empty() && piped_.back().pipeFd == fd && piped_.back().offset + piped_.back().length == offset)
    piped_.back().length += length;
  else
    piped_.push_back({offset, length, fd});
}

void ResponseChunk::dropPipes() {
  closePipes();
  piped_.clear();
}

PrefixPipe::~PrefixPipe() { close(); }

bool PrefixPipe::makePipe() {
  if (fds_[0] >= 0) return true;
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  fds_[0] = fds_[1] = -1;
  return false;
}

void PrefixPipe::close() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  held_ = 0;
}

bool PrefixPipe::put(const iovec* prefixes, size_t count) {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  clear();
  if (count == 0) return true;
  if (!makePipe()) return false;
  // A write into a pipe that is not empty goes on in its last page when it
  // fits there, else it starts a page; so each write here of at most a
  // page's worth starts a page, and no prefix crosses one.
  for (size_t first = 0; first < count;) {
    size_t bytes = 0;
    size_t last = first;
    while (last < count && bytes + prefixes[last].iov_len <= page) bytes += prefixes[last++].iov_len;
    if (last == first) {
      clear();
      return false;
    }
    ssize_t n;
    do n = ::writev(fds_[1], prefixes + first, int(last - first));
    while (n < 0 && errno == EINTR);
    if (n > 0) held_ += size_t(n);
    if (n != ssize_t(bytes)) {
      clear();
      return false;
    }
    first = last;
  }
  return true;
}

bool PrefixPipe::moveTo(int pipeFd, size_t length) {
  if (held_ < length) return false;
  ssize_t n;
  do n = ::splice(fds_[0], nullptr, pipeFd, nullptr, length, SPLICE_F_NONBLOCK);
  while (n < 0 && errno == EINTR);
  if (n > 0) held_ -= size_t(n);
  return n == ssize_t(length);
}

void PrefixPipe::clear() {
  uint8_t scratch[4096];
  while (held_ > 0) {
    const ssize_t n = ::read(fds_[0], scratch, std::min(held_, sizeof scratch));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What it holds is unknown now: a new pipe next time.
      close();
      return;
    }
    held_ -= size_t(n);
  }
}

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
      chunk.awaited_ = false;
      chunk.piped_.clear();
      // Allocated on first use and kept until release().
      if (!chunk.storage_) chunk.storage_ = std::make_unique_for_overwrite<uint8_t[]>(kChunkBytes);
      return &chunk;
    }
    monitor_.wait(lock);
  }
}

void ResponsePool::give(ResponseChunk* chunk, bool sent) {
  if (chunk == nullptr) return;
  MonitorLock lock = monitor_.lock();
  // Pipes that may still hold some of it are made anew rather than emptied.
  if (!sent && !chunk->piped_.empty()) chunk->dropPipes();
  chunk->inUse_ = false;
  monitor_.notifyAll();
}

bool ResponsePool::waitPipesSent(int64_t deadline) {
  // The deadline is read on the program's clock between waits of this much.
  constexpr uint32_t kSliceMs = 20;
  MonitorLock lock = monitor_.lock();
  for (;;) {
    if (stopped_) return false;
    bool piped = false;
    for (const ResponseChunk& chunk : chunks_) piped = piped || (chunk.inUse_ && !chunk.piped_.empty());
    if (!piped) return true;
    if (deadline != 0 && MonotonicMs() >= deadline) return false;
    monitor_.waitFor(lock, kSliceMs);
  }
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
  for (ResponseChunk& chunk : chunks_) {
    if (chunk.inUse_) continue;
    chunk.storage_.reset();
    chunk.closePipes();
  }
}

}  // namespace sorpen
