// SMReadINIPathFileValue and SMWriteINIPathFileValue over IniFile. Values are
// stored as text: booleans as TRUE/FALSE, numbers in decimal.
#include <cstdio>
#include <cstring>
#include <string>

#include "convert.h"
#include "ini_file.h"
#include "zqsupt.h"

using namespace zqsupt;

namespace {

// Copies a NUL-separated list ended by an empty item.
int32_t PutList(const std::vector<std::string>& items, void* value, uint32_t* size) {
  // The items "a" and "bc" become a, NUL, b, c, NUL, NUL: 6 bytes.
  std::string list;
  for (const auto& i : items) list += i + '\0';
  list += '\0';
  // Nothing is copied when the list does not fit; *size then tells the caller how much to provide
  // for a second call.
  if (list.size() > *size) {
    *size = uint32_t(list.size());
    return SM_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(value, list.data(), list.size());
  *size = uint32_t(list.size());
  return SM_STATUS_SUCCESS;
}

// *size is the buffer's capacity on entry and the value's length on success.
int32_t PutTyped(const std::string& text, int32_t type, void* value, uint32_t* size) {
  switch (type) {
    case SM_INI_TYPE_UTF8: {
      // The terminating NUL counts, so the text "abc" needs 4 bytes.
      uint32_t need = uint32_t(text.size() + 1);
      if (*size < need) {
        *size = need;
        return SM_STATUS_BUFFER_TOO_SMALL;
      }
      std::memcpy(value, text.c_str(), need);
      *size = need;
      return SM_STATUS_SUCCESS;
    }
    case SM_INI_TYPE_BOOL16:
    case SM_INI_TYPE_U32:
    case SM_INI_TYPE_S32: {
      // TextToType knows the parameter type codes, not the INI ones, so the type is translated
      // first.
      int32_t conv = type == SM_INI_TYPE_BOOL16 ? SM_TYPE_BOOLN : type == SM_INI_TYPE_U32 ? SM_TYPE_U32 : SM_TYPE_S32;
      int32_t s = TextToType(text, value, *size, conv);
      if (s == SM_STATUS_SUCCESS) *size = type == SM_INI_TYPE_BOOL16 ? 2 : 4;
      return s;
    }
    default:
      return SM_STATUS_FAILED;
  }
}

// The reverse of PutTyped; false for an unknown type or a value shorter than its type.
bool TypedToText(int32_t type, const void* value, uint32_t size, std::string* text) {
  switch (type) {
    // The text ends at the first NUL or at `size`, so the caller need not terminate it.
    case SM_INI_TYPE_UTF8:
      *text = std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
      return true;
    case SM_INI_TYPE_BOOL16: {
      if (size < 2) return false;
      int16_t v;
      // memcpy, because the caller's pointer need not be aligned for the type.
      std::memcpy(&v, value, 2);
      *text = v ? "TRUE" : "FALSE";
      return true;
    }
    case SM_INI_TYPE_U32:
    case SM_INI_TYPE_S32: {
      if (size < 4) return false;
      char buf[16];
      uint32_t u;
      std::memcpy(&u, value, 4);
      // The same 32 bits print by type: 0xFFFFFFFF is "4294967295" unsigned and "-1" signed. The
      // longest result, "-2147483648", fits the buffer with its NUL.
      if (type == SM_INI_TYPE_U32) std::snprintf(buf, sizeof buf, "%u", u);
      else std::snprintf(buf, sizeof buf, "%d", int32_t(u));
      *text = buf;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// A null section lists the section names, and a null key lists the keys of the section; otherwise
// one value is read. The file must load in each case, so `def` does not cover a missing file.
int32_t SMReadINIPathFileValue(const char* section, const char* key, int32_t type, void* value, uint32_t* size,
                               const void* def, uint32_t defSize, const char* path, int32_t) {
  if (!path || !value || !size) return SM_STATUS_FAILED;
  IniFile ini;
  int32_t s = IniLoad(path, &ini);
  if (s != SM_STATUS_SUCCESS) return s;
  if (!section) {
    auto names = ini.Sections();
    if (names.empty()) return SM_STATUS_NO_SECTIONS;
    return PutList(names, value, size);
  }
  if (!key) {
    auto keys = ini.Keys(section);
    // A missing section and a section without keys give different statuses.
    if (!keys) return SM_STATUS_NOT_FOUND;
    if (keys->empty()) return SM_STATUS_NO_KEYS;
    return PutList(*keys, value, size);
  }
  auto text = ini.Value(section, key);
  // The default stands in for a missing section or key only, and its bytes are copied as they are,
  // without conversion. Stored text that does not convert fails in PutTyped instead.
  if (!text) {
    if (!def) return SM_STATUS_NOT_FOUND;
    if (defSize > *size) return SM_STATUS_BUFFER_TOO_SMALL;
    std::memcpy(value, def, defSize);
    *size = defSize;
    return SM_STATUS_SUCCESS;
  }
  return PutTyped(*text, type, value, size);
}

// A null key removes the section, a null value removes the key, and anything else sets the value.
int32_t SMWriteINIPathFileValue(const char* section, const char* key, int32_t type, const void* value,
                                uint32_t size, const char* path, int32_t) {
  if (!path || !section || !IniValidSection(section)) return SM_STATUS_FAILED;
  std::string sec = section;
  if (!key) {
    // With `create` false a removal makes no new file, and a missing file is reported as nothing
    // to remove.
    int32_t s = IniUpdate(path, false, section, nullptr, [&](IniFile& ini) -> int32_t {
      return ini.RemoveSection(sec) ? SM_STATUS_SUCCESS : SM_STATUS_NOTHING_TO_REMOVE;
    });
    return s == SM_STATUS_FILE_NOT_FOUND ? SM_STATUS_NOTHING_TO_REMOVE : s;
  }
  std::string k = key;
  // Checked before the file is touched: a key "a=b" would read back as key "a".
  if (!IniValidKey(k)) return SM_STATUS_FAILED;
  if (!value) {
    int32_t s = IniUpdate(path, false, section, key, [&](IniFile& ini) -> int32_t {
      return ini.RemoveKey(sec, k) ? SM_STATUS_SUCCESS : SM_STATUS_NOTHING_TO_REMOVE;
    });
    return s == SM_STATUS_FILE_NOT_FOUND ? SM_STATUS_NOTHING_TO_REMOVE : s;
  }
  std::string text;
  // A line break in the text would start another line of the file, so such a value is refused.
  if (!TypedToText(type, value, size, &text) || !IniValidValue(text)) return SM_STATUS_FAILED;
  return IniUpdate(path, true, section, key, [&](IniFile& ini) -> int32_t {
    ini.Set(sec, k, text);
    return SM_STATUS_SUCCESS;
  });
}

}  // extern "C"
