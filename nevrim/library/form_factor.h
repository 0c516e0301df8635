// The drive models the library knows, by PCI subsystem device id.
#pragma once

#include <cstdint>

#include "nevrim.h"

// Known form factors of the supported drive models.
constexpr _NVME_VORN_DRIVE_FORM_FACTOR kFormFactor25Inch = 1;  // 2.5-inch U.2 drive
constexpr _NVME_VORN_DRIVE_FORM_FACTOR kFormFactorAddIn = 2;   // add-in card

// 0 and the form factor, or 0x0FFFFFFF for an id outside the table (the
// output is then left alone).
uint32_t MapSubDevIdToFormFactor(const unsigned short& subsystemDeviceId,
                                 _NVME_VORN_DRIVE_FORM_FACTOR& formFactor);

uint32_t GetVornErrorCode(uint32_t classCode, uint32_t detail);
