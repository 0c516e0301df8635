// A test program that starts the object model over the real controller-access
// layer (against whatever host library the loader finds) and runs one
// request, printing what it got.
//   svc_tool get PATH PROPERTY [LENGTH]          -> "<status> <value>"
//   svc_tool set PATH PROPERTY VALUE             -> "<status>"
//   svc_tool invoke PATH METHOD [INPUT [LENGTH]] -> "<status> <method status> <output>"
//   svc_tool snmp-community VALUE                -> "<status>" (the property setter itself)
// Sleeps are counted, not slept (the start-up's pause aside); "sleeps=<n>" ends the output when any.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "objmodel/map.h"
#include "objmodel/objmgr.h"
#include "base/sys.h"
#include "property/services.h"
#include "property/syscore.h"
#include "real_access.h"

namespace {

uint32_t g_sleeps = 0;

int Run(MapSession* session, int argc, char** argv) {
  const std::string command = argv[1];
  if (command == "get" && argc >= 4) {
    const uint16_t length = argc >= 5 ? uint16_t(std::atoi(argv[4])) : 256;
    std::vector<char> buffer(length + 1, '\0');
    const ObjMgrStatus status = ObjMgrGetProperty(session, argv[2], argv[3], length, buffer.data());
    std::printf("%u %s\n", status, buffer.data());
    return 0;
  }
  if (command == "set" && argc >= 5) {
    std::printf("%u\n", ObjMgrSetProperty(session, argv[2], argv[3], argv[4]));
    return 0;
  }
  if (command == "invoke" && argc >= 4) {
    std::string input = argc >= 5 ? argv[4] : "";
    const uint32_t length = argc >= 6 ? uint32_t(std::atoi(argv[5])) : 256;
    std::vector<char> output(length + 1, '\0');
    uint32_t methodStatus = 0;
    const ObjMgrStatus status = ObjMgrInvokeMethod(session, argv[2], argv[3], argc >= 5 ? input.data() : nullptr,
                                                   length, output.data(), &methodStatus);
    std::printf("%u %u %s\n", status, methodStatus, output.data());
    return 0;
  }
  if (command == "snmp-community" && argc >= 3) {
    std::printf("%d\n", SnmpSetCommunityName(argv[2]));
    return 0;
  }
  std::fprintf(stderr, "usage: svc_tool get|set|invoke|snmp-community ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  SysSetSleepHook([](uint32_t) { ++g_sleeps; });
  SyscoreSetAccessOps(&kRealAccess);
  ObjMgrSetClassRegistry(nullptr);
  if (MapInit() != 0) {
    std::printf("object model did not start\n");
    return 1;
  }
  g_sleeps = 0;  // the start-up's own settling pause is not counted
  MapSession* session = nullptr;
  if (MapOpenSession(&session) != 0) return 1;
  const int rc = Run(session, argc, argv);
  MapCloseSession(session);
  MapUninit();
  if (g_sleeps > 0) std::printf("sleeps=%u\n", g_sleeps);
  return rc;
}
