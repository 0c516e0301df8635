// Event filters, alert policies, PEF alerting, the immediate alert, the SNMP
// community and the alert destinations, through the host library's typed
// calls with their time-out retries.
#include "access/pef.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "access/identity.h"
#include "access/ipmi_ops.h"
#include "access/lan.h"

namespace {

// Reads and changes the controller's alerting settings and sends an immediate alert. The public
// functions enter through an operation check that fills a QelOpContext, and later requests of the
// same call go through that context. Changes to filters, policies, IPv4 destinations and the
// alerting bit read the current record first, edit it and write it back. ReadEntry and
// ReadDestination pass their own status to QelOpReturn, so their callers do that only for a write
// that follows. IPv6 destinations travel as text in numbered blocks.
constexpr uint8_t kFilterAnswerBytes = 22;  // revision, filter number, entry
constexpr uint8_t kPolicyAnswerBytes = 5;   // revision, entry, policy, destination, string key
// Counts the data bytes of a destination record without the revision byte, which getLanCfgParam
// skips.
constexpr uint8_t kDestBytes = 13;
// A set bit turns alerting off, so the state seen by callers is the opposite of this bit.
constexpr uint8_t kAlertingDisabled = 0x20;
constexpr uint8_t kStoreNonVolatile = 0x40;
constexpr uint8_t kStoreVolatile = 0x80;
// Leaves out the two store bits at the top, so that each write can add its own.
constexpr uint8_t kAccessBits = 0x3F;
constexpr uint8_t kPrivBits = 0x0F;
// Room for the longest answer: 8 bytes before the text leave 11 characters in block 0, and 3 bytes
// leave 16 in a later block.
constexpr uint8_t kIpv6BlockAnswerMax = 19;

// One PEF parameter answer of `length` bytes (revision first).
QelIpmiStatus GetPefParam(QelIpmiPrivateData* data, uint8_t parameter, uint8_t set, uint8_t length, uint8_t* out) {
  const QuibFunctionTable* quib = data->quib;
  QuibAnswer answer;
  // The request is passed as a lambda so that QuibTypedGet can send it again after a time-out.
  const QelIpmiStatus status = QuibTypedGet(
      quib, "ZQHIPMGetPEFConfiguration", length,
      [&](uint32_t* st) { return quib->ZQHIPMGetPEFConfiguration(parameter, set, 0, st, length, kQuibTimeout); },
      &answer);
  if (status != QELIPMI_SUCCESS) return status;
  // out must have room for length bytes, the revision byte included.
  std::memcpy(out, answer.get(), length);
  return QELIPMI_SUCCESS;
}

// bytes starts with the entry number; the revision byte is found in answers only and must not be
// sent back.
QelIpmiStatus SetPefParam(QelIpmiPrivateData* data, uint8_t parameter, const uint8_t* bytes, uint8_t length) {
  const QuibFunctionTable* quib = data->quib;
  return QuibTypedSet("ZQHIPMSetPEFConfiguration",
                      [&] { return quib->ZQHIPMSetPEFConfiguration(parameter, bytes, length, kQuibTimeout); });
}

// The answer (revision first) of one filter or policy entry for the slot `name`.
QelIpmiStatus ReadEntry(const char* name, QelIpmi* table, uint8_t parameter, uint8_t entry, bool outOk,
                        uint8_t length, QelOpContext* c, uint8_t* answer) {
  uint8_t channel = 0;
  // Fills the caller's context, so that a change can write through c->data without entering the
  // operation a second time.
  QelIpmiStatus status = QelOpEnterLan(name, table, outOk, c, &channel);
  if (status == QELIPMI_SUCCESS) status = GetPefParam(c->data, parameter, entry, length, answer);
  return QelOpReturn(name, status);
}

// The context ends with this call, so this helper serves reads only; ChangeFilter keeps a context
// of its own for the write.
QelIpmiStatus ReadFilter(const char* name, QelIpmi* table, uint8_t filter, bool outOk, uint8_t* answer) {
  QelOpContext c;
  return ReadEntry(name, table, kPefParamFilterEntry, filter, outOk, kFilterAnswerBytes, &c, answer);
}

// Reads the filter's answer, lets `change` edit it (false: nothing to
// write) and writes filter number and entry back.
template <typename Change>
QelIpmiStatus ChangeFilter(const char* name, QelIpmi* table, uint8_t filter, Change change) {
  QelOpContext c;
  uint8_t answer[kFilterAnswerBytes] = {};
  const QelIpmiStatus status =
      ReadEntry(name, table, kPefParamFilterEntry, filter, true, kFilterAnswerBytes, &c, answer);
  if (status != QELIPMI_SUCCESS) return status;
  // The write names its filter in this byte, so it is taken from the argument and not from the
  // answer.
  answer[1] = filter;
  if (!change(answer)) return QELIPMI_SUCCESS;
  // Starts behind the revision byte and sends 21 of the 22 answer bytes, the filter number and
  // then the entry.
  return QelOpReturn(name, SetPefParam(c.data, kPefParamFilterEntry, answer + 1, kFilterAnswerBytes - 1));
}

// Takes the context from the caller, unlike ReadFilter, because setPefAlertPolicyTblEntryState
// goes on to write with it.
QelIpmiStatus ReadPolicy(const char* name, QelIpmi* table, uint8_t entry, bool outOk, uint8_t* answer,
                         QelOpContext* c) {
  return ReadEntry(name, table, kPefParamAlertPolicy, entry, outOk, kPolicyAnswerBytes, c, answer);
}

// Destinations count from 1, so 0 is not valid.
bool ValidDestination(uint8_t destination) { return destination >= 1 && destination <= kPetDestinations; }

// The LAN alert destination record of a valid destination number.
QelIpmiStatus ReadDestination(const char* name, QelIpmi* table, uint8_t destination, bool outOk, uint8_t* dest,
                              QelOpContext* c) {
  QelIpmiStatus status = QelOpEnter(name, table, outOk && ValidDestination(destination), c, QelOpTrace::kBanner);
  // dest[0] is the destination number, because the revision byte that filter and policy answers
  // keep is already dropped here.
  if (status == QELIPMI_SUCCESS) status = getLanCfgParam(c->data, kLanParamAlertDest, destination, 0, kDestBytes, dest);
  return QelOpReturn(name, status);
}

// block picks the piece of the text and destination the entry it belongs to. length counts the
// bytes before the characters too.
QelIpmiStatus GetSysInfoBlock(QelIpmiPrivateData* data, uint8_t block, uint8_t destination, uint8_t length,
                              uint8_t* out) {
  const QuibFunctionTable* quib = data->quib;
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      quib, "ZQHIPMGetSystemInfoParameter", length,
      [&](uint32_t* st) {
        return quib->ZQHIPMGetSystemInfoParameter(0, 0, kSysInfoPetIpv6, block, destination, length, st,
                                                  kQuibTimeout);
      },
      &answer);
  if (status != QELIPMI_SUCCESS) return status;
  std::memcpy(out, answer.get(), length);
  return QELIPMI_SUCCESS;
}

// Block number and destination are the first two of bytes. In an answer each field sits one place
// later, behind the revision byte.
QelIpmiStatus SetSysInfoBlock(QelIpmiPrivateData* data, const uint8_t* bytes, uint8_t length) {
  const QuibFunctionTable* quib = data->quib;
  return QuibTypedSet("ZQHIPMSetSystemInfoParameter", [&] {
    return quib->ZQHIPMSetSystemInfoParameter(0, kSysInfoPetIpv6, length, bytes, kQuibTimeout);
  });
}

}  // namespace

QelIpmiStatus setPetState(QelIpmi* table, uint32_t state) {
  constexpr const char* kName = "setPetState";
  QelOpContext c;
  uint8_t channel = 0;
  ChannelAccess old{};
  QelIpmiStatus status = QelLanReadAccess(kName, table, true, &c, &channel, &old);
  if (status != QELIPMI_SUCCESS) return status;
  // With old access 0x22 and a nonzero state, bit 0x20 is cleared and 0x02 is left, sent as 0x42
  // and then as 0x82. With state 0 the value stays 0x22 and goes out as 0x62 and 0xA2.
  const uint8_t access =
      uint8_t((state != 0 ? (old.access & ~kAlertingDisabled) : (old.access | kAlertingDisabled)) & kAccessBits);
  // The two upper bits go out as zero, which in IPMI leaves the channel's privilege limit
  // unchanged.
  const uint8_t privilege = uint8_t(old.privilege & kPrivBits);
  // The stored and the active setting take one command each. The stored one goes first, and if it
  // fails the active one is not sent.
  status = SetLanChanAccess(c.data, channel, uint8_t(access | kStoreNonVolatile), privilege);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  return QelOpReturn(kName, SetLanChanAccess(c.data, channel, uint8_t((access & ~kStoreNonVolatile) | kStoreVolatile),
                                             privilege));
}

QelIpmiStatus getPetState(QelIpmi* table, uint32_t* state) {
  QelOpContext c;
  uint8_t channel = 0;
  ChannelAccess now{};
  const QelIpmiStatus status = QelLanReadAccess("getPetState", table, state != nullptr, &c, &channel, &now);
  // The bit disables alerting, so a clear bit reads as 1.
  if (status == QELIPMI_SUCCESS) *state = (now.access & kAlertingDisabled) == 0 ? 1 : 0;
  return status;
}

QelIpmiStatus getPefTblEntry(QelIpmi* table, uint8_t filter, uint8_t* entry) {
  uint8_t answer[kFilterAnswerBytes] = {};
  const QelIpmiStatus status = ReadFilter("getPefTblEntry", table, filter, entry != nullptr, answer);
  // The entry begins behind the revision byte and the filter number.
  if (status == QELIPMI_SUCCESS) std::memcpy(entry, answer + 2, kPefFilterEntryBytes);
  return status;
}

QelIpmiStatus getPefTblEntryAction(QelIpmi* table, uint8_t filter, uint32_t* action) {
  uint8_t answer[kFilterAnswerBytes] = {};
  const QelIpmiStatus status = ReadFilter("getPefTblEntryAction", table, filter, action != nullptr, answer);
  // answer[3] is the second byte of the entry and holds its actions; bits outside kPefActionBits
  // are not reported.
  if (status == QELIPMI_SUCCESS) *action = answer[3] & kPefActionBits;
  return status;
}

QelIpmiStatus getPefTblEntryState(QelIpmi* table, uint8_t filter, uint32_t* state) {
  uint8_t answer[kFilterAnswerBytes] = {};
  const QelIpmiStatus status = ReadFilter("getPefTblEntryState", table, filter, state != nullptr, answer);
  // The masked bit is returned as it stands, without being turned into 0 or 1.
  if (status == QELIPMI_SUCCESS) *state = answer[3] & kPefAlertAction;
  return status;
}

QelIpmiStatus setPefTblEntryAction(QelIpmi* table, uint8_t filter, uint8_t action) {
  return ChangeFilter("setPefTblEntryAction", table, filter, [&](uint8_t* answer) {
    // Replaces the whole action byte, the alert bit included, and returns true even when the value
    // is the same, so the entry is written each time.
    answer[3] = action;
    return true;
  });
}

QelIpmiStatus setPefTblEntryState(QelIpmi* table, uint8_t filter, uint32_t state) {
  // Only 1 turns the alert on; 0, 2 or another value turns it off.
  const uint8_t wanted = state == 1 ? kPefAlertAction : 0;
  return ChangeFilter("setPefTblEntryState", table, filter, [&](uint8_t* answer) {
    // Nothing is written when the alert bit already has the wanted value, and the call still
    // succeeds.
    if ((answer[3] & kPefAlertAction) == wanted) return false;
    // The other action bits of the filter are kept.
    answer[3] = uint8_t((answer[3] & ~kPefAlertAction) | wanted);
    return true;
  });
}

QelIpmiStatus setPefAlertPolicyTblEntryState(QelIpmi* table, uint8_t entry, uint32_t state) {
  constexpr const char* kName = "setPefAlertPolicyTblEntryState";
  QelOpContext c;
  uint8_t answer[kPolicyAnswerBytes] = {};
  const QelIpmiStatus status = ReadPolicy(kName, table, entry, true, answer, &c);
  if (status != QELIPMI_SUCCESS) return status;
  answer[1] = entry;
  // Only the enable bit changes, and only a state of 1 sets it. The rest of this byte, the
  // destination and the string key go back as they were read.
  answer[2] = uint8_t(state == 1 ? (answer[2] | kPefPolicyEnabled) : (answer[2] & ~kPefPolicyEnabled));
  return QelOpReturn(kName, SetPefParam(c.data, kPefParamAlertPolicy, answer + 1, kPolicyAnswerBytes - 1));
}

QelIpmiStatus getPefAlertPolicyTblEntryState(QelIpmi* table, uint8_t entry, uint32_t* state) {
  QelOpContext c;
  uint8_t answer[kPolicyAnswerBytes] = {};
  const QelIpmiStatus status =
      ReadPolicy("getPefAlertPolicyTblEntryState", table, entry, state != nullptr, answer, &c);
  if (status == QELIPMI_SUCCESS) *state = (answer[2] & kPefPolicyEnabled) != 0 ? 1 : 0;
  return status;
}

QelIpmiStatus initiatePetAlertImmed(QelIpmi* table, uint32_t destination, uint32_t stringSelector) {
  constexpr const char* kName = "initiatePetAlertImmed";
  QelOpContext c;
  uint8_t channel = 0;
  // The channel number found here is part of the alert command, so no alert can be sent without
  // it.
  QelIpmiStatus status = QelOpEnterLan(kName, table, true, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  const QuibFunctionTable* quib = c.quib;
  return QelOpReturn(kName, QuibTypedSet("ZQHIPMAlertImmediate", [&] {
                       return quib->ZQHIPMAlertImmediate(channel, uint8_t(destination), uint8_t(stringSelector),
                                                         kQuibTimeout);
                     }));
}

QelIpmiStatus setLanPetCommunityName(QelIpmi* table, const char* community) {
  constexpr const char* kName = "setLanPetCommunityName";
  QelOpContext c;
  // A longer name is refused, never cut to the field.
  const bool fits = community != nullptr && std::strlen(community) <= kPetCommunityBytes;
  // fits is false for a null name, so the strlen calls below run only on a string that passed the
  // check.
  QelIpmiStatus status = QelOpEnter(kName, table, fits, &c, QelOpTrace::kBanner);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // The whole field is sent, padded with zeros. A name of exactly kPetCommunityBytes characters
  // has no closing zero in it, and an empty name sends zeros only.
  uint8_t field[kPetCommunityBytes] = {};
  std::memcpy(field, community, std::strlen(community));
  return QelOpReturn(kName, setLanCfgParam(c.data, kLanParamCommunity, uint8_t(kPetCommunityBytes), field));
}

QelIpmiStatus getLanPetCommunityName(QelIpmi* table, char* community) {
  constexpr const char* kName = "getLanPetCommunityName";
  QelOpContext c;
  QelIpmiStatus status = QelOpEnter(kName, table, community != nullptr, &c, QelOpTrace::kBanner);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  uint8_t field[kPetCommunityBytes] = {};
  // The last argument marks the answer as secret, which keeps the community out of the trace.
  if ((status = getLanCfgParam(c.data, kLanParamCommunity, 0, 0, uint8_t(kPetCommunityBytes), field, true)) !=
      QELIPMI_SUCCESS)
    return QelOpReturn(kName, status);
  std::memcpy(community, field, kPetCommunityBytes);
  // A full field has no zero of its own, so one is added behind it. community therefore needs
  // kPetCommunityBytes + 1 bytes.
  community[kPetCommunityBytes] = '\0';
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setPetAlertDest(QelIpmi* table, uint8_t destination, const uint8_t* address) {
  constexpr const char* kName = "setPetAlertDest";
  QelOpContext c;
  uint8_t dest[kDestBytes] = {};
  const QelIpmiStatus status = ReadDestination(kName, table, destination, address != nullptr, dest, &c);
  if (status != QELIPMI_SUCCESS) return status;
  dest[0] = destination;
  // Only bytes 3 to 6, the IPv4 address, are replaced; bytes 1, 2 and 7 to 12 go back as they were
  // read.
  std::memcpy(dest + 3, address, 4);
  return QelOpReturn(kName, setLanCfgParam(c.data, kLanParamAlertDest, kDestBytes, dest));
}

QelIpmiStatus getPetAlertDest(QelIpmi* table, uint8_t destination, uint8_t* address) {
  QelOpContext c;
  uint8_t dest[kDestBytes] = {};
  const QelIpmiStatus status = ReadDestination("getPetAlertDest", table, destination, address != nullptr, dest, &c);
  if (status == QELIPMI_SUCCESS) std::memcpy(address, dest + 3, 4);
  return status;
}

QelIpmiStatus getPetIpv6AlertDest(QelIpmi* table, uint8_t destination, char* text) {
  constexpr const char* kName = "getPetIpv6AlertDest";
  QelOpContext c;
  QelIpmiStatus status = QelOpEnter(kName, table, text != nullptr, &c, QelOpTrace::kBanner);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // Collects the text until all blocks have arrived, so a block that fails leaves the caller's
  // text untouched.
  std::unique_ptr<char[]> work(new (std::nothrow) char[256]());
  if (!work) return QelOpReturn(kName, QELIPMI_NO_MEMORY);
  uint8_t answer[kIpv6BlockAnswerMax] = {};
  // Block 0 is asked for at full size, because the length of the text is known only from its
  // answer.
  if ((status = GetSysInfoBlock(c.data, 0, destination, kIpv6BlockAnswerMax, answer)) != QELIPMI_SUCCESS)
    return QelOpReturn(kName, status);
  // A length byte below 3 holds no characters.
  size_t remaining = answer[4] > 3 ? size_t(answer[4] - 3) : 0;
  // The length byte counts three bytes besides the characters, so 23 means 20 characters. The cap
  // limits what a larger value from the controller can make the loop copy.
  remaining = std::min(remaining, kPetIpv6TextMax);
  size_t length = std::min(remaining, kPetIpv6FirstChars);
  // The characters start at 8, behind the revision byte and the seven bytes that
  // setPetIpv6AlertDest puts before them.
  std::memcpy(work.get(), answer + 8, length);
  remaining -= length;
  for (uint8_t block = 1; remaining > 0; ++block) {
    const size_t size = std::min(remaining, kPetIpv6BlockChars);
    // Later blocks are asked for at their exact size, with three bytes for revision, block number
    // and destination before the characters.
    if ((status = GetSysInfoBlock(c.data, block, destination, uint8_t(size + 3), answer)) != QELIPMI_SUCCESS)
      return QelOpReturn(kName, status);
    std::memcpy(work.get() + length, answer + 3, size);
    length += size;
    remaining -= size;
  }
  std::memcpy(text, work.get(), length);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setPetIpv6AlertDest(QelIpmi* table, uint8_t destination, const char* text) {
  constexpr const char* kName = "setPetIpv6AlertDest";
  QelOpContext c;
  // A null text counts as 0 and the scan stops after 256 characters. The entry check then refuses
  // null and a text longer than kPetIpv6TextMax.
  const size_t total = text == nullptr ? 0 : ::strnlen(text, 256);
  QelIpmiStatus status = QelOpEnter(kName, table, text != nullptr && total <= kPetIpv6TextMax, &c, QelOpTrace::kBanner);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // Block 0 carries the block number, the destination and the length before the text; 20
  // characters give a length byte of 23. The length has to fit in one byte, so kPetIpv6TextMax may
  // not go above 252.
  uint8_t block[7 + kPetIpv6BlockChars] = {0, destination, 0, uint8_t(total + 3), 0, 0, 0};
  size_t size = std::min(total, kPetIpv6FirstChars);
  std::memcpy(block + 7, text, size);
  // An empty text still sends this block, with length 3, which getPetIpv6AlertDest reads as no
  // characters. The loop below then does not run.
  if ((status = SetSysInfoBlock(c.data, block, uint8_t(7 + size))) != QELIPMI_SUCCESS)
    return QelOpReturn(kName, status);
  size_t done = size;
  for (uint8_t number = 1; done < total; ++number) {
    size = std::min(total - done, kPetIpv6BlockChars);
    block[0] = number;
    block[1] = destination;
    // Later blocks have only two bytes before the text, so the characters overwrite the rest of
    // the head of block 0.
    std::memcpy(block + 2, text + done, size);
    // Just 2 + size bytes are sent, so characters left over from an earlier, longer block stay
    // behind.
    if ((status = SetSysInfoBlock(c.data, block, uint8_t(2 + size))) != QELIPMI_SUCCESS)
      return QelOpReturn(kName, status);
    done += size;
  }
  return QELIPMI_SUCCESS;
}
