// NVMe management records and host listings: the driver's adapter list as
// callback 16 fills it, then the rest of the input as the PCI listings the
// host tools print, read the way the library reads them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "device/mgmt_records.h"
#include "osal/pci_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvme_adapter_list list{};
  const size_t listBytes = std::min(size, sizeof list.bytes);
  std::memcpy(list.bytes, data, listBytes);
  const uint32_t count = AdapterCount(list);
  Check(count <= kMaxAdapters);
  std::string name;
  for (uint32_t i = 0; i < count; ++i) {
    AdapterEntry entry = GetAdapterEntry(list, i);
    Check(entry.name.size() < 33 && entry.mgmtName.size() < 33);
    if (i == 0) name = entry.name;
  }

  namespace pci = nevrim::pci;
  const std::string_view text(reinterpret_cast<const char*>(data) + listBytes, size - listBytes);
  if (name.empty()) name = "vmhba1";
  Check(pci::LinesNamingAdapter(text, name).size() <= pci::kMaxOutputText);
  Check(pci::LinesContaining(text, name).size() <= pci::kMaxOutputText);
  pci::FirstLineNamingAdapter(text, name);
  pci::FirstLine(text);
  pci::HexToInt(text);
  pci::BdfFromListing(text);
  char deviceId[4] = {}, subDeviceId[4] = {};
  pci::DeviceIdsFromListing(text, deviceId, subDeviceId);
  const size_t at = pci::FindAdapterName(text, name);
  if (at != std::string_view::npos) {
    Check(at + name.size() <= text.size());
    pci::DriverNameBefore(text, at);
  }
  if (auto version = pci::DriverVersionFromListing(text)) Check(version->size() <= 31);
  uint8_t config[pci::kConfigSpaceSize] = {};
  pci::ConfigSpaceFromListing(text, name, config);
  uint8_t capability[255];
  for (uint8_t id : {0x01, 0x05, 0x10, 0x11})
    pci::FindCapability(config, id, capability, uint8_t(text.empty() ? 255 : uint8_t(text[0])));
  return 0;
}
