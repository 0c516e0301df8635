// INI and product path helpers over the support library, for handlers.
#pragma once

#include <memory>
#include <string>

#include "cvcmd.h"

// Buffer sizes of INI key lists and values.
constexpr uint32_t kIniListSize = 8451;
constexpr uint32_t kIniValueSize = 8193;

// Memory the support library allocated.
struct SMFreeDeleter {
  void operator()(void* p) const { SMFreeGeneric(p); }
};
using SMText = std::unique_ptr<char, SMFreeDeleter>;

// Full name of a file in a product's folder of a path type; empty when it cannot be built.
std::string ProductFilePath(uint16_t product, uint32_t type, const char* folder, const char* file);
inline std::string ProductIniPath(uint16_t product, const char* file) {
  return ProductFilePath(product, SM_PATH_TYPE_INI, "ini", file);
}

// Reads a section's key names (section null: the section names) as a
// NUL-separated list ended by an empty item; returns the INI status.
int32_t IniReadList(const std::string& path, const char* section, std::string* list, uint32_t room = kIniListSize);
// Reads a text value; returns the INI status.
int32_t IniReadText(const std::string& path, const char* section, const char* key, std::string* value,
                    uint32_t room = kIniValueSize);
int32_t IniWriteText(const std::string& path, const char* section, const char* key, const std::string& value);

// A boolean parameter, def when absent; ok is cleared for a value that is no boolean.
bool BoolParam(int32_t count, char** params, const char* name, bool def, bool* ok = nullptr);
