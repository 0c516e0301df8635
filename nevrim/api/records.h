// The memory the library hands to the host: discovery records, the array
// that points to them and log pages. Made and released only here.
#pragma once

#include <cstdint>

#include "nevrim.h"

_NVME_VORN_DEVICE_DISCOVERY_DATA* NewDiscoveryRecord();  // zeroed, or null
void DeleteDiscoveryRecord(_NVME_VORN_DEVICE_DISCOVERY_DATA* record);
_NVME_VORN_DEVICE_DISCOVERY_DATA** NewDiscoveryArray(uint32_t count);  // nulls, or null
void DeleteDiscoveryArray(_NVME_VORN_DEVICE_DISCOVERY_DATA** array);
void DeleteLogPageData(uint8_t* data);  // made with new[] by the log page command
