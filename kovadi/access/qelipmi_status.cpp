/*
 * Turns operation statuses and IPMI completion codes into constant texts, and keeps two facts
 * about what the controller last answered. Both look-ups check their range and fall back to a
 * fixed text, so the result is never null and never has to be freed. Request code reports each
 * answer through QelIpmiNoteAnswer, which writes two process-wide flags that the remaining
 * functions read or clear. One flag describes the latest answer only, so it must be read before
 * the next request is noted; the other stays set until it is cleared.
 */
#include "access/qelipmi_status.h"

#include <iterator>

namespace {

// Serves both the hole at value 16 and any value outside the table, so the two can't be told apart
// by their text.
constexpr const char* kNotUsed = "Unknown status";

// QelIpmiStatusText: one text per value 0 to 18 (16 is not used).
constexpr const char* QelIpmiStatusText[] = {
    "Command successful",
    "Initialization failed",
    "Memory Allocation failed",
    "Loading of shared library failed",
    "Invalid input parameter",
    "Input buffer too small",
    "QEL not present",
    "IPMI interface to QEL is not ready",
    "QEL is in not ready state",
    "IPMI command reservation failed",
    "Invalid buffer length returned by QEL",
    "Command failed",
    "Unknown value returned by QEL",
    "Invalid data format returned by BMC",
    "Raw SEL data to text conversion failed",
    "Function failed",
    kNotUsed,
    "SD absent and/or SD write protected",
    "Object Absent",
};
// The status is used directly as the index, so values 0 to 18 need 19 entries. A new highest
// status without a text stops the build here, but a text in the wrong place does not, so the order
// has to be checked by hand.
static_assert(std::size(QelIpmiStatusText) == QELIPMI_OBJECT_ABSENT + 1);

// IpmiCompletionCodeText: the completion codes 0xC0 to 0xD6 in order.
constexpr unsigned kFirstGenericCode = 0xC0;
// The index is the code minus 0xC0: 0xC3 picks entry 3, the timeout text. Inserting a text in the
// middle would shift the meaning of all codes after it.
constexpr const char* IpmiCompletionCodeText[] = {
    "Node Busy",
    "Invalid Command",
    "Command invalid for given LUN",
    "Timeout while processing command",
    "Command not completed because of a lack of storage space",
    "Reservation Canceled or Invalid Reservation ID",
    "Request data truncated",
    "Request data length invalid",
    "Request data field length limit exceeded",
    "Parameter out of range",
    "Cannot return number of requested data bytes",
    "Requested Sensor, data, or record not present",
    "Invalid data field in Request",
    "Command illegal for specified sensor or record type",
    "Command response could not be provided",
    "Cannot execute duplicated request",
    "SDR Repository in update mode",
    "Device in firmware update mode",
    "BMC initialization in progress",
    "Destination unavailable",
    "Insufficient privilege level",
    "Command parameter(s), not supported in present state",
    "Parameter is illegal because, sub-function unavailable",
};
// 0xD6 - 0xC0 + 1 makes 23 entries, one for each code with no gaps.
static_assert(std::size(IpmiCompletionCodeText) == 0xD6 - kFirstGenericCode + 1);

// Both ends belong to the range, so a single code is written with first equal to last.
struct CodeRange {
  unsigned first;
  unsigned last;
  const char* text;
};

// Consulted only after the table of generic codes had no match. The gaps are deliberate in effect:
// 0x7F, 0xBF and 0xD7 to 0xFE lie in no range and get the unknown text.
constexpr CodeRange kCodeRanges[] = {
    {0x00, 0x00, "Command Completed Normally"},
    {0x01, 0x7E, "Device specific (OEM) completion code"},
    {0x80, 0xBE, "Command Specific completion code"},
    {0xFF, 0xFF, "Unknown Status Code"},
};

// Differs from the text for 0xFF, which is a code the controller can really send; this one means
// that no table covers the value.
constexpr const char* kUnknownCompletionCode = "Unknown Completion Code";

// These four carry the 0x1000 base, so this one is 0x10C1. A plain layer status such as 11
// therefore can't be mistaken for a completion code when the two are compared.
constexpr uint32_t kInvalidCommand = QELIPMI_COMPLETION_CODE_BASE + 0xC1;
constexpr uint32_t kParameterNotSupported = QELIPMI_COMPLETION_CODE_BASE + 0x80;
constexpr uint32_t kInvalidDataField = QELIPMI_COMPLETION_CODE_BASE + 0xCC;
constexpr uint32_t kInsufficientPrivilege = QELIPMI_COMPLETION_CODE_BASE + 0xD4;

// Overwritten by each noted answer, so it describes the latest one only.
bool g_lastRefusedAsUnimplemented = false;
// Only ever set by a noted answer, so one refusal among several requests is still visible after
// later ones succeed.
bool g_refusedForPrivilege = false;

}  // namespace

// The sign is tested before the conversion to size_t. A completion code passed with its base, such
// as 0x10C1 (4289), is beyond the table and yields the unknown text; its meaning has to come from
// getIpmiCompletionCodeText.
const char* getQelIpmiStatusText(int status) {
  if (status < 0 || size_t(status) >= std::size(QelIpmiStatusText)) return kNotUsed;
  return QelIpmiStatusText[status];
}

// Expects the bare code, without the 0x1000 base: 0xC1 finds its text, while 0x10C1 matches
// nothing and ends as unknown. Callers holding a based status mask it with 0xFF first, as
// QuibTraceFailure does.
const char* getIpmiCompletionCodeText(unsigned int code) {
  // Testing the lower bound first keeps the unsigned subtraction from wrapping. 0xD6 gives 22, the
  // last entry; 0xD7 gives 23 and goes on to the ranges.
  if (code >= kFirstGenericCode && code - kFirstGenericCode < std::size(IpmiCompletionCodeText)) {
    return IpmiCompletionCodeText[code - kFirstGenericCode];
  }
  for (const CodeRange& range : kCodeRanges) {
    if (code >= range.first && code <= range.last) return range.text;
  }
  return kUnknownCompletionCode;
}

// Takes 0 or a status with the 0x1000 base. The kind matters for two codes only: 0x10CC noted as
// kParameter sets the unimplemented mark, but noted as kCommand it clears it, since there it
// merely means that the request held a bad value.
void QelIpmiNoteAnswer(uint32_t status, QelRequestKind kind) {
  if (status == kInsufficientPrivilege) g_refusedForPrivilege = true;
  // A plain assignment rather than an "or": a later success or a different refusal has to remove
  // the mark of an earlier request.
  g_lastRefusedAsUnimplemented =
      status == kInvalidCommand ||
      (kind == QelRequestKind::kParameter && (status == kParameterNotSupported || status == kInvalidDataField));
}

bool QelIpmiLastRefusedAsUnimplemented() { return g_lastRefusedAsUnimplemented; }

// Needed before work that may end without sending anything; otherwise the mark of an earlier
// request would be read as the answer to this one.
void QelIpmiClearLastAnswer() { g_lastRefusedAsUnimplemented = false; }

bool QelIpmiRefusedForPrivilege() { return g_refusedForPrivilege; }

// Starts a new observation period. Noting an answer never resets this flag, so without this call
// one old refusal would colour every later failure.
void QelIpmiClearRefusedForPrivilege() { g_refusedForPrivilege = false; }
