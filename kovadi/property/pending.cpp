// Property functions whose features are not built yet: each traces and fails
// with the layer's failure status, so no property pretends to have a value.
#include "objmodel/trace.h"
#include "property/consred.h"
#include "property/service_ports.h"
#include "property/syscore_status.h"

namespace {
int NotBuilt(const char* function) {
  QEL_TRACE_ERROR("%s is not built yet\n", function);
  return int(SYSCORE_FAILED);
}
}  // namespace

#define PENDING_GETTER(name) \
  int name(char*, uint16_t) { return NotBuilt(#name); }
#define PENDING_SETTER(name) \
  int name(const char*) { return NotBuilt(#name); }

PENDING_GETTER(WebServerGetHttpPortNumber)
PENDING_GETTER(WebServerGetHttpsPortNumber)
PENDING_GETTER(TelnetGetPortNumber)
PENDING_GETTER(SshGetPortNumber)
PENDING_GETTER(VirtMedGetPortNumber)
PENDING_GETTER(VirtMedGetSslPortNumber)

PENDING_GETTER(ConsredGetEnabled)
PENDING_SETTER(ConsredSetEnabled)
PENDING_GETTER(ConsredGetMaxSessions)
PENDING_SETTER(ConsredSetMaxSessions)
PENDING_GETTER(ConsredGetActiveSessions)
PENDING_GETTER(ConsredGetKMPortNumber)
PENDING_SETTER(ConsredSetKMPortNumber)
PENDING_GETTER(ConsredGetVideoPortNumber)
PENDING_SETTER(ConsredSetVideoPortNumber)
PENDING_GETTER(ConsredGetEncryptionEnabled)
PENDING_SETTER(ConsredSetEncryptionEnabled)
PENDING_GETTER(ConsredGetLocalServerVideo)
PENDING_SETTER(ConsredSetLocalServerVideo)
PENDING_GETTER(ConsredGetIEConsoleRedirectUsesJava)
PENDING_SETTER(ConsredSetIEConsoleRedirectUsesJava)
PENDING_GETTER(ConsredGetPostDisable)
PENDING_SETTER(ConsredSetPostDisable)
PENDING_GETTER(ConsredGetLocalDisable)
PENDING_SETTER(ConsredSetLocalDisable)
PENDING_GETTER(ConsredGetAccessPrivilege)
PENDING_SETTER(ConsredSetAccessPrivilege)
PENDING_GETTER(LocalConfigGetBbbConfDisable)
PENDING_SETTER(LocalConfigSetBbbConfDisable)
PENDING_GETTER(LocalConfigGetLocalCfgDisable)
PENDING_SETTER(LocalConfigSetLocalCfgDisable)
