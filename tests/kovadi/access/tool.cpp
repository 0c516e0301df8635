// A test program that starts the controller-access table against whatever
// host library the loader finds, and prints what it sees.
//   qelipmi_tool [-d] init       start, list the null slots, the kind, stop
//   qelipmi_tool [-d] loadquib   bind the library alone
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

bool Empty(const QelIpmi* table) {
  for (size_t slot = 0; slot < kQelIpmiSlotCount; ++slot) {
    if (QelIpmiSlotValue(table, slot) != nullptr) return false;
  }
  return true;
}

int Init() {
  auto* table = static_cast<QelIpmi*>(std::calloc(1, sizeof(QelIpmi)));
  uint8_t block[kQelIpmiConfigBlockSize] = {};
  QelIpmiStatus status = QelIpmiInit(table, block);
  std::printf("init=%u null=", status);
  const char* sep = "";
  size_t nulls = 0;
  for (size_t slot = 0; slot < kQelIpmiSlotCount; ++slot) {
    if (QelIpmiSlotValue(table, slot) != nullptr) continue;
    if (++nulls <= 8) std::printf("%s%zu", sep, slot);
    sep = ",";
  }
  if (nulls > 8) std::printf("... (%zu)", nulls);
  std::printf(" type=%d specific=%u\n", getQelType(), getSpecificQelType());
  QelIpmiStatus down = QelIpmiUninit(table);
  std::printf("uninit=%u empty=%s\n", down, Empty(table) ? "yes" : "no");
  std::free(table);
  return status == QELIPMI_SUCCESS ? 0 : 1;
}

int LoadQuib() {
  QuibFunctionTable table{};
  QelIpmiStatus status = loadQuib(&table);
  std::printf("loadQuib=%u bound=%zu handle=%s\n", status, QuibBoundCount(&table), table.handle ? "set" : "null");
  unloadQuib(&table);
  return status == QELIPMI_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "-d") == 0) {
    TraceSetMask(kTraceAll);
    TraceSetEnable(1);
    TraceSetDestination(kTraceToStdout);
    ++arg;
  }
  if (arg + 1 == argc && std::strcmp(argv[arg], "init") == 0) return Init();
  if (arg + 1 == argc && std::strcmp(argv[arg], "loadquib") == 0) return LoadQuib();
  std::fprintf(stderr, "usage: qelipmi_tool [-d] init|loadquib\n");
  return 2;
}
