// The simulated controller's one-shot actions (token 20), logs and core dump
// (21), files (22, user certificates 28), session table and close (23, 46),
// POST result (240) and firmware-update status with its rollback (241).
// Every effect that cannot be real here is journalled.
//   store "actions.refuse"  one byte: the completion code every action gets
//   store "log.N"           log N (1 controller, 2 core dump, 3 trace)
//   store "file.T.N"        file of token T at index N; "file.22.4" the CSR status
//   store "sessions"        the session table in its wire form
//   store "post", "fwstatus"
//   store "fwwalk"          a TFTP update's start (8, LE, seconds on the clock)
//   store "fwwalk.script"   its steps: state code (4, LE), seconds (1); the
//                           last step lasts for ever. Without it: ready 3 s,
//                           in progress 9 s (the percentage walks), complete
// While "fwwalk" is stored the status answers the step the clock is in.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "sim_objects.h"
#include "sim_registry.h"
#include "sim_state.h"
#include "sim_tokens.h"
#include "sim_x509.h"

namespace {

using namespace qelsim;

// Stands in for a controller's objects: each token has a reader, a writer or both, listed in
// kObjects, and they share state only through the store. Readers answer the stored record or, for
// many objects, a built-in default; writers check index and data, change the store and journal
// what they did. Some actions feed later reads: a certificate request leaves files that ReadCert
// returns, and a TFTP update leaves a start time from which WalkStatus works out the progress at
// each read. No timer or thread is involved.
std::string Key(const char* kind, unsigned a, int b = -1) {
  char key[40];
  if (b < 0) {
    std::snprintf(key, sizeof key, "%s.%u", kind, a);
  } else {
    std::snprintf(key, sizeof key, "%s.%u.%d", kind, a, b);
  }
  return key;
}

std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// --- TFTP update --------------------------------------------------------------

// Offsets of the firmware settings record (token 16) in its full-width form.
constexpr size_t kFwTftpPathAt = 56, kFwTftpPathArea = 256, kFwTftpIpAt = 346, kFwTftpIpArea = 40;
// WalkStatus compares only with kFwRunning, the one state that reports a percentage.
constexpr uint32_t kFwReady = 0x4006000A, kFwRunning = 0x40060004, kFwComplete = 0x40060006;
// Five bytes a step, the state code low byte first and then its seconds: 3 s, 9 s and a final
// step.
constexpr uint8_t kDefaultWalk[] = {0x0A, 0x00, 0x06, 0x40, 3, 0x04, 0x00, 0x06, 0x40, 9, 0x06, 0x00, 0x06, 0x40, 1};
static_assert(kFwReady == 0x4006000A && kFwRunning == 0x40060004 && kFwComplete == 0x40060006);

// Reads a text stored as a length byte and its characters. The length is limited by the field's
// area and by the bytes left in the record, so a length byte of 60 in a 40-byte area yields at
// most 40 characters.
std::string Text8(const std::vector<uint8_t>& record, size_t at, size_t area) {
  if (at >= record.size()) return {};
  const size_t n = std::min<size_t>({record[at], area, record.size() - at - 1});
  return std::string(record.begin() + long(at + 1), record.begin() + long(at + 1 + n));
}

uint64_t Now() { return uint64_t(std::time(nullptr)); }

// The controller fetches the image from the server its settings name.
void TftpStarted() {
  std::string address, path;
  // Without the schema the update still starts, with an empty address and path in the journal.
  if (const TokenSchema* fw = FindTokenSchema(16)) {
    const std::vector<uint8_t> record = TokenLoad(*fw, 0);
    address = Text8(record, kFwTftpIpAt, kFwTftpIpArea);
    path = Text8(record, kFwTftpPathAt, kFwTftpPathArea);
  }
  Journal("tftp-fetch " + address + " " + path);
  std::vector<uint8_t> start(8);
  const uint64_t now = Now();
  for (int b = 0; b < 8; ++b) start[size_t(b)] = uint8_t(now >> (8 * b));
  // Storing the start is all that sets the update going; a second start overwrites it and the
  // steps begin again.
  StorePut("fwwalk", start);
}

// The status record of the step the clock is in, or nothing without a walk.
bool WalkStatus(std::vector<uint8_t>* data) {
  std::vector<uint8_t> start;
  // False sends ReadFwStatus on to the stored or default status.
  if (!StoreGet("fwwalk", &start) || start.size() != 8) return false;
  uint64_t begun = 0;
  for (int b = 0; b < 8; ++b) begun |= uint64_t(start[size_t(b)]) << (8 * b);
  std::vector<uint8_t> script;
  // A script must be whole five-byte steps and hold at least one; otherwise the default is used,
  // so the reads at step + 4 stay in range.
  if (!StoreGet("fwwalk.script", &script) || script.size() < 5 || script.size() % 5 != 0) script.assign(std::begin(kDefaultWalk), std::end(kDefaultWalk));
  // A clock set back to before the start counts as no time passed, which keeps the unsigned
  // difference from wrapping.
  uint64_t elapsed = Now() > begun ? Now() - begun : 0;
  size_t step = 0;
  // Finished steps are taken off the elapsed time, and the last is never left. With the default
  // script, 6 s after the start the first step uses up 3, leaving 3 s into the running step.
  while (step + 5 < script.size() && elapsed >= script[step + 4]) {
    elapsed -= script[step + 4];
    step += 5;
  }
  const uint32_t code = uint32_t(script[step]) | uint32_t(script[step + 1]) << 8 | uint32_t(script[step + 2]) << 16 |
                        uint32_t(script[step + 3]) << 24;
  const uint8_t seconds = script[step + 4];
  // Those 3 s of 9 give 33 percent. The limit holds a running last step at 100, and the test for
  // zero seconds avoids a division by zero.
  const uint32_t done = code == kFwRunning && seconds != 0 ? uint32_t(std::min<uint64_t>(elapsed, seconds) * 100 / seconds) : 0;
  // Sixteen bytes: state, percentage done and total, each four bytes low byte first, then four
  // zeros. The total is 100 only while running.
  data->assign(16, 0);
  for (int b = 0; b < 4; ++b) {
    (*data)[size_t(b)] = uint8_t(code >> (8 * b));
    (*data)[size_t(4 + b)] = uint8_t(done >> (8 * b));
    (*data)[size_t(8 + b)] = uint8_t(code == kFwRunning ? 100u >> (8 * b) : 0);
  }
  return true;
}

// --- token 20 --------------------------------------------------------------

constexpr const char* kActions[] = {nullptr,        "hard-reset",       "soft-reset",    "graceful-reset",
                                    "config-reset", "clear-log",        "clear-coredump", "fw-update-phase1",
                                    "fw-update-phase2", "test-email",   "generate-csr",  "clear-asr-screen",
                                    "vm-disconnect", nullptr,           "tftp-update",   "vmkey-reset"};

// A real request over the subject record (token 9), signed by the key the
// controller keeps; the status word (file 22.4) says 0 done, 13 failed.
constexpr uint8_t kCsrDone = 0, kCsrFailed = 13, kCsrNone = 14;
// The position is the field number in token 9. Field 0 is the key size and not part of the
// subject, so the loop in GenerateCsr starts at 1.
constexpr const char* kCsrFields[] = {nullptr, "CN", "O", "OU", "L", "ST", "C", "emailAddress"};

void GenerateCsr() {
  const TokenSchema* schema = FindTokenSchema(9);
  std::optional<std::string> csr;
  if (schema != nullptr) {
    const std::vector<uint8_t> record = TokenLoad(*schema, 0);
    std::vector<std::pair<std::string, std::string>> subject;
    for (size_t i = 1; i < std::size(kCsrFields); ++i)
      subject.emplace_back(kCsrFields[i], TokenFieldValue(*schema, record, i));
    std::vector<uint8_t> stored;
    // A key stored by an earlier request is passed in again; an empty text means there is none
    // yet.
    std::string key = StoreGet("csr.key", &stored) ? std::string(stored.begin(), stored.end()) : std::string();
    const unsigned bits = TokenFieldValue(*schema, record, 0) == "2048" ? 2048 : 1024;
    // The first subject entry is CN. If it is empty no request is made, and the status becomes 13.
    if (!subject[0].second.empty()) csr = MakeCsr(subject, bits, &key);
    if (csr) StorePut("csr.key", Bytes(key.c_str()));
  }
  // After a failure an earlier request stays in file 22.3, so the status in 22.4 has to be read
  // with it.
  if (csr) StorePut("file.22.3", Bytes(csr->c_str()));
  const uint8_t status[1] = {csr ? kCsrDone : kCsrFailed};
  StorePut("file.22.4", status);
}

// Runs one action, named by a single data byte. Codes without a name in kActions (0 and 13) are
// refused, and actions without a case below are only journalled.
uint8_t Act(uint8_t index, uint16_t, std::span<const uint8_t> data) {
  if (data.size() != 1 || data[0] >= std::size(kActions) || kActions[data[0]] == nullptr) return kCcInvalidDataField;
  const uint8_t code = data[0];
  // Only code 9 takes an index, from 1 to 4; all others need index 0. Code 9 with index 0 and code
  // 1 with index 2 are both refused.
  if ((code == 9) != (index != 0) || index > 4) return kCcInvalidDataField;
  std::vector<uint8_t> refuse;
  // The forced refusal comes before any effect, so a refused action changes nothing and leaves no
  // journal line.
  if (StoreGet("actions.refuse", &refuse) && !refuse.empty() && refuse[0] != 0) return refuse[0];
  switch (code) {
    case 4:
      for (const std::string& key : StoreKeys()) {
        // Only keys that begin with "extcfg." go; logs, files and sessions survive the reset.
        if (key.rfind("extcfg.", 0) == 0) StoreErase(key);
      }
      break;
    // An empty log is stored instead of erasing the key, because ReadLog answers its default text
    // when the key is missing.
    case 5: StorePut("log.1", {}); break;
    case 6: StorePut("log.2", {}); break;
    // A failed request does not fail the action: 0 is still returned, and the failure shows only
    // in file 22.4.
    case 10: GenerateCsr(); break;
    case 14: TftpStarted(); break;
    default: break;
  }
  Journal(std::string("action ") + kActions[code] + " index " + std::to_string(index));
  return 0;
}

// --- token 21 --------------------------------------------------------------

const char* DefaultLog(uint8_t index) {
  switch (index) {
    case 1:
      return "Sat Dec 26 2026 10:00:00 kovadi: login success (username=root, type=KOVADI)\n"
             "Sat Dec 26 2026 10:05:00 web: session closed (username=admin)\n";
    case 2: return "core: stand-in controller core dump\n";
    case 3: return "trace: firmware start\ntrace: network up\n";
    default: return nullptr;
  }
}

uint8_t ReadLog(uint8_t index, std::vector<uint8_t>* data) {
  const char* fallback = DefaultLog(index);
  // The built-in text also decides which logs exist: an index outside 1-3 is not present, even if
  // the store has a record for it.
  if (fallback == nullptr) return kCcNotPresent;
  if (!StoreGet(Key("log", index), data)) *data = Bytes(fallback);
  return 0;
}

// --- tokens 22 and 28 -------------------------------------------------------

// The readable view of a stored certificate, made from its X.509 fields;
// bytes that are no certificate get a fixed view naming their size.
std::optional<std::vector<uint8_t>> View(const std::vector<uint8_t>& file, unsigned index) {
  if (std::optional<std::string> text = X509View(file)) return Bytes(text->c_str());
  char text[200];
  std::snprintf(text, sizeof text,
                "subject=/C=US/ST=Texas/L=Round Rock/O=Stand-in/OU=Remote Access/CN=standin-%u\n"
                "issuer=/C=US/CN=Stand-in CA\nserial=%02X\nnotBefore=Jan  1 00:00:00 2026 GMT\n"
                "notAfter=Jan  1 00:00:00 2036 GMT\nbytes=%zu\n",
                index, index, file.size());
  return Bytes(text);
}

// Indexes 1 to 3 return the stored bytes, 4 the status of the certificate request, and 5 and 6 the
// readable views of files 1 and 2.
uint8_t ReadCert(uint8_t index, std::vector<uint8_t>* data) {
  std::vector<uint8_t> file;
  switch (index) {
    case 1: case 2: case 3:
      return StoreGet(Key("file", 22, index), data) ? 0 : kCcNotPresent;
    case 4:
      // Before any request has been generated the status is 14, so the caller gets an answer and
      // not an error.
      if (!StoreGet(Key("file", 22, 4), data)) *data = {kCsrNone};
      return 0;
    case 5: case 6:
      if (!StoreGet(Key("file", 22, index - 4), &file)) return kCcNotPresent;
      if (auto view = View(file, index - 4)) {
        *data = *view;
        return 0;
      }
      return kCcNotPresent;
    default: return kCcNotPresent;
  }
}

uint8_t Store(unsigned token, uint8_t index, std::span<const uint8_t> data) {
  StorePut(Key("file", token, index), data);
  Journal("file " + std::to_string(token) + "." + std::to_string(index) + " " + std::to_string(data.size()) +
          " bytes");
  return 0;
}

uint8_t WriteCert(uint8_t index, uint16_t, std::span<const uint8_t> data) {
  // 3 and 4 are left out because GenerateCsr writes them, and 5 and 6 because they are views.
  // Files 7 and 9 can be written but ReadCert does not return them.
  if (index != 1 && index != 2 && index != 7 && index != 9) return kCcInvalidDataField;
  return Store(22, index, data);
}

uint8_t ReadUserCert(uint8_t index, std::vector<uint8_t>* data) {
  std::vector<uint8_t> file;
  // The same range of 1 to 32 is kept by WriteUserCert. The answer is the readable view, not the
  // bytes that were written.
  if (index == 0 || index > 32 || !StoreGet(Key("file", 28, index), &file)) return kCcNotPresent;
  auto view = View(file, index);
  if (!view) return kCcNotPresent;
  *data = *view;
  return 0;
}

uint8_t WriteUserCert(uint8_t index, uint16_t, std::span<const uint8_t> data) {
  if (index == 0 || index > 32) return kCcInvalidDataField;
  return Store(28, index, data);
}

// --- tokens 23 and 46 -------------------------------------------------------

struct Session {
  // The record is kept whole, so ReadSessions and CloseSession can write it back unchanged; id and
  // user are copied out for matching.
  std::vector<uint8_t> wire;
  uint16_t id;
  std::string user;
};

std::vector<uint8_t> SessionWire(uint8_t type, uint32_t time, std::initializer_list<uint8_t> ip, uint8_t flags,
                                 const char* user, uint16_t id) {
  // type, time (LE32), address, flags, user length, user, address text length (0), id (LE16)
  const size_t userLength = std::strlen(user);
  // For "root" with a four-byte address this is 5 + 4 + 2 + 4 + 3 = 18 bytes, the size Sessions
  // works out when it reads the record back.
  std::vector<uint8_t> w(5 + ip.size() + 2 + userLength + 3, 0);
  auto at = w.begin();
  *at++ = type;
  for (int shift = 0; shift < 32; shift += 8) *at++ = uint8_t(time >> shift);
  at = std::copy(ip.begin(), ip.end(), at);
  *at++ = flags;
  *at++ = uint8_t(userLength);
  at = std::copy(user, user + userLength, at);
  *at++ = 0;  // no address text
  *at++ = uint8_t(id);
  *at = uint8_t(id >> 8);
  return w;
}

std::vector<uint8_t> DefaultSessions() {
  std::vector<uint8_t> all = SessionWire(5, 1798279200, {127, 0, 0, 1}, 0, "root", 1);
  const std::vector<uint8_t> gui = SessionWire(4, 1798282800, {192, 168, 0, 10}, 3, "admin", 2);
  all.insert(all.end(), gui.begin(), gui.end());
  return all;
}

// Splits the table into records. Their size varies with two embedded lengths, so each must be
// measured before the next can be found, and reading stops at the first one that does not fit.
std::vector<Session> Sessions() {
  std::vector<uint8_t> bytes;
  if (!StoreGet("sessions", &bytes)) bytes = DefaultSessions();
  std::vector<Session> out;
  size_t at = 0;
  while (at + 13 <= bytes.size()) {
    const size_t start = at;
    const size_t user = bytes[at + 10];
    // The address length sits behind the user name, so the name must be known to fit before that
    // byte is read.
    if (at + 11 + user + 1 > bytes.size()) break;
    const size_t address = bytes[at + 11 + user];
    // Twelve bytes surround the two texts and the id takes two more: "root" without address text
    // ends at 12 + 4 + 0 + 2 = 18.
    const size_t end = at + 12 + user + address + 2;
    if (end > bytes.size()) break;
    Session s;
    s.user.assign(bytes.begin() + long(at + 11), bytes.begin() + long(at + 11 + user));
    s.id = uint16_t(bytes[end - 2] | bytes[end - 1] << 8);
    s.wire.assign(bytes.begin() + long(start), bytes.begin() + long(end));
    out.push_back(s);
    at = end;
  }
  return out;
}

uint8_t ReadSessions(uint8_t index, std::vector<uint8_t>* data) {
  if (index != 0) return kCcNotPresent;
  for (const Session& s : Sessions()) data->insert(data->end(), s.wire.begin(), s.wire.end());
  return 0;
}

uint8_t CloseSession(uint8_t index, uint16_t, std::span<const uint8_t> data) {
  // The data is an id, low byte first, a name length and the name. The size is tested before
  // data[2] is read, and the name must fill the rest exactly.
  if (index != 0 || data.size() < 3 || data.size() != size_t(3 + data[2])) return kCcRequestLengthInvalid;
  const uint16_t id = uint16_t(data[0] | data[1] << 8);
  const std::string user(data.begin() + 3, data.end());
  std::vector<uint8_t> kept;
  size_t closed = 0;
  for (const Session& s : Sessions()) {
    // A name takes precedence and closes every session of that user; the id counts only without
    // one, and 0xFFFF then matches all sessions.
    const bool match = user.empty() ? (id == 0xFFFF || s.id == id) : s.user == user;
    if (match) {
      ++closed;
    } else {
      kept.insert(kept.end(), s.wire.begin(), s.wire.end());
    }
  }
  // Nothing is stored or journalled if no session matched.
  if (closed == 0) return kCcInvalidDataField;
  // The remaining records replace the whole table. Closing id 2 of the default sessions stores
  // just the 18-byte "root" record.
  StorePut("sessions", kept);
  Journal(user.empty() ? "session-close id " + std::to_string(id) : "session-close user " + user);
  return 0;
}

// --- tokens 240 and 241 ------------------------------------------------------

uint8_t ReadPost(uint8_t index, std::vector<uint8_t>* data) {
  if (index != 0) return kCcNotPresent;
  if (!StoreGet("post", data)) data->assign(251, 0);
  return 0;
}

// The 12 bytes not listed are zero, which gives the same 16-byte layout that WalkStatus fills.
constexpr uint8_t kNoUpdate[16] = {0x09, 0x00, 0x06, 0x40};

uint8_t ReadFwStatus(uint8_t index, std::vector<uint8_t>* data) {
  if (index != 0) return kCcNotPresent;
  // A started TFTP update takes precedence over a stored "fwstatus".
  if (!WalkStatus(data)) *data = StoreGetOr("fwstatus", kNoUpdate);
  return 0;
}

// The rollback is only journalled, with its data byte; the status that ReadFwStatus answers does
// not change.
uint8_t Rollback(uint8_t index, uint16_t, std::span<const uint8_t> data) {
  if (index != 0 || data.size() != 1) return kCcInvalidDataField;
  Journal("fw-rollback " + std::to_string(data[0]));
  return 0;
}

// Each row is token, reader, writer; nullptr marks a direction the token does not have, such as
// reading the actions of token 20.
constexpr SimObjectRow kObjects[] = {
    {20, nullptr, Act},
    {21, ReadLog, nullptr},
    {22, ReadCert, WriteCert},
    {23, ReadSessions, nullptr},
    {28, ReadUserCert, WriteUserCert},
    {46, nullptr, CloseSession},
    {240, ReadPost, nullptr},
    {241, ReadFwStatus, Rollback},
};
const SimObjectTable kTable{kObjects};

}  // namespace
