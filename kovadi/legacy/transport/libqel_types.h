// Records and transport operations of the older transport library.
#pragma once

#include <cstdint>

#include "legacy/transport/libqel_status.h"

// The engine's session record.
struct LibqelSessionInfo {
  uint32_t firstWord;
  uint32_t sessionKind;         // 1 local pipe, 3 SPCMP over TCP, 4 XML over HTTPS
  uint32_t authenticationKind;  // 3 or 4 pick port 5869, others 5860
  // Room for 21 characters and a terminator. A dotted IPv4 address needs at most 15, but a full
  // IPv6 address written out takes 39. The TCP transport terminates its own copy at the last byte,
  // so a longer name is cut.
  char host[22];
  // At most 255 characters are usable here and in the password, because the TCP transport
  // overwrites the last byte of each with NUL before logging in.
  char user[256];
  char password[256];
  int32_t port;  // HTTPS port, -1 for 443
  uint32_t verifyPeer;
};

// Session kinds and transport kinds are separate numberings: SPCMP over TCP is 3 as a session but
// 1 as a transport, and XML is 4 and 2. One must be mapped to the other, not passed in its place.
constexpr uint32_t kLibqelSessionSpcmpTcp = 3;
constexpr uint32_t kLibqelSessionXmlHttps = 4;

constexpr uint32_t kLibqelTransportPipe = 0;
constexpr uint32_t kLibqelTransportSpcmpTcp = 1;
constexpr uint32_t kLibqelTransportXml = 2;

// The seven operations of one transport.
struct LibqelTransportOps {
  // No operation takes a context argument, so a transport has to keep its session and sequence
  // state in globals.
  LibqelStatus (*init)();
  void (*uninit)();
  LibqelStatus (*objectName)(uint32_t zubType, const char* command, char* output, uint32_t outputLength,
                             uint32_t* status);
  LibqelStatus (*objectIdGet)(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, char* output,
                              uint32_t outputLength, uint32_t* status);
  LibqelStatus (*objectIdSet)(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, const char* value,
                              uint32_t* status);
  LibqelStatus (*getFile)(uint32_t zubType, const char* localPath, const char* remoteName);
  LibqelStatus (*putFile)(uint32_t zubType, const char* localPath, const char* remoteName);
};

// Pastes the prefix onto five function names, so a changed signature reaches each transport that
// uses the macro. The last declaration has no semicolon because the line using the macro supplies
// it. The two file operations are left out and declared by hand below.
#define LIBQEL_TRANSPORT_DECLARE(prefix)                                                                          \
  LibqelStatus prefix##Init();                                                                                    \
  void prefix##Uninit();                                                                                          \
  LibqelStatus prefix##ObjectName(uint32_t zubType, const char* command, char* output, uint32_t outputLength,    \
                                  uint32_t* status);                                                              \
  LibqelStatus prefix##ObjectIdGet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, char* output, \
                                   uint32_t outputLength, uint32_t* status);                                      \
  LibqelStatus prefix##ObjectIdSet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index,             \
                                   const char* value, uint32_t* status)

LIBQEL_TRANSPORT_DECLARE(spcmpSerial);
LIBQEL_TRANSPORT_DECLARE(spcmpTcp);
LIBQEL_TRANSPORT_DECLARE(xmlTcp);

LibqelStatus pumoSpcmpGetFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus pumoSpcmpPutFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus spcmpTcpGetFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus spcmpTcpPutFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus xmlTcpGetFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus xmlTcpPutFile(uint32_t zubType, const char* localPath, const char* remoteName);

// The session record the SPCMP-over-TCP transport uses, and the XML transport's copy.
extern LibqelSessionInfo g_spcmpTcpSession;
extern LibqelSessionInfo g_xmlTcpSession;

// The library's signal handler; installed for SIGPIPE by every Init.
extern "C" void libqel_sig_handler(int signal);
// By default, SIGPIPE ends the process when it writes to a socket whose peer has closed. With a
// handler that returns, the write fails with EPIPE instead and the transport can report an error
// code.
void LibqelInstallSigpipeHandler();
