// The KCS pass-through exchanges: the middleware query, a command line sent
// in pieces and its reply polled and fetched, files up and down. An answer
// that carries a completion code is a refusal, never data.
#include "access/kcspt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/sys.h"
#include "base/trace.h"

namespace {

constexpr uint8_t kNetFnPassThrough = 0x30;
constexpr uint8_t kCmdPassThrough = 0xD2;
constexpr uint8_t kSubMiddlewareQuery = 3;
// netFn/LUN, command, completion code and the two data bytes.
constexpr uint32_t kQueryAnswerLength = 5;

}  // namespace

// The word is set to 1 before anything is sent, so it reads "not ready" after a failed readiness
// check or query. QELIPMI_SUCCESS means just that the query was answered, so a caller has to look
// at both the status and the word.
QelIpmiStatus KcsPtQelCheckMw(QelIpmi* table, uint32_t* notReady) {
  if (table == nullptr || notReady == nullptr) {
    QEL_TRACE_ASSERT();
    return QELIPMI_INVALID_PARAM;
  }
  *notReady = 1;
  if (QelIpmiStatus status = QelExtCheckReady(table); status != QELIPMI_SUCCESS) return status;
  const std::array<uint8_t, 2> data = {kSubMiddlewareQuery, 2};
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnPassThrough, kCmdPassThrough, data, kQueryAnswerLength, &answer) !=
      QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("KcsPtQelCheckMw: middleware query failed\n");
    return QELIPMI_COMMAND_FAILED;
  }
  // The second data byte must be 1. An answer too short to hold it leaves the word at 1, and the
  // call still succeeds.
  if (answer.size() > QuibRawAnswerByte(2) && answer[QuibRawAnswerByte(2)] == 1) *notReady = 0;
  QEL_TRACE_DEBUG("KcsPtQelCheckMw: middleware %s\n", *notReady == 0 ? "ready" : "not ready");
  return QELIPMI_SUCCESS;
}

namespace {

constexpr uint8_t kSubCommand = 0;
constexpr uint8_t kSubResponse = 1;
constexpr uint8_t kSubFile = 2;
constexpr uint8_t kAccepted = 0x00;
constexpr uint8_t kInProgress = 0x7E;
constexpr int kBusyAnswers = 3;
// With 100 ms between "in progress" answers, 1200 polls give a command about 120 seconds, not
// counting the exchanges themselves. A poll whose call failed waits a full second and uses up the
// same count.
constexpr int kPolls = 1200;
constexpr int kInProgressWaits = 50;  // a piece answered "in progress" is sent again this often
// A command piece is a 6-byte head plus up to 32 bytes, an upload piece a 7-byte head plus up to
// 31, so both requests end at 38 bytes. Full answers work out alike: 3 leading bytes + 6 + 30 and
// 3 + 7 + 29 both give the 39 passed as answer length. Changing a reply or download piece size
// means changing that number too.
constexpr size_t kCommandPiece = 32;
constexpr size_t kReplyPiece = 30;
constexpr size_t kUploadPiece = 31;
constexpr size_t kDownloadPiece = 29;
constexpr uint8_t kPhaseUploadStart = 0, kPhaseUploadPiece = 4, kPhaseUploadEnd = 6;
constexpr uint8_t kPhaseDownloadStart = 1, kPhaseDownloadPiece = 5, kPhaseDownloadEnd = 7;
// Lengths and offsets travel as 16-bit fields, and Le16 would silently cut a larger value.
constexpr uint32_t kMaxLength = 0xFFFF;

// One exchange; the answer's data bytes (after the completion code) in `data`.
// Bytes from `secretFrom` on are dumped masked (key files, PINs). An answer
// with a completion code refuses the exchange: it fails with `*refused` set,
// and brings no data.
QelIpmiStatus Exchange(QelIpmi* table, const std::vector<uint8_t>& request, uint32_t answerLength,
                       std::vector<uint8_t>* data, size_t secretFrom = SIZE_MAX, bool* refused = nullptr) {
  // Lets a caller tell a call that failed (false) from an answer with a non-zero completion code
  // (true), as both return QELIPMI_COMMAND_FAILED.
  if (refused != nullptr) *refused = false;
  if (debug_flag) {
    TracePrint(kTraceDebug, "%02x\n%02x\n", unsigned(kNetFnPassThrough << 2), unsigned(kCmdPassThrough));
    for (size_t i = 0; i < request.size(); ++i) {
      if (i >= secretFrom) {
        TracePrint(kTraceDebug, "**\n");
      } else {
        TracePrint(kTraceDebug, "%02x\n", unsigned(request[i]));
      }
    }
  }
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnPassThrough, kCmdPassThrough, request, answerLength, &answer,
                  QuibRawCheck::kStatusOnly) != QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("KCS pass-through exchange failed\n");
    return QELIPMI_COMMAND_FAILED;
  }
  if (debug_flag) {
    for (uint8_t byte : answer) TracePrint(kTraceDebug, "%02x\n", unsigned(byte));
  }
  // An answer too short to hold a completion code counts as code 0 and comes out below as eight
  // zero bytes. Open then fails on it, because the id is 0.
  if (const uint8_t cc = answer.size() > QuibRawAnswerByte(0) ? answer[QuibRawAnswerByte(0)] : 0; cc != 0) {
    QEL_TRACE_ERROR("KCS pass-through exchange refused: completion code 0x%02X\n", unsigned(cc));
    if (refused != nullptr) *refused = true;
    return QELIPMI_COMMAND_FAILED;
  }
  // The min keeps the start inside a short answer. The padding to 8 bytes lets callers read the
  // status byte, the id (index 1 or 5) and a 16-bit length (up to index 4) without size checks;
  // payload readers reach further and resize again.
  data->assign(answer.begin() + long(std::min(answer.size(), QuibRawAnswerByte(1))), answer.end());
  data->resize(std::max<size_t>(data->size(), 8), 0);
  return QELIPMI_SUCCESS;
}

// Low byte first, so 300 (0x012C) is stored as 2C 01. `v` must already reach index at + 1.
void Le16(std::vector<uint8_t>& v, size_t at, size_t value) {
  v[at] = uint8_t(value);
  v[at + 1] = uint8_t(value >> 8);
}
size_t GetLe16(const std::vector<uint8_t>& v, size_t at) { return size_t(v[at] | v[at + 1] << 8); }

// The 7-byte head of a file request.
std::vector<uint8_t> FileRequest(unsigned fileType, uint8_t phase, size_t n, size_t offset, uint8_t id) {
  std::vector<uint8_t> r(7, 0);
  r[0] = kSubFile;
  r[1] = id;
  // The type takes the upper five bits and the phase the lower three, which is why the callers
  // refuse a type above 31. Type 2 in phase 4 gives 2 << 3 | 4 = 0x14.
  r[2] = uint8_t(fileType << 3 | phase);
  Le16(r, 3, n);
  Le16(r, 5, offset);
  return r;
}

// Sends the opening request until the controller assigns an id. The id
// field is at `idAt` in both request and answer.
QelIpmiStatus Open(QelIpmi* table, std::vector<uint8_t> request, size_t idAt, uint32_t answerLength,
                   std::vector<uint8_t>* answer, uint8_t* id, size_t secretFrom = SIZE_MAX) {
  request[idAt] = 0;
  uint8_t status = 0;
  // At most three tries with a one-second pause between them. A busy status is tried again, even
  // when it brings an id, while a failed exchange ends the opening at once.
  for (int attempt = 1; attempt <= kBusyAnswers; ++attempt) {
    if (Exchange(table, request, answerLength, answer, secretFrom) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
    status = (*answer)[0];
    *id = (*answer)[idAt];
    if (status == kAccepted && *id != 0) return QELIPMI_SUCCESS;
    if (status != 0xC0 && status != 0xFF) break;  // neither accepted nor busy: the status is the result
    if (attempt == kBusyAnswers) break;
    SysSleepMs(1000);
  }
  // After the third busy answer the id decides: a non-zero one lets the exchange go on, while with
  // id 0 the busy byte itself becomes the result. "Accepted" without an id is a failure, because
  // the later pieces must carry one.
  if ((status == 0xC0 || status == 0xFF) && *id != 0) return QELIPMI_SUCCESS;
  return status == kAccepted ? QELIPMI_COMMAND_FAILED : QelIpmiStatus(status);
}

QelIpmiStatus Done(const char* name, QelIpmiStatus status) {
  if (status != QELIPMI_SUCCESS) QEL_TRACE_ERROR("%s failed: %u\n", name, unsigned(status));
  return status;
}

// Sends one piece again while the controller answers "in progress"
// (bounded), so no piece is skipped.
QelIpmiStatus SendPiece(QelIpmi* table, const std::vector<uint8_t>& request, uint32_t answerLength,
                        std::vector<uint8_t>* answer, size_t secretFrom, bool more) {
  for (int wait = 0; wait < kInProgressWaits; ++wait) {
    if (Exchange(table, request, answerLength, answer, secretFrom) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
    // For the last piece (`more` false) "in progress" also counts as delivered. Earlier pieces are
    // sent up to 50 times, which is about 5 seconds of pauses.
    if (!more || (*answer)[0] != kInProgress) return QELIPMI_SUCCESS;
    SysSleepMs(100);
  }
  return QELIPMI_COMMAND_FAILED;
}

}  // namespace

QelIpmiStatus KcsPtQelProcessCmd(QelIpmi* table, const char* request, char* reply, uint32_t replyLength) {
  if (table == nullptr || request == nullptr || reply == nullptr || replyLength < 2) return QELIPMI_INVALID_PARAM;
  const size_t length = std::strlen(request);
  if (length > kMaxLength) return Done("KcsPtQelProcessCmd", QELIPMI_BAD_LENGTH);
  // A PIN given on the command line is not dumped.
  const char* pin = std::strstr(request, " -p ");
  const size_t secretAt = pin == nullptr ? SIZE_MAX : size_t(pin - request);
  std::vector<uint8_t> head(6, 0), answer;
  head[0] = kSubCommand;
  Le16(head, 1, length);
  uint8_t id = 0;
  // The opening request carries the total length but no text. The id it yields goes into byte 5 of
  // each later piece, poll and fetch.
  if (QelIpmiStatus s = Open(table, head, 5, 9, &answer, &id); s != QELIPMI_SUCCESS)
    return Done("KcsPtQelProcessCmd", s);
  size_t offset = 0;
  // The body runs at least once, so an empty request still sends one piece without text. A request
  // of 70 bytes goes out as 32, 32 and 6 bytes at offsets 0, 32 and 64.
  do {
    const size_t n = std::min(length - offset, kCommandPiece);
    std::vector<uint8_t> piece(6, 0);
    piece[0] = kSubCommand;
    Le16(piece, 1, n);
    Le16(piece, 3, offset);
    piece[5] = id;
    piece.insert(piece.end(), request + offset, request + offset + n);
    // Turns the position in the whole command line into one in this piece, behind its 6-byte head.
    // With " -p " at 40, the piece at offset 32 is masked from 6 + 40 - 32 = 14, and the piece at
    // 64 from 6, its whole text.
    const size_t secret = secretAt == SIZE_MAX ? SIZE_MAX : (secretAt <= offset ? 6 : 6 + secretAt - offset);
    if (SendPiece(table, piece, 9, &answer, secret, offset + n < length) != QELIPMI_SUCCESS)
      return Done("KcsPtQelProcessCmd", QELIPMI_COMMAND_FAILED);
    offset += n;
  } while (offset < length);
  // Count and offset stay 0 in a poll; the fetches further down use the same sub-command with both
  // filled in.
  std::vector<uint8_t> poll(6, 0);
  poll[0] = kSubResponse;
  poll[5] = id;
  size_t size = 0;
  bool ready = false;
  for (int i = 0; i < kPolls && !ready; ++i) {
    bool refused = false;
    if (Exchange(table, poll, 9, &answer, SIZE_MAX, &refused) != QELIPMI_SUCCESS) {
      // A refused poll ends the command; a call that failed is tried again.
      if (refused) return Done("KcsPtQelProcessCmd", QELIPMI_COMMAND_FAILED);
      SysSleepMs(1000);
      continue;
    }
    if (answer[0] == kInProgress) {
      SysSleepMs(100);
      continue;
    }
    size = GetLe16(answer, 1);
    ready = true;
  }
  if (!ready) return Done("KcsPtQelProcessCmd", QELIPMI_COMMAND_FAILED);
  std::memset(reply, 0, replyLength);
  // A reply without text becomes a single space. The entry check for at least 2 bytes leaves room
  // for the terminator.
  if (size == 0) {
    reply[0] = ' ';
    return QELIPMI_SUCCESS;
  }
  // One byte is kept for the terminator: a buffer of 256 takes 255 bytes of text. The buffer is
  // already zeroed, so after this failure it holds an empty string.
  if (size > replyLength - 1) {
    QEL_TRACE_ERROR("KcsPtQelProcessCmd: a reply of %zu bytes does not fit %u\n", size, unsigned(replyLength));
    return Done("KcsPtQelProcessCmd", QELIPMI_BUFFER_TOO_SMALL);
  }
  // Pieces are fetched from the count received so far, so no byte is lost or read twice.
  for (size_t received = 0; received < size;) {
    const size_t n = std::min(size - received, kReplyPiece);
    std::vector<uint8_t> fetch(6, 0);
    fetch[0] = kSubResponse;
    Le16(fetch, 1, n);
    Le16(fetch, 3, received);
    fetch[5] = id;
    if (Exchange(table, fetch, 39, &answer) != QELIPMI_SUCCESS)
      return Done("KcsPtQelProcessCmd", QELIPMI_COMMAND_FAILED);
    // The payload starts behind 6 head bytes, and Exchange guarantees just 8 bytes, so the vector
    // is grown to keep the copy inside it.
    answer.resize(std::max<size_t>(answer.size(), 6 + n), 0);
    std::memcpy(reply + received, answer.data() + 6, n);
    received += n;
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus KcsPtQelTransferFile(QelIpmi* table, const uint8_t* data, unsigned fileType, uint32_t length) {
  if (table == nullptr || (data == nullptr && length != 0) || fileType > 31) return QELIPMI_INVALID_PARAM;
  if (length > kMaxLength) return Done("KcsPtQelTransferFile", QELIPMI_BAD_LENGTH);
  // The private key's bytes are not dumped.
  const size_t secret = fileType == 2 ? 7 : SIZE_MAX;
  auto request = [&](uint8_t phase, size_t n, size_t offset, uint8_t id) {
    std::vector<uint8_t> r = FileRequest(fileType, phase, n, offset, id);
    if (phase != kPhaseUploadEnd) r.insert(r.end(), data + offset, data + offset + n);
    return r;
  };
  // The opening request already carries the first piece, so the loop below starts at offset
  // `first`.
  const size_t first = std::min<size_t>(length, kUploadPiece);
  std::vector<uint8_t> answer;
  uint8_t id = 0;
  if (QelIpmiStatus s = Open(table, request(kPhaseUploadStart, first, 0, 0), 1, 10, &answer, &id, secret);
      s != QELIPMI_SUCCESS)
    return Done("KcsPtQelTransferFile", s);
  size_t sent = first, last = 0;
  // 70 bytes go as 31 in the opening request, then 31 at offset 31 and 8 at offset 62. A file of
  // 31 bytes or fewer still gets one empty piece here before the end request.
  do {
    last = std::min<size_t>(length - sent, kUploadPiece);
    if (SendPiece(table, request(kPhaseUploadPiece, last, sent, id), 10, &answer, secret, sent + last < length) !=
        QELIPMI_SUCCESS)
      return Done("KcsPtQelTransferFile", QELIPMI_COMMAND_FAILED);
    sent += last;
  } while (sent < length);
  // The end request repeats the last piece's size with the total as offset (8 and 70 in the
  // example above) and has no payload.
  std::vector<uint8_t> end = request(kPhaseUploadEnd, last, sent, id);
  if (Exchange(table, end, 10, &answer) != QELIPMI_SUCCESS) return Done("KcsPtQelTransferFile", QELIPMI_COMMAND_FAILED);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus KcsPtQelReceiveFile(QelIpmi* table, uint8_t* buffer, unsigned fileType, uint32_t capacity) {
  if (table == nullptr || buffer == nullptr || capacity == 0 || fileType > 31) return QELIPMI_INVALID_PARAM;
  auto request = [&](uint8_t phase, size_t n, size_t offset, uint8_t id) {
    return FileRequest(fileType, phase, n, offset, id);
  };
  std::vector<uint8_t> answer;
  uint8_t id = 0;
  if (QelIpmiStatus s = Open(table, request(kPhaseDownloadStart, 0, 0, 0), 1, 10, &answer, &id); s != QELIPMI_SUCCESS)
    return Done("KcsPtQelReceiveFile", s);
  // The opening answer states the file's length in the field where a request carries its piece
  // size.
  const size_t length = GetLe16(answer, 3);
  size_t received = 0, last = 0;
  QelIpmiStatus result = QELIPMI_SUCCESS;
  if (length > capacity - 1) {
    QEL_TRACE_ERROR("KcsPtQelReceiveFile: a file of %zu bytes does not fit %u\n", length, unsigned(capacity));
    // This result survives a failing end request below, which replaces nothing but a success.
    result = QELIPMI_BUFFER_TOO_SMALL;
  } else {
    std::memset(buffer, 0, capacity);
    // A 60-byte file arrives as 29, 29 and 2 bytes at offsets 0, 29 and 58; an empty file still
    // costs one request.
    do {
      last = std::min(length - received, kDownloadPiece);
      if (Exchange(table, request(kPhaseDownloadPiece, last, received, id), 39, &answer) != QELIPMI_SUCCESS)
        return Done("KcsPtQelReceiveFile", QELIPMI_COMMAND_FAILED);
      answer.resize(std::max<size_t>(answer.size(), 7 + last), 0);
      std::memcpy(buffer + received, answer.data() + 7, last);
      received += last;
    } while (received < length);
  }
  // The exchange is closed also when the file was refused.
  if (Exchange(table, request(kPhaseDownloadEnd, last, received, id), 10, &answer) != QELIPMI_SUCCESS &&
      result == QELIPMI_SUCCESS)
    result = QELIPMI_COMMAND_FAILED;
  return Done("KcsPtQelReceiveFile", result);
}
