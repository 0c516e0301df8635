// Rows of the property tables that the property layer exports to the
// providers above it.
#pragma once

#include <cstdint>

// Rows of a provider property table (plain and indexed accessor forms); a
// NULL getter makes a property write-only, a NULL setter read-only, and a row
// of NULLs ends the table.
using PropertyGetter = int (*)(char* buffer, uint16_t length);
using PropertySetter = int (*)(const char* value);
using IndexedPropertyGetter = int (*)(uint8_t index, char* buffer, uint16_t length);
using IndexedPropertySetter = int (*)(uint8_t index, const char* value);

struct PropertyTableEntry {
  const char* name;
  PropertyGetter getter;
  PropertySetter setter;
};

struct IndexedPropertyTableEntry {
  const char* name;
  IndexedPropertyGetter getter;
  IndexedPropertySetter setter;
};

// The SD-card form: as plain or indexed, with the zeroed status word last.
using SdPropertyGetter = int (*)(char* buffer, uint16_t length, uint32_t* status);
using SdPropertySetter = int (*)(const char* value, uint32_t* status);
using IndexedSdPropertyGetter = int (*)(uint8_t index, char* buffer, uint16_t length, uint32_t* status);
using IndexedSdPropertySetter = int (*)(uint8_t index, const char* value, uint32_t* status);

struct SdPropertyTableEntry {
  const char* name;
  SdPropertyGetter getter;
  SdPropertySetter setter;
};

struct IndexedSdPropertyTableEntry {
  const char* name;
  IndexedSdPropertyGetter getter;
  IndexedSdPropertySetter setter;
};
