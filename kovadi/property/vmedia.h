// Virtual media, network share and SD-card (Kinlet) property functions, the
// functions the virtual-media and Kinlet providers call directly, and their
// property tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/sdcard.h"
#include "property/property_table.h"

// Virtual media: the provider's bracket and methods.
int VirtMedAcquire();
int VirtMedRelease();
int VirtMedConnectImageServer();
int VirtMedDisconnectImageServer();
int VirtMedDisconnectDevices();
int VirtMedResetKey(uint32_t* value);

extern const PropertyTableEntry oemVirtMedPropertyTable[15];
extern const PropertyTableEntry oemVMediaSharingPropertyTable[5];

// SD card: three texts of 64 bytes (operation, progress, state).
constexpr size_t kKinletText = 64;
constexpr size_t kKinletSDStatusTextSize = 3 * kKinletText;
int KinletSDInitialize(uint32_t* status);
int KinletSDCheck(char* buffer, uint16_t length, uint32_t* status);
int KinletSDGetEnable(char* buffer, uint16_t length, uint32_t* status);
int KinletSDGetStatus(char* out192);
extern const SdPropertyTableEntry oemKinletSDPropertyTable[6];

// SD partitions 1 to 16.
constexpr size_t kKinletListEntrySize = 7 * kKinletText;    // index, label, size, attach, access, emulation, format
constexpr size_t kKinletListSize = 16 * kKinletListEntrySize;
constexpr size_t kKinletOpTextSize = 4 * kKinletText;       // index, progress, operation, state
constexpr size_t kKinletOpAllSize = 16 * kKinletOpTextSize;
int KinletPartitionCheckPresent(char* buffer, uint16_t length, uint32_t* status);
int KinletPartitionCheckEnabled(char* buffer, uint16_t length, uint32_t* status);
int KinletPartitionCreatePartition(uint32_t index, const uint8_t label[6], uint8_t emulation, uint8_t format,
                                   uint8_t readWrite, uint32_t size, uint32_t* status);
int KinletPartitionDeletePartition(uint32_t mask, uint32_t* status);
int KinletPartitionFormatPartition(uint8_t format, uint32_t* status);
int KinletPartitionList(char* out7168, uint16_t* count, uint32_t* status);
int KinletPartitionGetStatusIndex(char* out256, uint32_t* indexInValueOut);
int KinletPartitionGetStatusAll(char* out4096, uint16_t* count);
// Name of an operation code; "<UNKNOWN>" and 1 for an unknown one.
int KinletOperationName(uint8_t code, char out[kKinletText]);
extern const IndexedSdPropertyTableEntry oemKinletPartitionPropTable[8];

// The SD enable value by its full reading (decimal or "0x" hexadecimal):
// 0 or 1, or -1 for any other text or value.
int KinletSDEnableValue(const char* text);
