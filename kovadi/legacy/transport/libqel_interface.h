// The older transport library's table of operations, fetched by the older
// command engine through a getter guarded by a caller signature.
#pragma once

#include <cstdint>

#include "legacy/transport/libqel_types.h"

// Callers reach each operation by its position in the record, so adding, removing or reordering a
// member moves every pointer after it and breaks any caller built against the earlier layout. The
// three header words come first, where a caller can read them before it relies on any pointer.
struct LibqelInterfaceRecord {
  uint32_t header1;  // 4
  uint32_t header2;  // 0
  uint32_t size;     // size of the whole record
  LibqelStatus (*libqelInit)();
  void (*libqelUninit)();
  LibqelStatus (*libqelObjectName)(uint32_t, const char*, char*, uint32_t, uint32_t*);
  LibqelStatus (*libqelObjectIdGet)(uint32_t, uint32_t, uint32_t, uint32_t, char*, uint32_t, uint32_t*);
  LibqelStatus (*libqelObjectIdSet)(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t*);
  LibqelStatus (*libqelSetTime)(uint32_t, uint32_t, int32_t);
  LibqelStatus (*libqelSetHostName)(uint32_t, const char*);
  LibqelStatus (*libqelSetOsName)(uint32_t, const char*);
  LibqelStatus (*libqelSetOsType)(uint32_t, uint32_t);
  LibqelStatus (*libqelGetMnNwIpAddrBase)(uint32_t, char*);
  LibqelStatus (*libqelGetHostTime)(uint32_t*, int32_t*);
  // Returns a signed int32_t where its neighbours return LibqelStatus, so the result must not be
  // assumed to be one of the kLibqel codes.
  int32_t (*libqelGetHostName)(char*);
  LibqelStatus (*libqelGetOsName)(char*);
  LibqelStatus (*libqelGetOsType)(uint32_t*);
  LibqelStatus (*libqelGetFile)(uint32_t, const char*, const char*);
  LibqelStatus (*libqelPutFile)(uint32_t, const char*, const char*);
  // Takes up a slot of its own; dropping it would shift every pointer from libqelCheckNic onwards.
  LibqelStatus (*libqelReserved)();
  LibqelStatus (*libqelCheckNic)();
  LibqelStatus (*libqelSetSessionInfo)(const LibqelSessionInfo*);
  LibqelStatus (*libqelGetErrorString)(uint32_t, char*, uint32_t);
  LibqelStatus (*libqelGetQelType)(const char*, uint32_t*);
  LibqelStatus (*libqelSetTraceOptions)(const void*);
  LibqelStatus (*libqelSetOutputEnable)(uint32_t);
};

// The caller-signature constant the engine and the getter share.
constexpr uint32_t kLibqelSignature = 0x4C514C31;

// The result points to a const record: callers can call through the table but cannot repoint an
// entry by way of it.
const LibqelInterfaceRecord* getLibqelInterface(uint32_t signature);

LibqelStatus libqelInit();
void libqelUninit();
LibqelStatus libqelObjectName(uint32_t zubType, const char* command, char* output, uint32_t outputLength,
                              uint32_t* status);
// The address is given as group, object, index, while the SPCMP payload carries group, index,
// object. All are plain integers, so the compiler does not catch a swap.
LibqelStatus libqelObjectIdGet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, char* output,
                               uint32_t outputLength, uint32_t* status);
LibqelStatus libqelObjectIdSet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, const char* value,
                               uint32_t* status);
// The offset is signed so that it can express zones on either side of UTC; five hours has a
// magnitude of 18000.
LibqelStatus libqelSetTime(uint32_t zubType, uint32_t utcSeconds, int32_t utcOffsetSeconds);
LibqelStatus libqelSetHostName(uint32_t zubType, const char* text);
LibqelStatus libqelSetOsName(uint32_t zubType, const char* text);
LibqelStatus libqelSetOsType(uint32_t zubType, uint32_t value);
// The signature carries no length, so the size of the buffer has to be agreed outside this call.
LibqelStatus libqelGetMnNwIpAddrBase(uint32_t zubType, char* buffer);
LibqelStatus libqelGetHostTime(uint32_t* seconds, int32_t* utcOffset);
int32_t libqelGetHostName(char* buffer);
LibqelStatus libqelGetOsName(char* buffer);
LibqelStatus libqelGetOsType(uint32_t* type);
// The local path comes before the remote name in both directions, so it is the destination here
// and the source in libqelPutFile.
LibqelStatus libqelGetFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus libqelPutFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus libqelReserved();
LibqelStatus libqelCheckNic();
LibqelStatus libqelSetSessionInfo(const LibqelSessionInfo* record);
LibqelStatus libqelGetErrorString(uint32_t code, char* buffer, uint32_t length);
LibqelStatus libqelSetTraceOptions(const void* enable);
LibqelStatus libqelSetOutputEnable(uint32_t value);

// Library state the transports and tests read.
extern uint32_t u32TransportType;
extern uint32_t u32InitializeCount;
extern uint32_t libqelOutputEnable;
extern int32_t libqelDebugLevel;
LibqelStatus libqelSetTransport(uint32_t kind);

// Test seam: replaces the selected transport's operations.
void LibqelUseTransportOps(const LibqelTransportOps& ops);

// Where the OS name is read from, in order (a test seam may replace them).
void LibqelSetOsReleaseFiles(const char* first, const char* second);
