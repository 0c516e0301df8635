// Placeholders of the functions pending_tables.h names: each traces "not
// built yet" and fails with the not-supported status (1). When a feature
// lands, it defines its functions (and its table) and drops their lines here.
#include "property/pending_tables.h"

#include "base/trace.h"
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

namespace {
PENDING_GETTER(IpmiSerialGetConnectionMode)
PENDING_SETTER(IpmiSerialSetConnectionMode)
PENDING_GETTER(IpmiSerialGetBaudRate)
PENDING_SETTER(IpmiSerialSetBaudRate)
PENDING_GETTER(IpmiSerialGetFlowControl)
PENDING_SETTER(IpmiSerialSetFlowControl)
PENDING_GETTER(IpmiSerialGetChannelPrivLimit)
PENDING_SETTER(IpmiSerialSetChannelPrivLimit)
PENDING_GETTER(IpmiSerialGetLineEdit)
PENDING_SETTER(IpmiSerialSetLineEdit)
PENDING_GETTER(IpmiSerialGetDeleteControl)
PENDING_SETTER(IpmiSerialSetDeleteControl)
PENDING_GETTER(IpmiSerialGetEchoControl)
PENDING_SETTER(IpmiSerialSetEchoControl)
PENDING_GETTER(IpmiSerialGetHandshakeControl)
PENDING_SETTER(IpmiSerialSetHandshakeControl)
PENDING_GETTER(IpmiSerialGetNewLineSequence)
PENDING_SETTER(IpmiSerialSetNewLineSequence)
PENDING_GETTER(IpmiSerialGetInputNLSequence)
PENDING_SETTER(IpmiSerialSetInputNLSequence)
PENDING_GETTER(SolGetEnabled)
PENDING_SETTER(SolSetEnabled)
PENDING_GETTER(SolGetBaudRate)
PENDING_SETTER(SolSetBaudRate)
PENDING_GETTER(SolGetChannelPrivLimit)
PENDING_SETTER(SolSetChannelPrivLimit)
PENDING_GETTER(SolGetAccumulateInterval)
PENDING_SETTER(SolSetAccumulateInterval)
PENDING_GETTER(SolGetSendThreshold)
PENDING_SETTER(SolSetSendThreshold)
PENDING_GETTER(KovadiGetEnabled)
PENDING_SETTER(KovadiSetEnabled)
PENDING_GETTER(KovadiGetMaxSessions)
PENDING_SETTER(KovadiSetMaxSessions)
PENDING_GETTER(KovadiGetActiveSessions)
PENDING_GETTER(KovadiGetIdleTimeout)
PENDING_SETTER(KovadiSetIdleTimeout)
}  // namespace


const PropertyTableEntry oemIpmiSerialPropertyTable[11] = {
    {"ConnectionMode", IpmiSerialGetConnectionMode, IpmiSerialSetConnectionMode},
    {"BaudRate", IpmiSerialGetBaudRate, IpmiSerialSetBaudRate},
    {"FlowControl", IpmiSerialGetFlowControl, IpmiSerialSetFlowControl},
    {"ChannelPrivLimit", IpmiSerialGetChannelPrivLimit, IpmiSerialSetChannelPrivLimit},
    {"LineEdit", IpmiSerialGetLineEdit, IpmiSerialSetLineEdit},
    {"DeleteControl", IpmiSerialGetDeleteControl, IpmiSerialSetDeleteControl},
    {"EchoControl", IpmiSerialGetEchoControl, IpmiSerialSetEchoControl},
    {"HandshakeControl", IpmiSerialGetHandshakeControl, IpmiSerialSetHandshakeControl},
    {"NewLineSequence", IpmiSerialGetNewLineSequence, IpmiSerialSetNewLineSequence},
    {"InputNLSequence", IpmiSerialGetInputNLSequence, IpmiSerialSetInputNLSequence},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemSolPropertyTable[6] = {
    {"Enabled", SolGetEnabled, SolSetEnabled},
    {"BaudRate", SolGetBaudRate, SolSetBaudRate},
    {"ChannelPrivLimit", SolGetChannelPrivLimit, SolSetChannelPrivLimit},
    {"AccumulateInterval", SolGetAccumulateInterval, SolSetAccumulateInterval},
    {"SendThreshold", SolGetSendThreshold, SolSetSendThreshold},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemKovadiPropertyTable[5] = {
    {"Enabled", KovadiGetEnabled, KovadiSetEnabled},
    {"MaxSessions", KovadiGetMaxSessions, KovadiSetMaxSessions},
    {"ActiveSessions", KovadiGetActiveSessions, nullptr},
    {"IdleTimeout", KovadiGetIdleTimeout, KovadiSetIdleTimeout},
    {nullptr, nullptr, nullptr},
};
