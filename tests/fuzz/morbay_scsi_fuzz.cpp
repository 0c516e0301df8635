// The SCSI command readers of the floppy and CD images, served the way the
// redirection serves them: packets received from the input, each executed
// by the reader, the answer header finished. The first byte chooses the
// medium; a floppy image's boot sector comes from the input too.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/byteorder.h"
#include "iusb/iusb_packet.h"
#include "morbay_stream.h"
#include "readers/cdrom_image_reader.h"
#include "readers/floppy_image_reader.h"

namespace {

constexpr size_t kFloppyImageSize = 32768;
constexpr size_t kCdBlock = 2048;
constexpr size_t kCdBlocks = 20;

// A one-track data disc: the primary volume descriptor in block 16.
std::vector<uint8_t> CdImage() {
  std::vector<uint8_t> image(kCdBlock * kCdBlocks);
  uint8_t* pvd = &image[16 * kCdBlock];
  pvd[0] = 1;
  std::memcpy(pvd + 1, "CD001", 5);
  pvd[6] = 1;
  qel::PutLe32(pvd + 80, kCdBlocks);
  qel::PutBe32(pvd + 84, kCdBlocks);
  qel::PutLe16(pvd + 128, kCdBlock);
  qel::PutBe16(pvd + 130, kCdBlock);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qelfuzz::MemFile file;
  static std::vector<uint8_t> request(morbay::kPacketBufferSize);
  static std::vector<uint8_t> response(morbay::kPacketBufferSize);
  static const std::vector<uint8_t> cd = CdImage();
  qelfuzz::Cursor in(data, size);
  const bool floppy = (in.Byte() & 1) == 0;
  std::unique_ptr<morbay::CMediaReader> reader;
  if (floppy) {
    std::vector<uint8_t> image(kFloppyImageSize);
    in.Take(image.data(), 512);
    file.Set(image.data(), image.size());
    reader = std::make_unique<morbay::CFloppyImgFileReader>();
  } else {
    file.Set(cd.data(), cd.size());
    reader = std::make_unique<morbay::CCDROMImgFileReader>();
  }
  if (reader->OpenDevice(file.path(), 0) != 0) return 0;
  qelfuzz::InputMediaStream stream(in);
  for (;;) {
    std::memset(request.data() + morbay::kIusbHeaderSize, 0, morbay::kScsiDataOffset - morbay::kIusbHeaderSize);
    size_t length = 0;
    if (morbay::ReceivePacket(stream, request, &length, 1000) != morbay::ReceiveStatus::kOk) break;
    const size_t requestSize = std::max(length, morbay::kScsiDataOffset);
    uint32_t n = 0;
    reader->ExecuteSCSICmd(std::span<const uint8_t>(request.data(), requestSize), response, &n);
    if (n > morbay::kMaxTransferBytes) std::abort();
    morbay::FinishResponseHeader(request.data(), response.data(), n);
  }
  reader->Close();
  return 0;
}
