// Host information from <ZQINST_ROOT>/hostbase.conf (ZQINST_ROOT defaults to
// /var/lib/zqinst; a refused folder fails the call):
//   system_id=N   the server model's 16-bit system identifier (default 0)
//   fail=1        the call fails
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "datamgr_state.h"

extern "C" uint16_t ZQHBASHostInfoEx(uint8_t* buffer, uint32_t* room, uint16_t* systemId, uint32_t* value) {
  if (!zqinst::InstUsable()) return 0;
  std::string text;
  zqinst::ReadInstFile("hostbase.conf", &text);
  std::istringstream in(text);
  uint32_t id = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "fail=1") return 0;
    if (line.rfind("system_id=", 0) == 0) id = uint32_t(std::strtoul(line.c_str() + 10, nullptr, 10));
  }
  if (!systemId) return 0;
  if (buffer && room) std::memset(buffer, 0, *room);
  if (value) *value = 0;
  *systemId = uint16_t(id);
  return 1;
}
