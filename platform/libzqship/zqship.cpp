// Clearing the failure modes of a memory device in the data manager stand-in's tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datamgr_state.h"

extern "C" int32_t HIPSetObjMemDevFailModeClear(const uint32_t* oid, uint32_t mask) {
  auto s = zqinst::LoadDataManager();
  if (!oid || !s) return 1;
  if (s->clearFail) return s->clearFail;
  for (auto& o : s->objects) {
    if (o.oid != *oid || o.type != zqinst::kTypeDevice) continue;
    uint32_t mode = uint32_t(std::strtoul(o.extra.c_str(), nullptr, 10));
    o.extra = std::to_string(mode & ~mask);
    return zqinst::SaveDataManager(*s) ? 0 : 1;
  }
  return 2;
}
