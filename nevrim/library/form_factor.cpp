#include "library/form_factor.h"

#include <iterator>

namespace {

struct FormFactorRow {
  uint16_t subsystemDeviceId;
  _NVME_VORN_DRIVE_FORM_FACTOR formFactor;
};

// Build configuration: the subsystem device ids of the supported drive
// models. Replace these placeholder ids with the product's own list.
constexpr FormFactorRow kFormFactors[] = {
    {0x1F51, kFormFactor25Inch}, {0x1F52, kFormFactor25Inch}, {0x1F53, kFormFactor25Inch},
    {0x1F54, kFormFactor25Inch}, {0x1F55, kFormFactor25Inch},
    {0x1F61, kFormFactorAddIn},  {0x1F62, kFormFactorAddIn},
};
static_assert(std::size(kFormFactors) == 7);

}  // namespace

uint32_t MapSubDevIdToFormFactor(const unsigned short& subsystemDeviceId,
                                 _NVME_VORN_DRIVE_FORM_FACTOR& formFactor) {
  for (const FormFactorRow& row : kFormFactors) {
    if (row.subsystemDeviceId == subsystemDeviceId) {
      formFactor = row.formFactor;
      return 0;
    }
  }
  return NEVRIM_STATUS_GENERAL_FAILURE;
}

uint32_t GetVornErrorCode(uint32_t classCode, uint32_t detail) { return classCode | detail; }
