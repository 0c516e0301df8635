// Extended-configuration transport: header read, piecewise data read,
// masked whole-object write, time-out retries and the token-specific status
// rules.
#include "access/extcfg.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "access/identity.h"
#include "access/quib.h"
#include "common/byteorder.h"
#include "base/sys.h"
#include "base/trace.h"

// The documentation example number (32473) until the build names the maker's.

namespace {

// The low byte is the IPMI completion code, C3 for a time-out and CB for something not present,
// which is why the traces mask the status with 0xFF before looking up its text.
constexpr uint32_t kTimeoutCc = 0x10C3;
constexpr uint32_t kObjectAbsent = 0x10CB;

// A time-out can be reported by the controller as a completion code or by the library itself; both
// are worth another attempt, while other statuses are final.
bool IsRetried(uint32_t status) { return status == kTimeoutCc || status == ZQHIPM_STATUS_TIMEOUT; }
// Only the low byte is compared: 0x1083 gives 0x83 and matches, 0x10C3 gives 0xC3 and does not.
bool IsSshKeyCode(uint32_t status) { return (status & 0xFF) >= 0x81 && (status & 0xFF) <= 0x85; }
bool IsCertToken(uint8_t token) { return token == kExtCfgTokenCertSubject || token == kExtCfgTokenCertificates; }

// Passes the result through and traces it only when it is a failure, so the return statements of
// the read can be wrapped in it.
QelIpmiStatus ReadResult(QelIpmiStatus result) {
  if (result != QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("\nQelIpmi::getQelExtCfgParam Return Code: %u -- %s\n\n", unsigned(result),
                    getQelIpmiStatusText(int(result)));
  }
  return result;
}

QelIpmiStatus WriteResult(QelIpmiStatus result) {
  if (result != QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("\nQelIpmi::setQelExtCfgParam Return Code: %u -- %s\n\n", unsigned(result),
                    getQelIpmiStatusText(int(result)));
  }
  return result;
}

// One read request under the retry rule. The answer (if any) is handed to
// `answer`; the last library status is returned.
uint32_t ReadAttempts(const QuibFunctionTable* quib, uint8_t token, uint8_t index, uint16_t offset, uint8_t count,
                      QuibAnswer* answer) {
  // If every attempt times out, this still holds the last time-out when the loop ends, and the
  // caller treats it like any other failure.
  uint32_t status = 0;
  // Counts down from 9 to 0, which makes ten attempts. Each time-out is followed by a 5-second
  // sleep, so a controller that stays silent blocks the caller for 50 seconds plus the calls
  // themselves.
  for (int remaining = kExtCfgAttempts - 1; remaining >= 0; --remaining) {
    QEL_TRACE_DEBUG("\nZQHIPMGetQELExtendedConfigParam: rsSA=0x%02X ch=0 netfn=0x%02X token=%u index=%u offset=%u "
                    "count=%u\n\n",
                    unsigned(g_IpmiQelRSSA), kExtCfgNetFnLun, token, index, offset, count);
    // Cleared for each attempt so that the previous time-out cannot be taken for the new result.
    status = 0;
    uint8_t* raw = quib->ZQHIPMGetQELExtendedConfigParameter(0, uint8_t(g_IpmiQelRSSA), 0, kExtCfgNetFnLun,
                                                             IPMI_QEL_IANA, 0, token, index, offset, count,
                                                             &status, kQuibTimeout);
    // The holder takes the buffer before the status is judged, so an answer that comes with a
    // failing status is held as well.
    answer->Reset(quib, raw);
    QelIpmiNoteAnswer(status, QelRequestKind::kCommand);
    if (!IsRetried(status)) return status;
    answer->Reset();
    QEL_TRACE_DEBUG("\nCommand Retry count: %d\n\n", remaining);
    SysSleepMs(kExtCfgRetrySleepMs);
  }
  return status;
}

void TraceReadFailure(uint8_t token, uint32_t status) {
  const char* text = getIpmiCompletionCodeText(status & 0xFF);
  // For the certificate tokens the general completion code text is replaced, because only an
  // absent object is told apart there.
  if (IsCertToken(token)) text = status == kObjectAbsent ? "Object Absent" : "Unknown Error";
  QEL_TRACE_ERROR("\nZQHIPMGetQELExtendedConfigParam failed with IPMI Completion Code: 0x%02X -- %s\n\n",
                  unsigned(status), text);
}

}  // namespace

QelIpmiStatus getQelExtCfgParam(QelIpmiPrivateData* data, uint8_t token, uint8_t index, uint16_t maxLength,
                                uint16_t* length, uint8_t* buffer) {
  if (length != nullptr) *length = 0;
  if (data == nullptr || buffer == nullptr || length == nullptr || data->quib == nullptr)
    return ReadResult(QELIPMI_INVALID_PARAM);
  const QuibFunctionTable* quib = data->quib;

  QuibAnswer answer;
  // The first request asks for the 5 header bytes alone, since the total length in them decides
  // whether the data fit and how many pieces follow.
  const uint32_t status = ReadAttempts(quib, token, index, 0, kExtCfgHeaderSize, &answer);
  if (status != 0) {
    TraceReadFailure(token, status);
    if (IsCertToken(token)) return ReadResult(status == kObjectAbsent ? QELIPMI_OBJECT_ABSENT : QELIPMI_FUNCTION_FAILED);
    // A key refusal is returned as success with `*length` still 0; the reason is the low byte in
    // lastExtCfgCode, which the caller has to look at. This applies to the header request only,
    // not to the later pieces.
    if (token == kExtCfgTokenSshKeys && IsSshKeyCode(status)) {
      data->lastExtCfgCode = status & 0xFF;
      QEL_TRACE_DEBUG("Pk SSH Auth error code: %x\n\n", unsigned(data->lastExtCfgCode));
      return QELIPMI_SUCCESS;
    }
    return ReadResult(QELIPMI_COMMAND_FAILED);
  }
  if (answer.get() == nullptr) return ReadResult(QELIPMI_COMMAND_FAILED);

  // The header answer must hold at least the total length; the data start
  // right after the 5-byte header whatever the answer's count says.
  const uint8_t returned = answer.get()[0];
  // Byte 0 is the count and bytes 1 and 2 are the total length, so fewer than two returned bytes
  // leave the total incomplete.
  if (returned < 2) return ReadResult(QELIPMI_BAD_DATA_FORMAT);
  const uint16_t total = qel::GetLe16(answer.get() + 1);
  answer.Reset();
  // The total includes the header. A smaller value would make the unsigned subtraction below wrap:
  // 3 - 5 would become 4294967294.
  if (total < kExtCfgHeaderSize) return ReadResult(QELIPMI_BAD_DATA_FORMAT);
  uint32_t missing = uint32_t(total) - kExtCfgHeaderSize;
  // Decided before the first piece is requested, so an object that is too large leaves the buffer
  // untouched.
  if (missing > maxLength) return ReadResult(QELIPMI_BUFFER_TOO_SMALL);

  uint32_t offset = kExtCfgHeaderSize;
  while (missing > 0) {
    // With a total of 42, 37 bytes are missing and are asked for as 16, 16 and 5 bytes at offsets
    // 5, 21 and 37.
    const uint8_t ask = uint8_t(missing < kExtCfgPieceSize ? missing : kExtCfgPieceSize);
    // The offset stays below the total, which is itself a 16-bit value, so the cast loses nothing.
    const uint32_t pieceStatus = ReadAttempts(quib, token, index, uint16_t(offset), ask, &answer);
    if (pieceStatus != 0) {
      TraceReadFailure(token, pieceStatus);
      return ReadResult(QELIPMI_COMMAND_FAILED);
    }
    if (answer.get() == nullptr) return ReadResult(QELIPMI_COMMAND_FAILED);
    const uint8_t n = answer.get()[0];
    // A piece of no bytes would be asked again forever, one of more bytes
    // than asked would overrun the caller's buffer.
    if (n == 0 || n > ask) return ReadResult(QELIPMI_BAD_DATA_FORMAT);
    // `*length` is also the write position, so after a failure in a later piece it tells how many
    // bytes were already stored.
    std::memcpy(buffer + *length, answer.get() + 1, n);
    answer.Reset();
    *length = uint16_t(*length + n);
    // Advances by the bytes received, not by those asked for, so a short piece is continued
    // exactly where it ended.
    offset += n;
    missing -= n;
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setQelExtCfgParam(QelIpmiPrivateData* data, uint8_t token, uint8_t index, uint8_t header,
                                uint16_t mask, uint16_t dataLength, const uint8_t* bytes) {
  if (data == nullptr || bytes == nullptr || data->quib == nullptr) return WriteResult(QELIPMI_INVALID_PARAM);
  const QuibFunctionTable* quib = data->quib;
  // Added in 32 bits so the check below can see an overflow: 65530 data bytes make 65535 and pass,
  // 65531 make 65536 and are refused.
  const uint32_t objectLength = uint32_t(dataLength) + kExtCfgHeaderSize;
  if (objectLength > 0xFFFF) return WriteResult(QELIPMI_BAD_LENGTH);
  std::vector<uint8_t> object;
  try {
    object.assign(objectLength, 0);
  } catch (const std::bad_alloc&) {
    return WriteResult(QELIPMI_NO_MEMORY);
  }
  // The header is the little-endian total length, the header byte and the little-endian mask.
  // Three data bytes with header 1 and mask 1 give 08 00 01 01 00, then the data.
  qel::PutLe16(object.data(), uint16_t(objectLength));
  object[2] = header;
  qel::PutLe16(object.data() + 3, mask);
  // An object without data is sent as its header alone, though `bytes` must not be null even then.
  if (dataLength > 0) std::memcpy(object.data() + kExtCfgHeaderSize, bytes, dataLength);

  // A refused session close is reported through lastExtCfgCode alone.
  if (token == kExtCfgTokenSessionClose) data->lastExtCfgCode = 0;

  uint32_t status = 0;
  // Unlike a read, a write is not split: each attempt sends the whole object again from offset 0.
  for (int remaining = kExtCfgAttempts - 1; remaining >= 0; --remaining) {
    QEL_TRACE_DEBUG("\nZQHIPMSetQELExtendedConfigParam: rsSA=0x%02X ch=0 netfn=0x%02X token=%u index=%u offset=0 "
                    "count=%u\n\n",
                    unsigned(g_IpmiQelRSSA), kExtCfgNetFnLun, token, index, unsigned(objectLength));
    uint16_t written = 0;
    status = quib->ZQHIPMSetQELExtendedConfigParameter(0, 0, kExtCfgNetFnLun, uint8_t(g_IpmiQelRSSA), IPMI_QEL_IANA,
                                                       0, token, index, 0, uint16_t(objectLength), &written, 0,
                                                       object.data(), kQuibTimeout);
    QelIpmiNoteAnswer(status, QelRequestKind::kCommand);
    // Leaving the loop keeps the final status for the token rules below; running out of attempts
    // leaves the time-out there instead.
    if (!IsRetried(status)) break;
    QEL_TRACE_DEBUG("IPMI Timeout occured. Retry count: %d\n\n", remaining);
    SysSleepMs(kExtCfgRetrySleepMs);
  }
  if (status == 0) return QELIPMI_SUCCESS;
  QEL_TRACE_ERROR("\nZQHIPMSetQelExtCfgParam failed with status: 0x%02X -- %s\n\n", unsigned(status),
                  getIpmiCompletionCodeText(status & 0xFF));
  // For these three tokens an absent object is reported as a missing SD card, so the test has to
  // come before the general failure at the end.
  if ((token == kExtCfgTokenVirtualMedia || token == kExtCfgTokenQelInfo || token == kExtCfgTokenActions) &&
      status == kObjectAbsent)
    return WriteResult(QELIPMI_SD_ABSENT);
  if (token == kExtCfgTokenSshKeys && IsSshKeyCode(status)) {
    data->lastExtCfgCode = status & 0xFF;
    QEL_TRACE_DEBUG("Pk SSH Auth error code: %x\n\n", unsigned(data->lastExtCfgCode));
    return QELIPMI_SUCCESS;
  }
  // Every remaining failure of a session close ends here as success, even a time-out after the
  // last attempt, where 0x10C3 is stored as 0xC3.
  if (token == kExtCfgTokenSessionClose) {
    data->lastExtCfgCode = status & 0xFF;
    return QELIPMI_SUCCESS;
  }
  return WriteResult(QELIPMI_COMMAND_FAILED);
}
