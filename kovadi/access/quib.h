// Binding of the host IPMI library libzqhipm.so.8 and the two ways of
// sending a request through it: raw records (ZQHIPMCommand) and typed calls
// with their time-out retries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "access/qelipmi_status.h"
#include "base/sys.h"
#include "zqhipm.h"

// The host library's functions, in this member order, after its handle.
struct QuibFunctionTable {
  void* handle;
#define QUIB_MEMBER(fn) decltype(&::fn) fn;
  QUIB_MEMBER(ZQHIPMIFreeGeneric)
  QUIB_MEMBER(ZQHIPMCommandRetry)
  QUIB_MEMBER(ZQHIPMCommand)
  QUIB_MEMBER(ZQHIPMGetWatchdogTimer)
  QUIB_MEMBER(ZQHIPMGetBMCSlaveAddress)
  QUIB_MEMBER(ZQHIPMGetIPMIVersion)
  QUIB_MEMBER(ZQHIPMGetDeviceID)
  QUIB_MEMBER(ZQHIPMSDRCacheAttach)
  QUIB_MEMBER(ZQHIPMSDRCacheDetach)
  QUIB_MEMBER(ZQHIPMGetSDRHandleList)
  QUIB_MEMBER(ZQHIPMGetSDR)
  QUIB_MEMBER(ZQHIPMGetNumSDREntries)
  QUIB_MEMBER(ZQHIPMGetSDRByIndex)
  QUIB_MEMBER(ZQHIPMSELCacheAttach)
  QUIB_MEMBER(ZQHIPMSELCacheDetach)
  QUIB_MEMBER(ZQHIPMGetNumSELEntries)
  QUIB_MEMBER(ZQHIPMGetSELEntryByIndex)
  QUIB_MEMBER(ZQHIPMSetSELTime)
  QUIB_MEMBER(ZQHIPMGetSELTime)
  QUIB_MEMBER(ZQHIPMClearSEL)
  QUIB_MEMBER(ZQHIPMGetSensorReading)
  QUIB_MEMBER(ZQHIPMChassisControl)
  QUIB_MEMBER(ZQHIPMGetChassisStatus)
  QUIB_MEMBER(ZQHIPMReadFRUData)
  QUIB_MEMBER(ZQHIPMGetSerialConfigurationParameter)
  QUIB_MEMBER(ZQHIPMSetSerialConfigurationParameter)
  QUIB_MEMBER(ZQHIPMGetLANConfigurationParameter)
  QUIB_MEMBER(ZQHIPMSetLANConfigurationParameter)
  QUIB_MEMBER(ZQHIPMGetUserName)
  QUIB_MEMBER(ZQHIPMSetUserName)
  QUIB_MEMBER(ZQHIPMSetUserPassword)
  QUIB_MEMBER(ZQHIPMGetUserAccessInfo)
  QUIB_MEMBER(ZQHIPMSetUserAccessInfo)
  QUIB_MEMBER(ZQHIPMGetChannelAccessInfo)
  QUIB_MEMBER(ZQHIPMGetChannelInfo)
  QUIB_MEMBER(ZQHIPMGetSystemGUID)
  QUIB_MEMBER(ZQHIPMSetChannelAccessInfo)
  QUIB_MEMBER(ZQHIPMGetSessionInfo)
  QUIB_MEMBER(ZQHIPMGetPEFCapabilities)
  QUIB_MEMBER(ZQHIPMGetPEFConfiguration)
  QUIB_MEMBER(ZQHIPMSetPEFConfiguration)
  QUIB_MEMBER(ZQHIPMGetSOLConfigurationParameter)
  QUIB_MEMBER(ZQHIPMSetSOLConfigurationParameter)
  QUIB_MEMBER(ZQHIPMGetOEMSOLConfigurationParameter)
  QUIB_MEMBER(ZQHIPMSetOEMSOLConfigurationParameter)
  QUIB_MEMBER(ZQHIPMResetToDefaultConfig)
  QUIB_MEMBER(ZQHIPMGetQELExtendedConfigParameter)
  QUIB_MEMBER(ZQHIPMSetQELExtendedConfigParameter)
  QUIB_MEMBER(ZQHIPMGetSystemInfoParameter)
  QUIB_MEMBER(ZQHIPMSetSystemInfoParameter)
  QUIB_MEMBER(ZQHIPMSetChannelSecurityKeys)
  QUIB_MEMBER(ZQHIPMGetUserPayloadAccessData)
  QUIB_MEMBER(ZQHIPMSetUserPayloadAccessData)
  QUIB_MEMBER(ZQHIPMAlertImmediate)
#undef QUIB_MEMBER
};

constexpr size_t kQuibFunctionCount = 54;
static_assert(sizeof(QuibFunctionTable) == (1 + kQuibFunctionCount) * sizeof(void*));

// The library's time-out value, passed through unchanged.
constexpr uint32_t kQuibTimeout = 320;

// 0 bound; 3 the library cannot be opened; 4 null table; 5 a function is
// missing (the library is closed again, members already stored stay).
constexpr QelIpmiStatus kQuibFunctionMissing = 5;
QelIpmiStatus loadQuib(QuibFunctionTable* table);
void unloadQuib(QuibFunctionTable* table);

// Number of functions stored in the table.
size_t QuibBoundCount(const QuibFunctionTable* table);

// --- Raw requests -------------------------------------------------------

enum class QuibRawCheck {
  kFull,        // result 1, both statuses 0 and completion code 0
  kStatusOnly,  // the caller reads the completion code itself
};

// Sends one raw request (never repeated). `answer` receives the
// responseLength bytes from offset 32 of the answer record: netFn/LUN,
// command, then answer byte 0 (the completion code) at index 2.
// 0 on success, else 11 after the failure trace.
QelIpmiStatus QuibSendRaw(const QuibFunctionTable* quib, uint8_t netFn, uint8_t command,
                          std::span<const uint8_t> data, uint32_t responseLength, std::vector<uint8_t>* answer,
                          QuibRawCheck check = QuibRawCheck::kFull);
// Index of answer byte k (k = 0 the completion code) in a QuibSendRaw answer.
constexpr size_t QuibRawAnswerByte(size_t k) { return 2 + k; }

// --- Typed calls --------------------------------------------------------

// An answer of a typed getter, released to the library when it goes.
class QuibAnswer {
 public:
  QuibAnswer() = default;
  ~QuibAnswer() { Reset(); }
  QuibAnswer(const QuibAnswer&) = delete;
  QuibAnswer& operator=(const QuibAnswer&) = delete;
  const uint8_t* get() const { return data_; }
  // Releases the answer held, then holds `data` of that library.
  void Reset(const QuibFunctionTable* quib = nullptr, uint8_t* data = nullptr);

 private:
  const QuibFunctionTable* quib_ = nullptr;
  uint8_t* data_ = nullptr;
};

constexpr int kQuibTimeoutRetries = 3;
constexpr uint32_t kQuibRetrySleepMs = 1000;

inline bool QuibIsTimeout(uint32_t status) {
  return status == ZQHIPM_STATUS_TIMEOUT || status == ZQHIPM_STATUS_TIMEOUT_CC;
}

// kParameter for the typed calls and raw requests that read or write a
// configuration parameter (LAN, serial, SOL, PEF, system information, boot
// options), else kCommand.
QelRequestKind QuibRequestKind(const char* function);
QelRequestKind QuibRequestKind(uint8_t netFn, uint8_t command);

void QuibTraceCall(const char* function);
void QuibTraceTimeout(int remaining);
void QuibTraceAnswer(const uint8_t* answer, size_t length);
void QuibTraceFailure(const char* function, uint32_t status);

// A typed getter: `call(&status)` returns the answer. Up to four calls while
// the status is a time-out, each followed by a one-second sleep. 0 with the
// answer held in `answer`; else 11, the answer released. The last status is
// written to `lastStatus` when given.
template <typename Call>
QelIpmiStatus QuibTypedGet(const QuibFunctionTable* quib, const char* function, size_t knownLength, Call call,
                           QuibAnswer* answer, uint32_t* lastStatus = nullptr) {
  QuibTraceCall(function);
  uint32_t status = 0;
  uint8_t* data = nullptr;
  for (int remaining = kQuibTimeoutRetries;; --remaining) {
    status = 0;
    data = call(&status);
    if (!QuibIsTimeout(status)) break;
    if (data != nullptr) quib->ZQHIPMIFreeGeneric(data);
    data = nullptr;
    QuibTraceTimeout(remaining);
    SysSleepMs(kQuibRetrySleepMs);
    if (remaining == 0) break;
  }
  if (lastStatus != nullptr) *lastStatus = status;
  QelIpmiNoteAnswer(status, QuibRequestKind(function));
  answer->Reset();
  if (status == 0 && data != nullptr) {
    QuibTraceAnswer(data, knownLength);
    answer->Reset(quib, data);
    return QELIPMI_SUCCESS;
  }
  if (data != nullptr) quib->ZQHIPMIFreeGeneric(data);
  QuibTraceFailure(function, status);
  return QELIPMI_COMMAND_FAILED;
}

// A typed call that returns its status directly (setters, chassis control).
template <typename Call>
QelIpmiStatus QuibTypedSet(const char* function, Call call, uint32_t* lastStatus = nullptr) {
  QuibTraceCall(function);
  uint32_t status = 0;
  for (int remaining = kQuibTimeoutRetries;; --remaining) {
    status = call();
    if (!QuibIsTimeout(status)) break;
    QuibTraceTimeout(remaining);
    SysSleepMs(kQuibRetrySleepMs);
    if (remaining == 0) break;
  }
  if (lastStatus != nullptr) *lastStatus = status;
  QelIpmiNoteAnswer(status, QuibRequestKind(function));
  if (status == 0) return QELIPMI_SUCCESS;
  QuibTraceFailure(function, status);
  return QELIPMI_COMMAND_FAILED;
}

// --- Pass-through debug dump ---------------------------------------------

extern uint8_t debug_flag;
// Slot 303: takes no arguments.
uint32_t KcsPtSetDebug();
// Kind 1 request caption, 2 response caption, other kinds none.
void KcsPtDumpData(const uint8_t* bytes, uint32_t count, uint32_t kind);
