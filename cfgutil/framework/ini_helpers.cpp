// INI and product path helpers over the support library.
#include <cstring>
#include <vector>

#include "cvcmd_ini.h"

// Wraps the support library's INI and path calls so that handlers work with std::string instead of
// raw buffers. Paths built here go into the read and write helpers, which return the library's
// status and, for reads, leave the output string untouched on failure. Library-allocated path text
// is freed by SMText once copied.
std::string ProductFilePath(uint16_t product, uint32_t type, const char* folder, const char* file) {
  SMText path(SMMakePathFileNameByPIDAndType(product, type, folder, file));
  return path ? std::string(path.get()) : std::string();
}

int32_t IniReadList(const std::string& path, const char* section, std::string* list, uint32_t room) {
  std::vector<char> buf(room, '\0');
  uint32_t size = room;
  int32_t s = SMReadINIPathFileValue(section, nullptr, SM_INI_TYPE_UTF8, buf.data(), &size, nullptr, 0, path.c_str(), 1);
  if (s != 0) return s;
  // Stops at the second of two NULs in a row, or at the end of the data. "a\0b\0\0" gives n = 4,
  // and the NUL pushed below restores the empty item that ends the list.
  size_t n = 0;
  while (n + 1 < size && !(buf[n] == '\0' && (n == 0 || buf[n - 1] == '\0'))) ++n;
  list->assign(buf.data(), n);
  list->push_back('\0');
  return 0;
}

int32_t IniReadText(const std::string& path, const char* section, const char* key, std::string* value, uint32_t room) {
  std::vector<char> buf(room, '\0');
  uint32_t size = room;
  int32_t s = SMReadINIPathFileValue(section, key, SM_INI_TYPE_UTF8, buf.data(), &size, nullptr, 0, path.c_str(), 1);
  if (s == 0) value->assign(buf.data(), strnlen(buf.data(), room));
  return s;
}

int32_t IniWriteText(const std::string& path, const char* section, const char* key, const std::string& value) {
  // The size counts the terminating NUL.
  return SMWriteINIPathFileValue(section, key, SM_INI_TYPE_UTF8, value.c_str(), uint32_t(value.size() + 1),
                                 path.c_str(), 1);
}

bool BoolParam(int32_t count, char** params, const char* name, bool def, bool* ok) {
  int16_t v = 0;
  int32_t s = CVCmdGetParam(count, params, name, CVCMD_TYPE_BOOLN, &v);
  // An absent parameter and a malformed one both yield def; only ok tells them apart.
  if (ok) *ok = s == 0 || s == SM_STATUS_NOT_FOUND;
  return s == 0 ? v != 0 : def;
}
