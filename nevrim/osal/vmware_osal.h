// CVMwareOSAL: joins the driver's adapter names to PCI bus/device/function
// and answers PCI questions about a drive from the host's listings.
#pragma once

#include <cstdint>
#include <vector>

#include "device/nvme_interface.h"
#include "nevrim.h"
#include "osal/listing_source.h"
#include "osal/osal_int.h"

struct _BDF_DEV_TAB {
  char name[kDeviceNameSize];
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};
static_assert(sizeof(_BDF_DEV_TAB) == 13);

constexpr uint32_t kPcieCapabilitySize = 48;

class CVMwareOSAL : public COSALInt {
 public:
  CVMwareOSAL();
  explicit CVMwareOSAL(const nevrim::pci::PciSources& sources);
  CVMwareOSAL(const CVMwareOSAL&) = delete;
  CVMwareOSAL& operator=(const CVMwareOSAL&) = delete;
  ~CVMwareOSAL() override;

  uint32_t GetDeviceName(const _NVME_VORN_BDF* bdf, char* name);
  uint32_t GetAllConnectedNVMeDevices(std::vector<_NVME_VORN_BDF>& bdfs);
  uint32_t FindBDF(const char* name, _NVME_VORN_BDF* bdf);
  uint32_t hex2int(const char* text);
  uint32_t GetDeviceID(const char* name, char* deviceId, char* subDeviceId);
  uint32_t GetDriverInfo(const char* name, _NVME_VORN_DRIVERINFO* info);
  uint32_t ReadPCIecConfigSpaceRegion(const char* name, uint8_t* buffer);
  uint32_t getPCICapGen(uint8_t capId, uint8_t* out, uint8_t length, const char* name);
  uint32_t getPCIeCapabilityBuffer(const char* name);
  uint32_t getPCIeCapPCIexpDevCap(const char* name, uint32_t* out);
  uint32_t getPCIeCapSupportedLinkSpeed(const char* name, uint8_t* out);
  uint32_t getPCIeCapMaxLinkWidth(const char* name, uint8_t* out);
  uint32_t getPCIeCapCurrentLinkSpeed(const char* name, uint8_t* out);
  uint32_t getPCIeCapNegotiatedLinkWidth(const char* name, uint8_t* out);

  // True when the adapter list or a device listing could not be had while
  // the table was built, so the table may lack drives.
  bool ListingFailed() const { return m_listingFailed; }

 private:
  void Populate();

  std::vector<_BDF_DEV_TAB> m_rows;
  uint32_t m_initialised = 0;
  CNVMeInterface m_interface;
  uint32_t m_deviceCount = 0;
  uint8_t m_pcieCap[kPcieCapabilitySize] = {};
  uint32_t m_lockRetries = nevrim::pci::kLockAttempts;
  nevrim::pci::PciSources m_sources;
  bool m_listingFailed = false;
};
