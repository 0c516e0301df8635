// Product folders under the stand-in's root: <root>/<product>/<folder>/<file>.
#include <cstdio>
#include <cstring>
#include <string>

#include "settings.h"
#include "zqsupt.h"

namespace {

struct ProductRow {
  uint16_t id;
  const char* sid;
};
// Used only to translate between ids and names. An id missing here still gets a folder path, since
// the path functions don't consult the table.
constexpr ProductRow kProducts[] = {
    {34, "corvane"},
    {35, "instsvc"},
    {44, "hostbase"},
    {50, "morlet"},
};

bool KnownType(uint32_t type) {
  return type == SM_PATH_TYPE_BIN || type == SM_PATH_TYPE_LOG || type == SM_PATH_TYPE_INI;
}

// The folder is named by the decimal id, not by the table's name: product 34 under the default
// root lies in /opt/zqsupt/34.
std::string ProductFolder(uint16_t product) { return zqsupt::ProductRoot() + "/" + std::to_string(product); }

}  // namespace

extern "C" {

char* SMMakePathFileNameByPIDAndType(uint16_t product, uint32_t type, const char* folder, const char* file) {
  // The type is only checked for being a known one; it does not change the path.
  if (!KnownType(type) || !file || !*file) return nullptr;
  std::string path = ProductFolder(product);
  if (folder && *folder) path += std::string("/") + folder;
  path += std::string("/") + file;
  // The result is a malloc copy that the caller must free, or null when memory runs out.
  return SMUTF8Strdup(path.c_str());
}

int32_t SMGetPathByProductIDandType(uint16_t product, uint32_t type, char* buf, uint32_t* size) {
  if (!KnownType(type) || !buf || !size) return SM_STATUS_FAILED;
  std::string path = ProductFolder(product);
  // The size includes the NUL, so the 14 characters of "/opt/zqsupt/34" need 15 bytes.
  if (path.size() + 1 > *size) {
    *size = uint32_t(path.size() + 1);
    return SM_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(buf, path.c_str(), path.size() + 1);
  *size = uint32_t(path.size() + 1);
  return SM_STATUS_SUCCESS;
}

char* SMProductIDToSID(uint16_t product) {
  for (const auto& p : kProducts)
    if (p.id == product) return SMUTF8Strdup(p.sid);
  return nullptr;
}

uint16_t SMProductSIDToID(const char* sid) {
  if (!sid) return 0;
  for (const auto& p : kProducts)
    if (std::strcmp(p.sid, sid) == 0) return p.id;
  // 0 stands for an unknown name; no row of the table uses it as an id.
  return 0;
}

}  // extern "C"
