// A test program that starts the controller-access table against whatever
// host library the loader finds, and prints what it sees.
//   qelipmi_tool [-d] init       start, list the null slots, the kind, stop
//   qelipmi_tool [-d] loadquib   bind the library alone
//   qelipmi_tool [-d] sel        every SEL record: id, sensor type name, date, severity, sentence
//   qelipmi_tool [-d] clearsel   erase the SEL
//   qelipmi_tool [-d] alerting   PEF alerting of the LAN channel and the SNMP community
//   qelipmi_tool [-d] alerting 0|1   turn PEF alerting off or on
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/identity.h"
#include "access/pef.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "access/sel/sel_decoder.h"
#include "base/trace.h"

namespace {

// Runs one command per process: main picks it from the words, the command starts a zeroed table or
// binds the library alone, prints the raw statuses and cleans up before it returns. Commands that
// need a working table go through WithTable, while Init handles its own table because it also
// reports on a failed start and on the state after shutdown. The exit code is 0 for success, 1 for
// a failed operation and 2 for a wrong command line.
bool Empty(const QelIpmi* table) {
  for (size_t slot = 0; slot < kQelIpmiSlotCount; ++slot) {
    if (QelIpmiSlotValue(table, slot) != nullptr) return false;
  }
  return true;
}

int Init() {
  // The memory starts zeroed, so a slot that the start does not fill reads as null in the list
  // below.
  auto* table = static_cast<QelIpmi*>(std::calloc(1, sizeof(QelIpmi)));
  uint8_t block[kQelIpmiConfigBlockSize] = {};
  QelIpmiStatus status = QelIpmiInit(table, block);
  std::printf("init=%u null=", status);
  const char* sep = "";
  size_t nulls = 0;
  for (size_t slot = 0; slot < kQelIpmiSlotCount; ++slot) {
    if (QelIpmiSlotValue(table, slot) != nullptr) continue;
    // At most eight slot numbers are printed, but counting goes on. With ten nulls the line shows
    // eight numbers and then "... (10)"; with five it shows just the five.
    if (++nulls <= 8) std::printf("%s%zu", sep, slot);
    sep = ",";
  }
  if (nulls > 8) std::printf("... (%zu)", nulls);
  // The kind is read while the table is still up, before the shutdown below.
  std::printf(" type=%d specific=%u\n", getQelType(), getSpecificQelType());
  // Shutdown runs even after a failed start, and the table is checked before its memory is freed.
  // The exit code follows the start alone; the shutdown result is just printed.
  QelIpmiStatus down = QelIpmiUninit(table);
  std::printf("uninit=%u empty=%s\n", down, Empty(table) ? "yes" : "no");
  std::free(table);
  return status == QELIPMI_SUCCESS ? 0 : 1;
}

int LoadQuib() {
  // The table is zeroed first, so the bound count and the handle reflect what loadQuib filled in.
  // Unloading follows on failure too.
  QuibFunctionTable table{};
  QelIpmiStatus status = loadQuib(&table);
  std::printf("loadQuib=%u bound=%zu handle=%s\n", status, QuibBoundCount(&table), table.handle ? "set" : "null");
  unloadQuib(&table);
  return status == QELIPMI_SUCCESS ? 0 : 1;
}

// Runs one operation on a started table.
template <typename Run>
int WithTable(Run run) {
  // The operation runs just when the start succeeded; otherwise the result is 1. Shutdown and free
  // happen on both paths, so an operation must return normally and must not keep the table
  // pointer.
  auto* table = static_cast<QelIpmi*>(std::calloc(1, sizeof(QelIpmi)));
  uint8_t block[kQelIpmiConfigBlockSize] = {};
  int rc = QelIpmiInit(table, block) == QELIPMI_SUCCESS ? run(table) : 1;
  QelIpmiUninit(table);
  std::free(table);
  return rc;
}

int Sel() {
  return WithTable([](QelIpmi* t) {
    uint16_t count = 0;
    if (t->getNumbOfSelEntries(t, &count) != QELIPMI_SUCCESS) return 1;
    std::printf("count=%u\n", count);
    // An empty log prints count=0 and succeeds. The first record that cannot be read or converted
    // ends the listing with 1, after the earlier ones have been printed.
    for (uint16_t index = 0; index < count; ++index) {
      uint8_t record[16];
      uint16_t next = 0;
      char event[256], date[64];
      uint8_t severity = 0;
      if (t->getSel(t, index, record, &next) != QELIPMI_SUCCESS ||
          t->convertSelToString(t, record, event, sizeof event, date, sizeof date, &severity) != QELIPMI_SUCCESS) {
        return 1;
      }
      // The id is stored low byte first, so bytes 0x02 0x01 print as 258. The top bit of byte 12
      // is the event direction; masking it turns 0xEF into event type 0x6F before the name lookup.
      std::printf("id=%u\ttype=%s\tdate=%s\tseverity=%u\tevent=%s\n", record[0] | (record[1] << 8),
                  sel::getSensorTypeName(record[10], record[12] & 0x7F), date, severity, event);
    }
    return 0;
  });
}

int ClearSel() {
  return WithTable([](QelIpmi* t) {
    const QelIpmiStatus status = t->clearSel(t);
    std::printf("clearSel=%u\n", status);
    return status == QELIPMI_SUCCESS ? 0 : 1;
  });
}

int Alerting() {
  return WithTable([](QelIpmi* t) {
    uint32_t state = 0;
    // The extra zero byte ends the string even when the name fills all kPetCommunityBytes.
    char community[kPetCommunityBytes + 1] = {};
    const QelIpmiStatus stateStatus = t->getPetState(t, &state);
    // Both reads are made and printed even if the first fails, so one run shows both statuses.
    const QelIpmiStatus communityStatus = t->getLanPetCommunityName(t, community);
    std::printf("getPetState=%u state=%u\ngetLanPetCommunityName=%u community=%s\n", stateStatus, state,
                communityStatus, community);
    return stateStatus == QELIPMI_SUCCESS && communityStatus == QELIPMI_SUCCESS ? 0 : 1;
  });
}

int SetAlerting(bool on) {
  return WithTable([on](QelIpmi* t) {
    const QelIpmiStatus status = t->setPetState(t, on ? 1 : 0);
    std::printf("setPetState=%u\n", status);
    return status == QELIPMI_SUCCESS ? 0 : 1;
  });
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  // The switch is accepted just as the first word, and tracing is set up before the command runs
  // so that the start is traced too.
  if (arg < argc && std::strcmp(argv[arg], "-d") == 0) {
    TraceSetMask(kTraceAll);
    TraceSetEnable(1);
    TraceSetDestination(kTraceToStdout);
    ++arg;
  }
  // Comparing with argc rejects extra words: "init x" falls through to the usage text instead of
  // running.
  if (arg + 1 == argc && std::strcmp(argv[arg], "init") == 0) return Init();
  if (arg + 1 == argc && std::strcmp(argv[arg], "loadquib") == 0) return LoadQuib();
  if (arg + 1 == argc && std::strcmp(argv[arg], "sel") == 0) return Sel();
  if (arg + 1 == argc && std::strcmp(argv[arg], "clearsel") == 0) return ClearSel();
  if (arg + 1 == argc && std::strcmp(argv[arg], "alerting") == 0) return Alerting();
  // The argument must be exactly "0" or "1", so looking at its first character is enough below,
  // and a word such as "10" changes nothing.
  if (arg + 2 == argc && std::strcmp(argv[arg], "alerting") == 0 &&
      (std::strcmp(argv[arg + 1], "0") == 0 || std::strcmp(argv[arg + 1], "1") == 0))
    return SetAlerting(argv[arg + 1][0] == '1');
  std::fprintf(stderr, "usage: qelipmi_tool [-d] init|loadquib|sel|clearsel|alerting [0|1]\n");
  return 2;
}
