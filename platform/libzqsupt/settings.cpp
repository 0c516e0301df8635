/*
 * Looks up each setting in the environment at every call, so nothing is cached, and falls back to
 * a default when a value is unset or empty.
 */
#include "settings.h"

#include <cstdlib>
#include <cstring>

namespace zqsupt {

std::string ProductRoot() {
  const char* root = std::getenv("ZQSUPT_ROOT");
  return root && *root ? root : "/opt/zqsupt";
}

bool IniWriteShouldFail(const char* section, const char* key) {
  const char* fail = std::getenv("ZQSUPT_INI_FAIL_KEY");
  if (!fail || !*fail) return false;
  if (std::strcmp(fail, "*") == 0) return true;
  const char* name = key ? key : section;
  return name && std::strcmp(fail, name) == 0;
}

uint32_t TimeScale() {
  const char* scale = std::getenv("ZQSUPT_TIME_SCALE");
  if (!scale) return 1;
  uint32_t v = 0;
  for (const char* p = scale; *p; ++p) {
    // Checking v before each digit keeps it within 1000009, far from overflow.
    if (*p < '0' || *p > '9' || v > 100000) return 1;
    v = v * 10 + uint32_t(*p - '0');
  }
  return v ? v : 1;
}

}  // namespace zqsupt
