// Platform event filters and trap destinations: the indexed property tables
// of the event filters (by IPMI filter number), the IPv4 and IPv6 trap
// destinations (1-4), the filter names and the filter-table walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "property/property_table.h"

constexpr uint8_t kPefFilterMax = 39;
constexpr size_t kPefFilterRecordBytes = 21;  // filter number, then the 20-byte entry

extern const IndexedPropertyTableEntry mePefPropertyTable[6];
extern const IndexedPropertyTableEntry mePetPropertyTable[4];
extern const IndexedPropertyTableEntry mePetIpv6PropertyTable[4];

int PefGetFilterAction(uint8_t index, char* buffer, uint16_t length);
int PefSetFilterAction(uint8_t index, const char* value);
int PefGetFilterEnabled(uint8_t index, char* buffer, uint16_t length);
int PefSetFilterEnabled(uint8_t index, const char* value);
int PefGetFilterName(uint8_t index, char* buffer, uint16_t length);
int PefGetFilterKeyValue(uint8_t index, char* buffer, uint16_t length);
int PefGetFilterDisplayable(uint8_t index, char* buffer, uint16_t length);

// The name of a 21-byte filter record, in a static buffer overwritten by the
// next call.
const char* PefFilterNameText(const uint8_t* record);

// Access to a filter table for the walk below.
struct PefFilterAccess {
  uint16_t (*count)(uint8_t* filters, void* context);
  uint16_t (*read)(uint8_t filter, uint8_t* record, void* context);
  uint16_t (*write)(const uint8_t* record, void* context);
  void* context;
};
int PefRegisterFilterAccess(const PefFilterAccess* access);
int PefReleaseFilterAccess();
uint16_t PefSetFilterConfigAction(uint8_t filter, uint8_t configuration, uint8_t action, void* context);
// One allocation (free with std::free): a 32-bit row count, then rows of 21
// bytes. NULL on failure, the status in `status`.
void* PefListFilters(void* ignored, int16_t* status, void* context, int all);
void* PefListDisplayableFilters(void* ignored, int16_t* status, void* context);
