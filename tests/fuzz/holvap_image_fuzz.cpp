// Firmware image checks: the module header, its locator and the CRC-32 of
// the whole file. An input shorter than one block is the end of an image
// whose front is zeros, so small inputs reach the header search.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "holvap/image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qelfuzz::MemFile file;
  if (auto at = holvap::FindFMH(data, size)) {
    if (*at > size - holvap::kFmhSize || !holvap::IsValidFMH(data + *at)) std::abort();
  }
  std::vector<uint8_t> image;
  if (size < holvap::kImageBlockSize) image.resize(holvap::kImageBlockSize - size);
  image.insert(image.end(), data, data + size);
  holvap::ImageVersion version;
  const int rc = holvap::CheckImageFile(file.Set(image.data(), image.size()), &version);
  if (rc != holvap::kImageGood && rc != holvap::kImageUnreadable && rc != holvap::kImageNotRecognized) std::abort();
  return 0;
}
