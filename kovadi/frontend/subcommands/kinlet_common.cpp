/*
 * Splits a method status into two error codes and prints the text of the first refused one, reads
 * the two flags of a check reply, and finds a subcommand's description in two tables, ignoring
 * case.
 */
#include "frontend/subcommands/kinlet_common.h"

#include <initializer_list>

#include "base/strutil.h"
#include "frontend/output.h"
#include "objmodel/providers/kinlet_messages.h"

namespace {
int Key(const char* reply, const char* key) {
  char value[16] = {};
  if (StrGetKeyValue(reply, key, sizeof value, value) != kStrOk) return -1;
  return value[0] == '1' ? 1 : 0;
}
}  // namespace

bool KinletStatusAccepted(uint32_t methodStatus) {
  // The low half is judged before the high half: 0x001A0002 splits into 2 and 26, and both are
  // accepted.
  const uint32_t trask = methodStatus & 0xFFFF, sd = methodStatus >> 16;
  if (trask != 0 && trask != 2) {
    if (const char* text = KinletTraskErrorText(trask)) KovadiPrintError("%s", text);
    return false;
  }
  if (sd != 0 && sd != 26) {
    if (const char* text = KinletErrorText(sd)) KovadiPrintError("%s", text);
    return false;
  }
  return true;
}

KinletCheckReply KinletReadCheck(const char* reply) { return {Key(reply, "Present"), Key(reply, "Enabled")}; }

const char* KinletCommandDescription(const char* word) {
  for (const KovadiCommandEntry* table : {kovadiCommandTable, kovadiCommandTableInternal}) {
    for (const KovadiCommandEntry* row = table; row->name != nullptr; ++row)
      if (StrEqualNoCase(row->name, word)) return row->description;
  }
  return "";
}
