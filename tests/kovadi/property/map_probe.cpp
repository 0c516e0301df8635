// Starts and stops the object model as a local run does, over the real
// access layer, and reports what stood in between:
//   map=<MapInit status> table=<set|null> ovlek=<0|1> mw=<0|1> session=<status>
//   unmap=<MapUninit status> table=<set|null>
// The exit status is MapInit's.
#include <cstdio>

#include "objmodel/map.h"
#include "base/sys.h"
#include "property/syscore.h"

int main() {
  SysSetSleepHook([](uint32_t) {});
  const ObjMgrStatus status = MapInit();
  std::printf("map=%u table=%s", unsigned(status), g_pQelIpmi != nullptr ? "set" : "null");
  if (status == 0) {
    MapSession* session = nullptr;
    const ObjMgrStatus opened = MapOpenSession(&session);
    std::printf(" ovlek=%d mw=%d session=%u", SyscoreIsOvlekPresent(), SyscoreKcsPtCheckMw(), unsigned(opened));
  }
  const ObjMgrStatus stopped = MapUninit();
  std::printf("\nunmap=%u table=%s\n", unsigned(stopped), g_pQelIpmi != nullptr ? "set" : "null");
  return int(status);
}
