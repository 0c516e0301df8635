/*
 * Routes the library's public calls to one of three transports through a table of function
 * pointers. libqelSetTransport or libqelSetSessionInfo picks the table row, libqelInit starts that
 * transport on the first call and counts users, and the last libqelUninit stops it. Object calls
 * are refused before libqelInit and may be repeated after a failure; file calls go straight to the
 * transport. Callers get the functions as one record from getLibqelInterface.
 */
#include "legacy/transport/libqel_interface.h"

#include <csignal>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/chap.h"

uint32_t u32TransportType = kLibqelTransportPipe;
uint32_t u32InitializeCount = 0;
uint32_t libqelOutputEnable = 1;
int32_t libqelDebugLevel = 0;
LibqelSessionInfo g_xmlTcpSession{};

namespace {

std::mutex* refCountLock = nullptr;
// Empty until a transport is chosen; null members tell libqelInit and the file calls to select the
// default.
LibqelTransportOps g_transport{};
constexpr int kTransportAttempts = 3;

// refCountLock lives from start-up to exit.
struct RefCountLockLife {
  RefCountLockLife() { OSCommonMutexCreate(&refCountLock); }
  ~RefCountLockLife() { OSCommonMutexDestroy(&refCountLock); }
} g_refCountLockLife;

// libqelSetTransport uses the transport kind as the index, so the rows must stay in the order of
// the kind constants.
constexpr LibqelTransportOps kTransports[] = {
    {spcmpSerialInit, spcmpSerialUninit, spcmpSerialObjectName, spcmpSerialObjectIdGet, spcmpSerialObjectIdSet,
     pumoSpcmpGetFile, pumoSpcmpPutFile},
    {spcmpTcpInit, spcmpTcpUninit, spcmpTcpObjectName, spcmpTcpObjectIdGet, spcmpTcpObjectIdSet, spcmpTcpGetFile,
     spcmpTcpPutFile},
    {xmlTcpInit, xmlTcpUninit, xmlTcpObjectName, xmlTcpObjectIdGet, xmlTcpObjectIdSet, xmlTcpGetFile,
     xmlTcpPutFile},
};
static_assert(std::size(kTransports) == 3);

// Only a request that never reached the controller is sent again, so a
// command whose reply was lost does not run twice.
bool WorthRetrying(LibqelStatus rc) { return rc == kLibqelConnectFailed || rc == kLibqelWriteFailed; }

// Calls up to three times without a pause and returns the last result. A time-out ends it at once,
// since the controller may have acted on the request.
template <typename Call>
LibqelStatus WithRetries(Call call) {
  LibqelStatus rc = kLibqelUnknownFailure;
  for (int attempt = 0; attempt < kTransportAttempts; ++attempt) {
    rc = call();
    if (rc == kLibqelSuccess || !WorthRetrying(rc)) break;
  }
  return rc;
}

bool Initialised() { return u32InitializeCount != 0; }

// Filled by position, so the order must match the members of LibqelInterfaceRecord.
constexpr LibqelInterfaceRecord libqelInterface = {
    4, 0, sizeof(LibqelInterfaceRecord), libqelInit, libqelUninit, libqelObjectName, libqelObjectIdGet,
    libqelObjectIdSet, libqelSetTime, libqelSetHostName, libqelSetOsName, libqelSetOsType, libqelGetMnNwIpAddrBase,
    libqelGetHostTime, libqelGetHostName, libqelGetOsName, libqelGetOsType, libqelGetFile, libqelPutFile,
    libqelReserved, libqelCheckNic, libqelSetSessionInfo, libqelGetErrorString, libqelGetQelType,
    libqelSetTraceOptions, libqelSetOutputEnable,
};

}  // namespace

const LibqelInterfaceRecord* getLibqelInterface(uint32_t signature) {
  if (signature != kLibqelSignature) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid Libqel user signature\n");
    return nullptr;
  }
  return &libqelInterface;
}

extern "C" void libqel_sig_handler(int signal) {
  switch (signal) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
      // Gives up one use, like any other libqelUninit call; the transport stops only if that was
      // the last.
      libqelUninit();
      return;
    case SIGUSR1:
      // Switches between no trace categories and all of them, as -1 converts to 0xFFFFFFFF.
      libqelDebugLevel = libqelDebugLevel == 0 ? -1 : 0;
      OSCommonTraceSetCategoryMask(&tracelog, uint32_t(libqelDebugLevel));
      return;
    // SIGPIPE comes here: being handled, it does not end the process, and the write to the closed
    // connection returns an error instead.
    default: {
      struct sigaction action {};
      action.sa_handler = libqel_sig_handler;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
      return;
    }
  }
}

void LibqelInstallSigpipeHandler() {
  struct sigaction action {};
  action.sa_handler = libqel_sig_handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// Only swaps the function table. Starting and stopping a transport is left to libqelInit and
// libqelUninit, so choose before the first libqelInit. A bad kind leaves the current choice in
// place.
LibqelStatus libqelSetTransport(uint32_t kind) {
  if (kind >= std::size(kTransports)) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid transport type [%d]\n", int(kind));
    return kLibqelInvalidTransport;
  }
  g_transport = kTransports[kind];
  u32TransportType = kind;
  return kLibqelSuccess;
}

// Puts in a table of the caller's own; libqelInit keeps it as long as its init member is set.
void LibqelUseTransportOps(const LibqelTransportOps& ops) { g_transport = ops; }

// The transport is started by the first call; later ones just raise the count. After a failure the
// count is still 0, so the next call starts afresh.
LibqelStatus libqelInit() {
  if (u32InitializeCount == 0) {
    LibqelInstallSigpipeHandler();
    if (!g_transport.init) {
      LibqelStatus rc = libqelSetTransport(u32TransportType);
      if (rc != kLibqelSuccess) {
        LEGACY_TRACE_WARN(kTraceLibqel, "Failed to setup the transport, status = %d\n", int(rc));
        return rc;
      }
    }
    LibqelStatus rc = g_transport.init();
    if (rc != kLibqelSuccess) {
      LEGACY_TRACE_WARN(kTraceLibqel, "Transport init failed, status = %d\n", int(rc));
      return rc;
    }
  }
  OSCommonMutexLock(&refCountLock);
  ++u32InitializeCount;
  OSCommonMutexUnlock(&refCountLock);
  return kLibqelSuccess;
}

// Two libqelInit calls need two of these before the transport stops. A call too many finds the
// count at 0 and does nothing.
void libqelUninit() {
  OSCommonMutexLock(&refCountLock);
  if (u32InitializeCount != 0) {
    if (--u32InitializeCount == 0 && g_transport.uninit) g_transport.uninit();
  }
  OSCommonMutexUnlock(&refCountLock);
}

LibqelStatus libqelObjectName(uint32_t zubType, const char* command, char* output, uint32_t outputLength,
                              uint32_t* status) {
  if (!Initialised()) return kLibqelNotInitialized;
  if (!command || !output || !status || outputLength == 0) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // Success here means that the exchange worked; the controller's own verdict is in status, which
  // callers must check as well.
  return WithRetries([&] { return g_transport.objectName(zubType, command, output, outputLength, status); });
}

LibqelStatus libqelObjectIdGet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, char* output,
                               uint32_t outputLength, uint32_t* status) {
  if (!Initialised()) return kLibqelNotInitialized;
  if (!output || !status || outputLength == 0) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  return WithRetries(
      [&] { return g_transport.objectIdGet(zubType, group, object, index, output, outputLength, status); });
}

LibqelStatus libqelObjectIdSet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, const char* value,
                               uint32_t* status) {
  if (!Initialised()) return kLibqelNotInitialized;
  if (!value || !status) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  return WithRetries([&] { return g_transport.objectIdSet(zubType, group, object, index, value, status); });
}

LibqelStatus libqelGetFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  // No check for libqelInit and no retries here. Over SPCMP on TCP a transfer still needs
  // libqelInit, because ftpPrep reads the login data through libqelObjectIdGet.
  if (!g_transport.getFile) libqelSetTransport(u32TransportType);
  return g_transport.getFile(zubType, localPath, remoteName);
}

LibqelStatus libqelPutFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  if (!g_transport.putFile) libqelSetTransport(u32TransportType);
  return g_transport.putFile(zubType, localPath, remoteName);
}

LibqelStatus libqelReserved() { return kLibqelUnknownFailure; }

// Selects the transport that fits the session kind and stores a copy of the record for it, so the
// caller's record need not be kept. An unknown kind changes nothing.
LibqelStatus libqelSetSessionInfo(const LibqelSessionInfo* record) {
  if (!record) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid Session Info\n");
    return kLibqelInvalidParameter;
  }
  if (record->sessionKind == kLibqelSessionXmlHttps) {
    libqelSetTransport(kLibqelTransportXml);
    g_xmlTcpSession = *record;
    return kLibqelSuccess;
  }
  if (record->sessionKind == kLibqelSessionSpcmpTcp) {
    LibqelStatus rc = libqelSetTransport(kLibqelTransportSpcmpTcp);
    if (rc != kLibqelSuccess) {
      LEGACY_TRACE_ERROR(kTraceLibqel, "libqelSetTransport failed\n");
      return rc;
    }
    g_spcmpTcpSession = *record;
    return kLibqelSuccess;
  }
  LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid transport type [%d]\n", int(record->sessionKind));
  return kLibqelInvalidTransport;
}

LibqelStatus libqelSetTraceOptions(const void* enable) {
  // The pointer serves as a flag and is never read through: null turns tracing off, anything else
  // turns it on in full.
  const uint32_t all = enable ? 0xFFFFFFFFu : 0;
  OSCommonTraceSetComponentMask(&tracelog, all);
  OSCommonTraceSetCategoryMask(&tracelog, all);
  OSCommonTraceSetSwitch(&tracelog, enable ? 1 : 0);
  return kLibqelSuccess;
}

LibqelStatus libqelSetOutputEnable(uint32_t value) {
  libqelOutputEnable = value;
  return kLibqelSuccess;
}
