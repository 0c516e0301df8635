/*
 * Joins the driver's adapter names to PCI addresses once, at construction, and keeps the result as
 * a table that address and name lookups then read. Questions about ids, driver or configuration
 * space fetch a fresh host listing through a ListingReader and hand its text to the nevrim::pci
 * parsers. The PCIe link getters instead decode a capability block held in the object, so
 * getPCIeCapabilityBuffer has to succeed for an adapter before they are called.
 */
#include "osal/vmware_osal.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "osal/pci_text.h"

using nevrim::pci::Listing;
using nevrim::pci::ListingReader;

namespace {

constexpr uint32_t kGeneralFailure = NEVRIM_STATUS_GENERAL_FAILURE;
constexpr uint32_t kNotSupported = NEVRIM_STATUS_NOT_SUPPORTED;
constexpr uint8_t kPcieCapabilityId = 0x10;
// PCI Express capability registers.
constexpr size_t kDevCapAt = 4, kLinkCapAt = 12, kLinkStatusAt = 18;

// Link capabilities and link status both keep speed in bits 0-3 and width in bits 4-9, so one pair
// of helpers serves both. For 0x1043 the speed code is 3 and the width is 0x104 & 0x3F = 4 lanes.
uint8_t LinkSpeed(uint32_t reg) { return uint8_t(reg & 0xF); }
uint8_t LinkWidth(uint32_t reg) { return uint8_t((reg >> 4) & 0x3F); }

}  // namespace

CVMwareOSAL::CVMwareOSAL() { Populate(); }

// The sources must be in place before Populate runs, because it reads device listings through
// FindBDF.
CVMwareOSAL::CVMwareOSAL(const nevrim::pci::PciSources& sources) : m_sources(sources) {
  Populate();
}

CVMwareOSAL::~CVMwareOSAL() {
  m_initialised = 0;
  m_deviceCount = 0;
}

void CVMwareOSAL::Populate() {
  // A failure here is only recorded; the export below still runs with whatever names there are.
  if (m_interface.InitDevNames() != 0) m_listingFailed = true;
  NVME_DEBUG("VMWare OSAL Constructor entered. Populating Device List started.\n\n");
  std::vector<char*> exported;
  int count = 0;
  m_interface.ExportDeviceList(exported, &count);
  std::vector<std::unique_ptr<char[]>> names;
  // The exported strings become owned here, so each early return below releases them with
  // delete[].
  for (char* n : exported) names.emplace_back(n);
  if (names.empty()) return;
  for (const auto& name : names) {
    // One name containing "unknown" discards the whole table, including rows already added, and
    // leaves m_initialised at 0, so later lookups find no adapters.
    if (std::strstr(name.get(), "unknown")) {
      m_rows.clear();
      return;
    }
    _NVME_VORN_BDF bdf{0, 0, 0};
    if (FindBDF(name.get(), &bdf) != 0) m_listingFailed = true;
    // The address 0:0.0 doubles as "not found", since FindBDF zeroes its result first and missing
    // parts parse as 0. Such a name gets no row.
    if (bdf.bus == 0 && bdf.device == 0 && bdf.function == 0) continue;
    // Zeroing the row keeps the name terminated, as strncpy adds no NUL when it fills its limit.
    // The 13-byte row less three address bytes leaves 10 for the name, so at most 9 characters are
    // kept.
    _BDF_DEV_TAB row{};
    std::strncpy(row.name, name.get(), kDeviceNameSize - 1);
    row.bus = bdf.bus;
    row.device = bdf.device;
    row.function = bdf.function;
    m_rows.push_back(row);
  }
  NVME_DEBUG("Device name & BDF vector updated\n\n");
  // Set even when every name was skipped, which is why GetDeviceName also tests for an empty
  // table.
  m_initialised = 1;
  m_deviceCount = uint32_t(m_rows.size());
}

uint32_t CVMwareOSAL::GetDeviceName(const _NVME_VORN_BDF* bdf, char* name) {
  if (!m_initialised || m_rows.empty()) return NEVRIM_STATUS_NO_SUCH_ADAPTER;
  for (const _BDF_DEV_TAB& row : m_rows) {
    if (row.bus == bdf->bus && row.device == bdf->device && row.function == bdf->function) {
      // Copies the full fixed-size field, not just the text, so the caller's buffer must hold
      // kDeviceNameSize bytes.
      std::memcpy(name, row.name, kDeviceNameSize);
      return 0;
    }
  }
  return NEVRIM_STATUS_NO_SUCH_ADAPTER;
}

// Returns a device count, not a status, and 0 when the table was not built. Addresses are appended
// in reverse table order, and entries already in the vector stay.
uint32_t CVMwareOSAL::GetAllConnectedNVMeDevices(std::vector<_NVME_VORN_BDF>& bdfs) {
  NVME_DEBUG("GetALlDeviceConected started\n\n");
  if (!m_initialised) return 0;
  for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
    bdfs.push_back(_NVME_VORN_BDF{it->bus, it->device, it->function});
  NVME_DEBUG("Connected Device Count : %u\n\n", m_deviceCount);
  return m_deviceCount;
}

// A return of 0 means that listing text was obtained, not that an address was found in it; callers
// check for 0:0.0 as well.
uint32_t CVMwareOSAL::FindBDF(const char* name, _NVME_VORN_BDF* bdf) {
  *bdf = _NVME_VORN_BDF{0, 0, 0};
  ListingReader reader(m_sources, m_lockRetries);
  std::optional<std::string> text = reader.Obtain(Listing::kDevices, name);
  if (!text) return kGeneralFailure;
  *bdf = nevrim::pci::BdfFromListing(*text);
  return 0;
}

// Null is replaced by empty text because a string_view must not be built from a null pointer.
uint32_t CVMwareOSAL::hex2int(const char* text) { return nevrim::pci::HexToInt(text ? text : ""); }

uint32_t CVMwareOSAL::GetDeviceID(const char* name, char* deviceId, char* subDeviceId) {
  NVME_DEBUG("Entered GetDeviceID.\n\n");
  if (!name || !*name) return kGeneralFailure;
  ListingReader reader(m_sources, m_lockRetries);
  std::optional<std::string> text = reader.Obtain(Listing::kDevices, name);
  if (!text) return kGeneralFailure;
  NVME_DEBUG("Command Output Content = %s\n\n", text->c_str());
  // Text that does not name the adapter is rejected before either id buffer is touched.
  if (nevrim::pci::FindAdapterName(*text, name) == std::string::npos) return kGeneralFailure;
  nevrim::pci::DeviceIdsFromListing(*text, deviceId, subDeviceId);
  NVME_DEBUG("Get Device ID Complete.\n\n");
  return 0;
}

uint32_t CVMwareOSAL::GetDriverInfo(const char* name, _NVME_VORN_DRIVERINFO* info) {
  NVME_DEBUG("Entered GetDriverInfo.\n\n");
  if (!name || !*name) {
    NVME_DEBUG("NULL passed as Device Name\n");
    return kGeneralFailure;
  }
  ListingReader reader(m_sources, m_lockRetries);
  std::optional<std::string> text = reader.Obtain(Listing::kDevices, name);
  if (!text) return kGeneralFailure;
  NVME_DEBUG("Command Output Content = %s\n\n", text->c_str());
  const size_t at = nevrim::pci::FindAdapterName(*text, name);
  if (at == std::string::npos) {
    NVME_DEBUG("Device Name Not Found\n");
    return kGeneralFailure;
  }
  std::optional<std::string> driver = nevrim::pci::DriverNameBefore(*text, at);
  if (driver) {
    // The driver name is stored before the version is looked up, so a later failure can return
    // with only this field updated. The extra byte copied is the terminating NUL.
    std::memcpy(info->driverName, driver->c_str(), driver->size() + 1);
    NVME_DEBUG("Driver Name copied: %s\n\n", info->driverName);
  }
  NVME_DEBUG("Driver version Info reading started.\n\n");
  if (!driver) {
    NVME_DEBUG("NULL passed as Driver Name\n");
    return kGeneralFailure;
  }
  // This replaces the device listing text, so `at` no longer applies; `driver` is a separate
  // string and stays valid.
  text = reader.Obtain(Listing::kDriverPackages, *driver);
  if (!text) return kGeneralFailure;
  NVME_DEBUG("Command Output Content = %s\n\n", text->c_str());
  std::optional<std::string> version = nevrim::pci::DriverVersionFromListing(*text);
  if (!version) {
    NVME_DEBUG("Driver version Not Found, version string scan completed\n");
    return kGeneralFailure;
  }
  // A version has at most 31 characters, so this writes up to 32 bytes with the NUL.
  std::memcpy(info->driverVersion, version->c_str(), version->size() + 1);
  NVME_DEBUG("Driver version : %s\n", info->driverVersion);
  return 0;
}

// The buffer must hold all 256 bytes of configuration space (kConfigSpaceSize).
uint32_t CVMwareOSAL::ReadPCIecConfigSpaceRegion(const char* name, uint8_t* buffer) {
  if (!name || !*name) return kGeneralFailure;
  ListingReader reader(m_sources, m_lockRetries);
  std::optional<std::string> text = reader.Obtain(Listing::kConfigSpace, name);
  if (!text) return kGeneralFailure;
  NVME_DEBUG("device pci config space dump \n\n");
  if (!nevrim::pci::ConfigSpaceFromListing(*text, name, buffer)) return kGeneralFailure;
  NVME_DEBUG("PCI Config Space Read Successfully\n\n");
  return 0;
}

// Rereads the configuration space on each call. A listing that cannot be read gives the general
// failure status, while a capability absent from the chain gives "not supported".
uint32_t CVMwareOSAL::getPCICapGen(uint8_t capId, uint8_t* out, uint8_t length, const char* name) {
  if (length == 0 || !out) return kNotSupported;
  uint8_t config[nevrim::pci::kConfigSpaceSize] = {};
  const uint32_t rc = ReadPCIecConfigSpaceRegion(name, config);
  if (rc != 0) return rc;
  NVME_DEBUG("Next Offset: %x\n\n", unsigned(config[0x34]));
  return nevrim::pci::FindCapability(config, capId, out, length) ? 0 : kNotSupported;
}

// Loads the single block that the getters below share, so they describe the adapter loaded last.
uint32_t CVMwareOSAL::getPCIeCapabilityBuffer(const char* name) {
  if (!m_initialised) return kNotSupported;
  return getPCICapGen(kPcieCapabilityId, m_pcieCap, kPcieCapabilitySize, name);
}

// The name is ignored here and in the four getters below. They return 0 even when no block was
// loaded, in which case the zeroed block yields 0 as the value.
uint32_t CVMwareOSAL::getPCIeCapPCIexpDevCap(const char*, uint32_t* out) {
  *out = qel::GetLe32(&m_pcieCap[kDevCapAt]);
  return 0;
}
uint32_t CVMwareOSAL::getPCIeCapSupportedLinkSpeed(const char*, uint8_t* out) {
  *out = LinkSpeed(qel::GetLe32(&m_pcieCap[kLinkCapAt]));
  return 0;
}
uint32_t CVMwareOSAL::getPCIeCapMaxLinkWidth(const char*, uint8_t* out) {
  *out = LinkWidth(qel::GetLe32(&m_pcieCap[kLinkCapAt]));
  return 0;
}
// Link status is a 16-bit register, unlike the 32-bit link capabilities; it gives the link's
// present state rather than its maximum.
uint32_t CVMwareOSAL::getPCIeCapCurrentLinkSpeed(const char*, uint8_t* out) {
  *out = LinkSpeed(qel::GetLe16(&m_pcieCap[kLinkStatusAt]));
  return 0;
}
uint32_t CVMwareOSAL::getPCIeCapNegotiatedLinkWidth(const char*, uint8_t* out) {
  *out = LinkWidth(qel::GetLe16(&m_pcieCap[kLinkStatusAt]));
  return 0;
}
