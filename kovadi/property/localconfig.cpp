// Local configuration properties: the switches that disable configuration
// from the local server and during POST.
#include "property/consred.h"
#include "property/record_props.h"

using namespace recprop;

namespace {

// Reads and writes two one-byte switches, each through its own pair of controller slots but in the
// same record type. A getter checks the buffer, fetches a fresh record and prints one byte of it;
// a setter parses the text before it touches the controller. A missing table, a missing slot and a
// failed call all give the same lower-layer error.
SyscoreStatus GetSwitch(GetSlot<QelConfigDisable> slot, size_t byte, char* buffer, uint16_t length) {
  SyscoreStatus status = CheckBuffer(buffer, length, 2);
  if (status != SYSCORE_SUCCESS) return status;
  // A record of this call, kept on the stack.
  QelConfigDisable record{};
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr || (g_pQelIpmi->*slot)(g_pQelIpmi, &record) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SyscoreFlagText(buffer, length, record.bytes[byte]);
}

// The record is zero except for the one byte, so the mask has to tell which switch is meant: 0x1
// goes with byte 0 and 0x2 with byte 1.
SyscoreStatus SetSwitch(SetSlot<QelConfigDisable> slot, uint16_t mask, size_t byte, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  QelConfigDisable record{};
  record.bytes[byte] = flag;
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr || (g_pQelIpmi->*slot)(g_pQelIpmi, mask, &record) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

}  // namespace

int LocalConfigGetBbbConfDisable(char* b, uint16_t n) { return GetSwitch(&QelIpmi::QelGetQelPostConfigDisable, 0, b, n); }
int LocalConfigSetBbbConfDisable(const char* v) { return SetSwitch(&QelIpmi::QelSetQelPostConfigDisable, 0x1, 0, v); }
int LocalConfigGetLocalCfgDisable(char* b, uint16_t n) {
  return GetSwitch(&QelIpmi::QelGetQelLocalConfigDisable, 1, b, n);
}
int LocalConfigSetLocalCfgDisable(const char* v) { return SetSwitch(&QelIpmi::QelSetQelLocalConfigDisable, 0x2, 1, v); }

// Two switches and the closing null row.
const PropertyTableEntry oemLocalConfigPropertyTable[3] = {
    {"bbb_conf_Disable", LocalConfigGetBbbConfDisable, LocalConfigSetBbbConfDisable},
    {"local_cfg_disable", LocalConfigGetLocalCfgDisable, LocalConfigSetLocalCfgDisable},
    {nullptr, nullptr, nullptr},
};
