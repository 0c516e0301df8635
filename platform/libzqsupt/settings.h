// The stand-in's own settings (environment variables read only here).
#pragma once

#include <cstdint>
#include <string>

namespace zqsupt {

// Root of the product folders: ZQSUPT_ROOT, default /opt/zqsupt.
std::string ProductRoot();
// ZQSUPT_INI_FAIL_KEY: a write of this key (or the removal of this section)
// fails after the temporary file was written; "*" fails every write.
bool IniWriteShouldFail(const char* section, const char* key);
// ZQSUPT_TIME_SCALE: timed waits run this many times faster, ticks run this
// many times faster (default 1).
uint32_t TimeScale();

}  // namespace zqsupt
