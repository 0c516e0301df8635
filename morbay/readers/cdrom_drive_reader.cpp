/*
 * Answers SCSI commands from a real CD/DVD drive. OpenDevice only probes the path and remembers
 * it; ExecuteSCSICmd opens the drive again for each command, dispatches on the first CDB byte, and
 * closes it afterwards. The block size and count found by TEST UNIT READY or READ CAPACITY are
 * kept between commands: reads use the size, and a changed count is how a new disc is noticed.
 * Each path through ExecuteSCSICmd ends in SetScsiStatus, so failures are written into the
 * response too.
 */
#include "readers/cdrom_drive_reader.h"

#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr const char* kSource = "LinuxMediaReader";
constexpr size_t kMaxPath = 256;
constexpr uint32_t kMaxBlocksPerTransfer = 128;
constexpr uint8_t kLeadOutTrack = 0xAA;

enum DriveOpcode : uint8_t { kTestUnitReady = 0x00, kReadCapacity10 = 0x25, kRead10 = 0x28, kReadToc = 0x43 };

struct BlockSizeRow {
  DiscKind kind;
  uint32_t blockSize;
};
// A kind without a row, such as kNone or kOther, has no usable block size and is treated as no
// medium.
constexpr BlockSizeRow kBlockSizes[] = {
    {DiscKind::kAudio, 2352}, {DiscKind::kData1, 2048}, {DiscKind::kXa21, 2048},
    {DiscKind::kData2, 2336}, {DiscKind::kXa22, 2328},
};

// Closes the device when a command is done with it.
struct DeviceSession {
  explicit DeviceSession(CdromDevice* d) : device(d) {}
  ~DeviceSession() { device->Close(); }
  CdromDevice* device;
};

}  // namespace

// Success leaves no descriptor open: open_ means that a path was accepted. A second call without
// Close is refused, and a path of exactly 256 bytes still passes.
int32_t CLinuxMediaReader::OpenDevice(const std::string& path, int byteOrder) {
  if (open_) {
    MORBAY_LOG(LOG_CRIT, kSource, "Device is already in open state\n");
    return kResultAlreadyOpen;
  }
  if (path.size() > kMaxPath) return kResultPathTooLong;
  path_ = path;
  byteOrder_ = byteOrder;
  bool valid = true;
  if (!device_->Exists(path)) {
    std::printf("Stat return value retrun no_media\n");
    std::fflush(stdout);
    valid = false;
  } else if (!device_->Open(path)) {
    valid = false;
  }
  device_->Close();
  if (!valid) {
    MORBAY_LOG(LOG_CRIT, kSource, "Invalid CDROM Device\n");
    Close();
    return kResultNoMedium;
  }
  open_ = true;
  return kResultGood;
}

// The stored block size and count are kept, so they carry over to the next OpenDevice.
int32_t CLinuxMediaReader::Close() {
  open_ = false;
  return kResultGood;
}

// Needs the device open. A kind without a row leaves *blockSize at 0, which in blockSize_ means
// unknown. The division drops a partial last block: 734003200 bytes on a data disc give 358400
// blocks of 2048.
int32_t CLinuxMediaReader::ReadCapacity(uint32_t* blockSize, uint64_t* blockCount) {
  const DiscKind kind = device_->DiscStatus();
  *blockSize = 0;
  for (const BlockSizeRow& row : kBlockSizes)
    if (row.kind == kind) *blockSize = row.blockSize;
  if (*blockSize == 0) return kResultNoMedium;
  const int64_t size = device_->Size();
  if (size < 0) return kResultNoMedium;
  *blockCount = uint64_t(size) / *blockSize;
  return kResultGood;
}

int32_t CLinuxMediaReader::ReadBlocks(const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  const uint64_t block = qel::GetBe32(cdb + 2);
  const uint32_t count = qel::GetBe16(cdb + 7);
  if (count > kMaxBlocksPerTransfer) return kResultInvalidField;
  if (blockSize_ == 0) {
    // This count is dropped on purpose of keeping blockCount_ as it was, so the next TEST UNIT
    // READY can still report a new disc.
    uint64_t blocks;
    if (int32_t r = ReadCapacity(&blockSize_, &blocks); r != kResultGood) return r;
  }
  // Depends on the disc kind: 128 audio blocks of 2352 bytes make 301056. The 64-bit product
  // cannot overflow.
  const uint64_t bytes = uint64_t(count) * blockSize_;
  if (bytes > kMaxTransferBytes || bytes > data.size()) return kResultInvalidField;
  if (count == 0) return kResultGood;
  ssize_t got = device_->ReadAt(data.data(), size_t(bytes), block * blockSize_);
  if (got < 0) return kResultReadError;
  // Nothing read, without an error, means that the start lies at or past the end of the disc.
  if (got == 0) return kResultBlockOutOfRange;
  *n = uint32_t(got);
  return kResultGood;
}

int32_t CLinuxMediaReader::ReadToc(const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  const bool msf = (cdb[1] & 0x02) != 0;
  uint8_t track = cdb[6];
  const uint16_t allocation = qel::GetBe16(cdb + 7);
  uint8_t first, last;
  if (!device_->TocHeader(&first, &last)) return kResultIncompatibleFormat;
  std::memset(data.data(), 0, allocation);
  // Four header bytes come first, then eight per track: an allocation of 28 leaves room for (28 -
  // 4) / 8 = 3 descriptors.
  size_t descriptors = allocation < 4 ? 0 : (allocation - 4u) / 8u;
  if (track == 0) {
    track = 1;
    // One descriptor per track plus the lead-out, so tracks 1 to 3 give 4.
    const size_t tracks = last >= first ? size_t(last - first) + 2 : 1;
    if (descriptors > tracks) descriptors = tracks;
  }
  bool leadOutDone = false;
  for (size_t i = 0; i < descriptors && !leadOutDone; ++i) {
    uint8_t ask = track;
    // Past the last track the lead-out is asked for once and ends the list. On a three-track disc,
    // starting at track 2 gives 2, 3 and 0xAA, if the allocation has room.
    if (track > last || track == kLeadOutTrack) {
      ask = kLeadOutTrack;
      leadOutDone = true;
    }
    TocEntry entry;
    if (!device_->TocEntryOf(ask, msf, &entry)) return kResultIncompatibleFormat;
    uint8_t* d = &data[4 + 8 * i];
    // ADR goes in the high half and control in the low half: 1 and 4 give 0x14.
    d[1] = uint8_t((entry.adr << 4) | (entry.control & 0x0F));
    d[2] = ask;
    std::memcpy(d + 4, entry.address, 4);
    ++track;
  }
  if (allocation >= 4) {
    data[2] = first;
    data[3] = last;
  }
  if (allocation >= 2) std::memcpy(&data[0], cdb + 7, 2);
  *n = allocation;
  return kResultGood;
}

// Both buffers must hold at least kScsiDataOffset bytes, as the request's header is copied to open
// the response. *n counts only the data after it.
int32_t CLinuxMediaReader::ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                          uint32_t* n) {
  std::memcpy(response.data(), request.data(), kScsiDataOffset);
  *n = 0;
  const uint8_t* cdb = request.data() + kScsiCdbOffset;
  std::span<uint8_t> data = response.subspan(kScsiDataOffset);
  int32_t result;
  if (!open_) {
    MORBAY_LOG(LOG_CRIT, kSource, "ExecuteSCSICmd called before using OpenDevice\n");
    result = kResultNoMedium;
  } else if (!device_->Open(path_)) {
    result = kResultNoMedium;
  } else {
    // Made only after a successful Open, so the drive is closed once for each open, whichever case
    // runs.
    DeviceSession session(device_.get());
    switch (cdb[0]) {
      case kTestUnitReady: {
        // Read into locals so that the old count is still there to compare. blockCount_ starts at
        // 0, so the first check of a 358400-block disc reports a changed medium and stores the
        // count; the next one is good.
        uint32_t size;
        uint64_t count;
        result = ReadCapacity(&size, &count);
        if (result == kResultGood) {
          if (count != blockCount_) result = kResultMediumChanged;
          blockSize_ = size;
          blockCount_ = count;
        }
        break;
      }
      case kReadCapacity10:
        result = ReadCapacity(&blockSize_, &blockCount_);
        if (result == kResultGood) {
          // The reply carries the address of the last block, not the count: 358400 blocks give
          // 358399.
          qel::PutBe32(&data[0], uint32_t(blockCount_ - 1));
          qel::PutBe32(&data[4], blockSize_);
          *n = 8;
        }
        break;
      case kRead10:
        result = ReadBlocks(cdb, data, n);
        break;
      case kReadToc:
        result = ReadToc(cdb, data, n);
        break;
      default:
        result = kResultUnsupported;
        break;
    }
  }
  SetScsiStatus(response, result, *n, /*driveMapping=*/true);
  return result;
}

}  // namespace morbay
