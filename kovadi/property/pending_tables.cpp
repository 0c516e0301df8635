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
#define PENDING_ACTION(name, ...) \
  int name(__VA_ARGS__) { return NotBuilt(#name); }

namespace {
PENDING_GETTER(SystemGetDescription)
PENDING_GETTER(SystemGetReseller)
PENDING_GETTER(SystemGetBiosVersion)
PENDING_GETTER(SystemGetPowerStatus)
PENDING_GETTER(SystemGetServiceTag)
PENDING_GETTER(SystemGetExpressSvcCode)
PENDING_GETTER(SystemGetHostName)
PENDING_GETTER(SystemGetOSName)
PENDING_GETTER(SystemGetNumberOfNics)
PENDING_GETTER(SystemGetOem)
PENDING_GETTER(SystemGetSystemRevision)
PENDING_GETTER(SystemGetEth1Mac)
PENDING_GETTER(SystemGetiSCSI1)
PENDING_GETTER(SystemGetEth2Mac)
PENDING_GETTER(SystemGetiSCSI2)
PENDING_GETTER(SystemGetEth3Mac)
PENDING_GETTER(SystemGetiSCSI3)
PENDING_GETTER(SystemGetEth4Mac)
PENDING_GETTER(SystemGetiSCSI4)
PENDING_GETTER(BmcGetName)
PENDING_GETTER(BmcGetIpmiVersion)
PENDING_GETTER(BmcGetMaxSessions)
PENDING_GETTER(BmcGetNumActiveSessions)
PENDING_GETTER(BmcGetFirmwareVersion)
PENDING_GETTER(BmcGetLanEnabled)
PENDING_SETTER(BmcSetLanEnabled)
PENDING_GETTER(ServerInfoGetBootDevice)
PENDING_SETTER(ServerInfoSetBootDevice)
PENDING_GETTER(ServerInfoGetBootOnce)
PENDING_SETTER(ServerInfoSetBootOnce)
PENDING_GETTER(WatchdogGetRecoveryAction)
PENDING_GETTER(WatchdogGetInitialCountdown)
PENDING_GETTER(WatchdogGetPresentCountdown)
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
}  // namespace

PENDING_ACTION(QelReset)
PENDING_ACTION(QelResetConfiguration)
PENDING_ACTION(QelGetSessionInfo, const char*, void*, uint16_t*)
PENDING_ACTION(QelCloseSsn, uint32_t, const char*, uint32_t*)
PENDING_ACTION(QelGetCoredump, char*, uint32_t)
PENDING_ACTION(QelDeleteCoredump)
PENDING_ACTION(QelClearAsrScreen)
PENDING_ACTION(QelGetProcessInfo, char*, uint32_t)
PENDING_ACTION(QelGetBuildLog, char*, uint32_t)
PENDING_ACTION(QelTestEmail, uint8_t)
PENDING_ACTION(QelTestTrap, uint8_t)
PENDING_ACTION(QelInitFirmwareUpdate, uint32_t, uint32_t)
PENDING_ACTION(QelUpdateFirmware, const char*)
PENDING_ACTION(QelCancelFirmwareUpdate, uint32_t)
PENDING_ACTION(QelUpdateFirmwareFromTftp, const char*, const char*, uint32_t)
PENDING_ACTION(QelGetFirmwareUpdateStatus, uint32_t*, uint32_t*)
PENDING_ACTION(QelGetFirmwareUpdateRollback, uint32_t*, uint32_t*)
PENDING_ACTION(QelUninitFirmwareUpdate)
PENDING_ACTION(QelUpdateEDID)
PENDING_ACTION(SystemReboot, int)
PENDING_ACTION(SystemStop)
PENDING_ACTION(SystemStart)

const PropertyTableEntry oemSystemPropertyTable[20] = {
    {"Description", SystemGetDescription, nullptr},
    {"Reseller", SystemGetReseller, nullptr},
    {"BiosVersion", SystemGetBiosVersion, nullptr},
    {"PowerStatus", SystemGetPowerStatus, nullptr},
    {"ServiceTag", SystemGetServiceTag, nullptr},
    {"ExpressSvcCode", SystemGetExpressSvcCode, nullptr},
    {"HostName", SystemGetHostName, nullptr},
    {"OSName", SystemGetOSName, nullptr},
    {"NumberOfNics", SystemGetNumberOfNics, nullptr},
    {"Oem", SystemGetOem, nullptr},
    {"SystemRevision", SystemGetSystemRevision, nullptr},
    {"Eth1Mac", SystemGetEth1Mac, nullptr},
    {"iSCSI1", SystemGetiSCSI1, nullptr},
    {"Eth2Mac", SystemGetEth2Mac, nullptr},
    {"iSCSI2", SystemGetiSCSI2, nullptr},
    {"Eth3Mac", SystemGetEth3Mac, nullptr},
    {"iSCSI3", SystemGetiSCSI3, nullptr},
    {"Eth4Mac", SystemGetEth4Mac, nullptr},
    {"iSCSI4", SystemGetiSCSI4, nullptr},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemBmcPropertyTable[7] = {
    {"Name", BmcGetName, nullptr},
    {"IpmiVersion", BmcGetIpmiVersion, nullptr},
    {"MaxSessions", BmcGetMaxSessions, nullptr},
    {"NumActiveSessions", BmcGetNumActiveSessions, nullptr},
    {"FirmwareVersion", BmcGetFirmwareVersion, nullptr},
    {"LanEnabled", BmcGetLanEnabled, BmcSetLanEnabled},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemServerInfoPropertyTable[3] = {
    {"ServerBootDevice", ServerInfoGetBootDevice, ServerInfoSetBootDevice},
    {"ServerBootOnce", ServerInfoGetBootOnce, ServerInfoSetBootOnce},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemWatchdogPropertyTable[4] = {
    {"RecoveryAction", WatchdogGetRecoveryAction, nullptr},
    {"InitialCountdown", WatchdogGetInitialCountdown, nullptr},
    {"PresentCountdown", WatchdogGetPresentCountdown, nullptr},
    {nullptr, nullptr, nullptr},
};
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
