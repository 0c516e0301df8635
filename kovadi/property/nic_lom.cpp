// NIC selection and the LAN-on-motherboard status: one byte from the
// controller turned into a word; a failed read writes "Unknown" and gives 11.
#include <cstdio>
#include <cstring>

#include "property/netprop.h"
#include "property/network.h"

namespace {

// Reads one status byte from the controller and turns it into a word for the caller's buffer. The
// five public getters differ only in their row of kGetters, which Get uses to choose the slot, the
// request and the trace texts. Text then decodes the byte, falling back to "Unknown" for values it
// has no word for.
constexpr const char* kUnknown = "Unknown";

struct Word {
  uint8_t value;
  const char* text;
};

constexpr Word kSelection[] = {
    {0, "Shared"}, {1, "Shared with failover (LOM2)"}, {2, "Dedicated"}, {3, "Shared with failover - All LOMs"}};
constexpr Word kLinkStatus[] = {{0, "No"}, {1, "Yes"}};
constexpr Word kLinkSpeed[] = {{0, "10Mb/s"}, {1, "100Mb/s"}, {2, "1Gb/s"}};
constexpr Word kLinkMode[] = {{0, "Half Duplex"}, {1, "Full Duplex"}};

template <size_t N>
const char* Lookup(const Word (&words)[N], uint8_t value) {
  for (const Word& w : words) {
    if (w.value == value) return w.text;
  }
  return kUnknown;
}

enum class Kind : uint8_t { kSelection, kActiveLom, kLinkStatus, kLinkSpeed, kLinkMode };

struct Getter {
  Kind kind;
  // Sent in the same byte that receives the answer.
  uint8_t selector;   // of the LOM status request
  const char* label;  // of the trace lines
  const char* value;  // name of the value in the last trace line
};

// The public getters pick their rows by position, so the order must stay. Speed and mode send the
// same selector, 2, and decode different halves of the answer.
constexpr Getter kGetters[] = {
    {Kind::kSelection, 0, "", "val"},
    {Kind::kActiveLom, 0, "activelom ", "activeLOM"},
    {Kind::kLinkStatus, 1, "linkstatus ", "linkStatus"},
    {Kind::kLinkSpeed, 2, "linkspeed ", "linkSpeed"},
    {Kind::kLinkMode, 2, "linkmode ", "linkMode"},
};

// The result may point into number, so the caller must keep that array as long as it uses the
// text.
const char* Text(Kind kind, uint8_t byte, char (&number)[16]) {
  switch (kind) {
    case Kind::kSelection: return Lookup(kSelection, byte);
    case Kind::kActiveLom:
      if (byte == 0) return "None";
      if (byte == 255) return kUnknown;
      std::snprintf(number, sizeof number, "NIC%d", int(byte));
      return number;
    case Kind::kLinkStatus: return Lookup(kLinkStatus, byte);
    // Speed is the low half and duplex the high half: 0x12 reads as "1Gb/s" and "Full Duplex".
    case Kind::kLinkSpeed: return Lookup(kLinkSpeed, uint8_t(byte & 0x0F));
    case Kind::kLinkMode: return Lookup(kLinkMode, uint8_t(byte >> 4));
  }
  return kUnknown;
}

int Get(const Getter& g, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  QEL_TRACE_DEBUG("NicGetNicSelection - before %scall\n", g.label);
  uint8_t byte = g.selector;
  // Preset to a failure so that a table not started ends like a failed read.
  QelIpmiStatus status = QELIPMI_INVALID_PARAM;
  if (g_pQelIpmi != nullptr) {
    status = g.kind == Kind::kSelection ? g_pQelIpmi->getNicSelection(g_pQelIpmi, &byte)
                                        : g_pQelIpmi->getLOMStatus(g_pQelIpmi, &byte);
  }
  QEL_TRACE_DEBUG("NicGetNicSelection - after %scall\n", g.label);
  char number[16] = {};
  const char* text = status == QELIPMI_SUCCESS ? Text(g.kind, byte, number) : kUnknown;
  QEL_TRACE_DEBUG("NicGetNicSelection - %s = %s\n", g.value, text);
  // The text is copied before the read status is examined, because a failed read must still leave
  // "Unknown" in the buffer.
  const SyscoreStatus copied = SyscoreCopyText(buffer, length, text, std::strlen(text), SyscoreFit::InvalidParam);
  // A failed read outranks the result of the copy.
  if (status != QELIPMI_SUCCESS) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(copied);
}

}  // namespace

int NicGetNicSelection(char* buffer, uint16_t length) { return Get(kGetters[0], buffer, length); }
int NicGetActiveLOM(char* buffer, uint16_t length) { return Get(kGetters[1], buffer, length); }
int NicGetLOMLinkStatus(char* buffer, uint16_t length) { return Get(kGetters[2], buffer, length); }
int NicGetLOMLinkSpeed(char* buffer, uint16_t length) { return Get(kGetters[3], buffer, length); }
int NicGetLOMLinkMode(char* buffer, uint16_t length) { return Get(kGetters[4], buffer, length); }
