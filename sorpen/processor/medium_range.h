// Whether a request's blocks lie on the exposed medium.
#pragma once

#include <cstdint>

#include "devices/local_device.h"

namespace sorpen {

// Blocks [start, start + count) of the exposed medium exist, both in the
// exposed part and, after the partition's offset, on the whole medium.
inline bool inMedium(LocalDevice& local, uint32_t startBlock, uint32_t blockCount) {
  const int64_t end = int64_t(startBlock) + int64_t(blockCount);
  return end <= local.getCapacity() && local.getStartOffset() + end <= local.getMediumCapacity();
}

}  // namespace sorpen
