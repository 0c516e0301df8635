// Transports and file transfers that are not built yet: each fails clearly.
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/libqel_types.h"

namespace {
// Takes the feature's name so that the trace tells which operation was asked for. The stubs touch
// no output buffer or status pointer, so callers must test the return code before reading either.
LibqelStatus NotBuilt(const char* what) {
  LEGACY_TRACE_ERROR(kTraceLibqel, "%s is not built yet\n", what);
  return kLibqelNotBuilt;
}
}  // namespace

LibqelStatus xmlTcpInit() { return NotBuilt("The XML-over-HTTPS transport"); }
// Returns nothing and so cannot report a failure; xmlTcpInit acquires nothing that would need
// releasing.
void xmlTcpUninit() {}
LibqelStatus xmlTcpObjectName(uint32_t, const char*, char*, uint32_t, uint32_t*) {
  return NotBuilt("The XML-over-HTTPS transport");
}
LibqelStatus xmlTcpObjectIdGet(uint32_t, uint32_t, uint32_t, uint32_t, char*, uint32_t, uint32_t*) {
  return NotBuilt("The XML-over-HTTPS transport");
}
LibqelStatus xmlTcpObjectIdSet(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t*) {
  return NotBuilt("The XML-over-HTTPS transport");
}
LibqelStatus xmlTcpGetFile(uint32_t, const char*, const char*) { return NotBuilt("File transfer over HTTPS"); }
LibqelStatus xmlTcpPutFile(uint32_t, const char*, const char*) { return NotBuilt("File transfer over HTTPS"); }
LibqelStatus pumoSpcmpGetFile(uint32_t, const char*, const char*) { return NotBuilt("Local file transfer"); }
LibqelStatus pumoSpcmpPutFile(uint32_t, const char*, const char*) { return NotBuilt("Local file transfer"); }
// Only the file operations of the spcmpTcp set fail here; its command and object requests are
// carried out in spcmp_tcp.cpp.
LibqelStatus spcmpTcpGetFile(uint32_t, const char*, const char*) { return NotBuilt("FTP file transfer"); }
LibqelStatus spcmpTcpPutFile(uint32_t, const char*, const char*) { return NotBuilt("FTP file transfer"); }
