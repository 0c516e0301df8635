// Client of the host's message-handler service: 12-byte envelopes over the
// service's Unix-domain socket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/os/oscommon_pipe.h"

constexpr uint32_t kQelAccessSignature = 0x990815A6;
constexpr uint32_t kQelAccessKindClose = 0;
constexpr uint32_t kQelAccessKindStatus = 1;
constexpr uint32_t kQelAccessKindData = 2;
constexpr size_t kQelAccessHeaderSize = 12;
constexpr const char* kQelMessageHandlerService = "QelMessageHandlerService";
// The service's status while the controller is resetting.
constexpr int32_t kQelAccessStatusResetting = -10;

struct QelAccess {
  OSCommonPipe* pipe = nullptr;
};

// The three header words, in host byte order.
void QelAccessPutHeader(uint8_t* out, uint32_t kind, uint32_t length);

int QelAccessConnect(QelAccess* handle, int budgetMs);
int QelAccessOpen(QelAccess** handleOut, int budgetMs);
int QelAccessDisconnect(QelAccess* handle);
int QelAccessClose(QelAccess* handle);
int QelAccessWrite(QelAccess* handle, const void* data, size_t length);

// What a read received, beside its result.
enum class QelAccessProblem { None, Malformed, BadSignature, Oversized, StatusUnreadable };
struct QelAccessReadInfo {
  bool isStatus = false;  // the service sent a status word
  int32_t status = 0;
  QelAccessProblem problem = QelAccessProblem::None;
};
// Byte count of a data envelope; 0 for a malformed or oversized message;
// -1 failure, -2 time-out, -3 bad arguments; the status of a status envelope
// (also in info); 12 for any other kind.
int QelAccessRead(QelAccess* handle, void* buffer, size_t size, uint32_t timeoutMs,
                  QelAccessReadInfo* info = nullptr);
