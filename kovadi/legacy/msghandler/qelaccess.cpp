/*
 * Exchanges framed messages with a local service: a 12-byte header of signature, kind and length,
 * then the payload. Opening allocates a handle and connects its pipe, which the handle owns from
 * then on. Writes and reads go through that pipe, and closing sends a last envelope before freeing
 * both. A read takes the header first and lets its kind decide what follows.
 */
#include "legacy/msghandler/qelaccess.h"

#include <bit>
#include <memory>
#include <new>

#include "common/byteorder.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"

namespace {

void PutHost32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little)
    qel::PutLe32(p, v);
  else
    qel::PutBe32(p, v);
}

uint32_t GetHost32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little)
    return qel::GetLe32(p);
  else
    return qel::GetBe32(p);
}

}  // namespace

void QelAccessPutHeader(uint8_t* out, uint32_t kind, uint32_t length) {
  PutHost32(out, kQelAccessSignature);
  PutHost32(out + 4, kind);
  PutHost32(out + 8, length);
}

// A budget of 0 makes one attempt and returns its code; a negative one retries without end. With
// 2500, attempts fall at 0, 1000, 2000 and 3000 ms of waiting, then -2 comes back.
int QelAccessConnect(QelAccess* handle, int budgetMs) {
  if (!handle) return -3;
  auto* pipe = new (std::nothrow) OSCommonPipe;
  if (!pipe) {
    LEGACY_TRACE_ERROR(kTraceQelAccess, "Failed to allocate memory for client pipe instance!\n");
    return -1;
  }
  int waited = 0;
  for (;;) {
    int rc = pipe->Create(kQelMessageHandlerService);
    if (rc == 0) break;
    if (budgetMs == 0 || (budgetMs > 0 && waited >= budgetMs)) {
      delete pipe;
      return budgetMs == 0 ? rc : -2;
    }
    OSCommonSleep(1000);
    waited += 1000;
  }
  handle->pipe = pipe;
  return 0;
}

int QelAccessOpen(QelAccess** handleOut, int budgetMs) {
  if (!handleOut) return -3;
  *handleOut = new (std::nothrow) QelAccess;
  if (!*handleOut) return -1;
  // When connecting fails, the handle stays allocated with a null pipe, and the caller must still
  // pass it to QelAccessClose.
  return QelAccessConnect(*handleOut, budgetMs);
}

int QelAccessDisconnect(QelAccess* handle) {
  if (!handle || !handle->pipe) return -1;
  uint8_t header[kQelAccessHeaderSize];
  QelAccessPutHeader(header, kQelAccessKindClose, 0);
  handle->pipe->Write(header, sizeof header);
  handle->pipe->Close();
  delete handle->pipe;
  handle->pipe = nullptr;
  return 0;
}

int QelAccessClose(QelAccess* handle) {
  if (!handle) return -3;
  // Gives -1 for a handle that never connected, yet the handle is freed all the same.
  int rc = QelAccessDisconnect(handle);
  delete handle;
  return rc;
}

int QelAccessWrite(QelAccess* handle, const void* data, size_t length) {
  if (!handle) return -3;
  if (!handle->pipe || !data || length == 0 || length > UINT32_MAX - kQelAccessHeaderSize) return 0;
  std::unique_ptr<uint8_t[]> message(new (std::nothrow) uint8_t[kQelAccessHeaderSize + length]);
  if (!message) return 0;
  QelAccessPutHeader(message.get(), kQelAccessKindData, uint32_t(length));
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) message[kQelAccessHeaderSize + i] = bytes[i];
  // Header and payload leave in one write. For 5 bytes the pipe reports 17 and the caller gets 5.
  int rc = handle->pipe->Write(message.get(), kQelAccessHeaderSize + length);
  return rc == int(kQelAccessHeaderSize + length) ? int(length) : rc;
}

int QelAccessRead(QelAccess* handle, void* buffer, size_t size, uint32_t timeoutMs, QelAccessReadInfo* info) {
  if (!handle) return -3;
  if (info) *info = QelAccessReadInfo{};
  if (!handle->pipe || !buffer || size == 0) return 0;
  uint8_t header[kQelAccessHeaderSize];
  auto problem = [info](QelAccessProblem p) {
    if (info) info->problem = p;
    return 0;
  };
  int got = handle->pipe->Read(header, sizeof header, timeoutMs);
  if (got < 0) return got;
  // Also covers a peer that closed without sending, where the pipe returns 0.
  if (got < int(sizeof header)) {
    LEGACY_TRACE_ERROR(kTraceQelAccess, "Invalid qelaccess message from server!, numBytes = %d\n", got);
    return problem(QelAccessProblem::Malformed);
  }
  if (GetHost32(header) != kQelAccessSignature) {
    LEGACY_TRACE_ERROR(kTraceQelAccess, "Invalid qelacess message signature from server!\n");
    return problem(QelAccessProblem::BadSignature);
  }
  const uint32_t kind = GetHost32(header + 4);
  const uint32_t length = GetHost32(header + 8);
  if (kind == kQelAccessKindData) {
    if (length > size || length > uint32_t(INT32_MAX)) {
      LEGACY_TRACE_ERROR(kTraceQelAccess, "qelacess user buffer not large enough to hold message from server!\n");
      return problem(QelAccessProblem::Oversized);
    }
    // The pipe refuses a zero length with -3, so an empty envelope must end here.
    if (length == 0) return 0;
    // The payload gets a full timeout of its own, so the call can last about twice timeoutMs.
    return handle->pipe->Read(buffer, length, timeoutMs);
  }
  if (kind == kQelAccessKindStatus) {
    uint8_t word[4];
    if (handle->pipe->Read(word, sizeof word, timeoutMs) != int(sizeof word)) {
      LEGACY_TRACE_ERROR(kTraceQelAccess, "Failed to read status from server!!\n");
      return problem(QelAccessProblem::StatusUnreadable);
    }
    const auto status = int32_t(GetHost32(word));
    if (info) {
      info->isStatus = true;
      info->status = status;
    }
    // This may equal a local code such as -2; info->isStatus tells them apart.
    return status;
  }
  return int(kQelAccessHeaderSize);
}
