// ZQHIPMCommandRetry; left out of the variant library that lacks it.
#include "exports_common.h"

extern "C" ZQHIPM_API uint16_t ZQHIPMCommandRetry(void* request, void* answer, uint32_t retries, uint32_t timeout) {
  (void)timeout;
  uint16_t result = 0;
  for (uint32_t attempt = 0; attempt <= retries; ++attempt) {
    result = ZQHIPMCommand(request, answer);
    if (result == 1) break;
  }
  return result;
}
