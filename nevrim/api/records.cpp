#include "api/records.h"

#include <new>

_NVME_VORN_DEVICE_DISCOVERY_DATA* NewDiscoveryRecord() {
  return new (std::nothrow) _NVME_VORN_DEVICE_DISCOVERY_DATA();
}

void DeleteDiscoveryRecord(_NVME_VORN_DEVICE_DISCOVERY_DATA* record) { delete record; }

_NVME_VORN_DEVICE_DISCOVERY_DATA** NewDiscoveryArray(uint32_t count) {
  // One slot at least, so that a discovery that lists nothing still hands
  // back an array the host can release.
  return new (std::nothrow) _NVME_VORN_DEVICE_DISCOVERY_DATA*[count ? count : 1]();
}

void DeleteDiscoveryArray(_NVME_VORN_DEVICE_DISCOVERY_DATA** array) { delete[] array; }

void DeleteLogPageData(uint8_t* data) { delete[] data; }
