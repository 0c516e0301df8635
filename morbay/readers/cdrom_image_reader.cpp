/*
 * Serves an ISO image file as a CD-ROM drive with a single data track. OpenCDROMImage validates
 * the file and arms two flags, and ExecuteSCSICmd opens the file anew for each command. The flags
 * order the first replies: fresh makes one command succeed without being looked at, then attention
 * makes the next TEST UNIT READY or READ CAPACITY report a changed medium. After that, both
 * commands measure the file again, which renews the block count used for the capacity and the
 * table of contents.
 */
#include "readers/cdrom_image_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/byteorder.h"
#include "readers/file_handle.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr const char* kSource = "imagereader";
constexpr size_t kMaxPath = 256;
constexpr uint32_t kCdBlock = 2048;
// Sector 16 of 2048 bytes, where ISO 9660 puts its first volume descriptor.
constexpr off_t kVolumeDescriptor = 32768;
constexpr uint32_t kMaxBlocksPerTransfer = 128;

enum CdOpcode : uint8_t {
  kTestUnitReady = 0x00,
  kStartStopUnit = 0x1B,
  kReadCapacity10 = 0x25,
  kRead10 = 0x28,
  kReadToc = 0x43,
};

FileHandle OpenImage(const std::string& path) {
  FileHandle fd(OpenImageFile(path, O_RDONLY | O_LARGEFILE));
  if (!fd.valid()) MORBAY_LOG(LOG_CRIT, kSource, "Unable to open image file - %s\n", path.c_str());
  return fd;
}

// Reading a full descriptor proves that the file has at least 34816 bytes, so a block count stored
// here is at least 17. The content is not examined; OpenCDROMImage does that. On failure the state
// is left as it was.
int32_t VolumeCheck(int fd, CDROMImageState* state) {
  uint8_t descriptor[kCdBlock];
  if (::lseek(fd, kVolumeDescriptor, SEEK_SET) < 0) {
    MORBAY_LOG(LOG_CRIT, kSource, "lseek64 failed for vol desc\n");
    return kResultReadError;
  }
  if (::read(fd, descriptor, sizeof descriptor) != ssize_t(sizeof descriptor)) {
    MORBAY_LOG(LOG_CRIT, kSource, "Read failed\n");
    return kResultIncompatibleFormat;
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    MORBAY_LOG(LOG_CRIT, kSource, "Second lseek failed\n");
    return kResultReadError;
  }
  state->blockSize = kCdBlock;
  state->blockCount = uint64_t(size) / kCdBlock;
  return kResultGood;
}

int32_t CommandVolumeCheck(int fd, CDROMImageState* state) {
  int32_t r = VolumeCheck(fd, state);
  if (r != kResultGood) MORBAY_LOG(LOG_CRIT, kSource, "Unable to read ISO image.\n");
  return r;
}

// The offset is a 64-bit product, so block numbers beyond 4 GiB of data work.
int32_t Read10(int fd, const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  const uint64_t block = qel::GetBe32(cdb + 2);
  const uint32_t count = qel::GetBe16(cdb + 7);
  if (count > kMaxBlocksPerTransfer) return kResultInvalidField;
  const size_t bytes = size_t(count) * kCdBlock;
  if (bytes > data.size()) return kResultInvalidField;
  if (count == 0) return kResultGood;
  ssize_t got = ::pread(fd, data.data(), bytes, off_t(block * kCdBlock));
  if (got < 0) return errno == EINVAL ? kResultBlockOutOfRange : kResultReadError;
  // A read that starts at or past the end of the file gives zero bytes.
  if (got == 0) return kResultBlockOutOfRange;
  *n = uint32_t(got);  // only what was read, never stale bytes
  // With 4 blocks asked for and 2 left, 4096 of 8192 bytes are returned in *n together with a read
  // error.
  return size_t(got) < bytes ? kResultReadError : kResultGood;
}

// Track 1 and the lead-out of a one-track data disc.
int32_t ReadToc(const CDROMImageState& state, const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  const bool msf = (cdb[1] & 0x02) != 0;
  const uint8_t startTrack = cdb[6];
  const uint16_t allocation = qel::GetBe16(cdb + 7);
  size_t length;
  size_t leadOut;
  if (startTrack == 0 || startTrack == 1) {
    // Four header bytes and two descriptors of eight: track 1 at byte 4 and the lead-out at byte
    // 12. Starting at the lead-out leaves one descriptor, at byte 4.
    length = 20;
    leadOut = 12;
  } else if (startTrack == 0xAA) {
    length = 12;
    leadOut = 4;
  } else {
    // Another start track gets a good status with no data, as *n stays 0.
    return kResultGood;
  }
  // Clears the full 20 bytes whatever the allocation, so data must have that much room.
  std::memset(data.data(), 0, 20);
  data[2] = 1;
  data[3] = 1;
  if (length == 20) {
    data[5] = 0x14;
    data[6] = 1;
    // Second 2 of minute 0: in MSF form the first block lies after a two-second lead of 150
    // frames.
    data[10] = msf ? 2 : 0;
  }
  // There are 75 frames to a second and 4500 to a minute. An image of 358400 blocks gives 358550
  // frames, which is 79 minutes, 40 seconds and 50 frames.
  const uint64_t frames = state.blockCount + 150;
  data[leadOut + 1] = 0x16;
  data[leadOut + 2] = 0xAA;
  data[leadOut + 5] = uint8_t(frames / 4500);
  data[leadOut + 6] = uint8_t((frames / 75) % 60);
  data[leadOut + 7] = uint8_t(frames % 75);
  if (length > allocation) length = allocation;
  // The length field leaves out its own two bytes, so a 20-byte answer says 18; an allocation
  // below 2 must not wrap.
  qel::PutBe16(&data[0], uint16_t(length >= 2 ? length - 2 : 0));
  *n = uint32_t(length);
  return kResultGood;
}

}  // namespace

// The flags and the path are set only after the checks pass, so a failed open leaves the state
// closed.
int32_t OpenCDROMImage(const std::string& path, CDROMImageState* state) {
  if (state->open) {
    MORBAY_LOG(LOG_CRIT, kSource, "CloseCDROMImage is not called for previous image file\n");
    return kResultAlreadyOpen;
  }
  if (path.size() > kMaxPath) {
    MORBAY_LOG(LOG_CRIT, kSource, "Image file path is too long.\n");
    return kResultPathTooLong;
  }
  FileHandle fd = OpenImage(path);
  if (!fd.valid()) return kResultNoMedium;
  uint8_t descriptor[kCdBlock];
  if (::lseek(fd.get(), kVolumeDescriptor, SEEK_SET) < 0) return kResultReadError;
  if (::read(fd.get(), descriptor, sizeof descriptor) != ssize_t(sizeof descriptor)) return kResultIncompatibleFormat;
  // The identifier follows the one-byte descriptor type, hence the offset of 1.
  if (std::memcmp(descriptor + 1, "CD001", 5) != 0) return kResultUnknownFormat;
  if (int32_t r = VolumeCheck(fd.get(), state); r != kResultGood) return r;
  state->path = path;
  state->fresh = true;
  state->attention = true;
  state->open = true;
  return kResultGood;
}

// Only marks the state closed, as there is no descriptor to release; the next open arms fresh and
// attention again.
int32_t CloseCDROMImage(CDROMImageState* state) {
  state->open = false;
  return kResultGood;
}

int32_t CCDROMImgFileReader::OpenDevice(const std::string& path, int byteOrder) {
  int32_t r = OpenCDROMImage(path, &state_);
  if (r == kResultGood) state_.byteOrder = byteOrder;
  return r;
}

int32_t CCDROMImgFileReader::ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                            uint32_t* n) {
  std::memcpy(response.data(), request.data(), kScsiDataOffset);
  *n = 0;
  const uint8_t* cdb = request.data() + kScsiCdbOffset;
  std::span<uint8_t> data = response.subspan(kScsiDataOffset);
  int32_t result = kResultGood;
  // Declared out here so that the image stays open through the command and is closed on return.
  FileHandle fd;
  if (!state_.open) {
    MORBAY_LOG(LOG_CRIT, kSource, "ExecuteSCSICmd called before using OpenCDROMImage\n");
    state_.fresh = true;
    result = kResultNoMedium;
  } else if (fd = OpenImage(state_.path); !fd.valid()) {
    // Arms fresh again, so when the image can be opened once more the first command is answered
    // good. attention is left as it was.
    state_.fresh = true;
    result = kResultNoMedium;
  } else if (state_.fresh) {
    // The command is not even decoded. Three TEST UNIT READY commands after an open thus give
    // good, medium changed, and then the result of the volume check.
    state_.fresh = false;
  } else {
    switch (cdb[0]) {
      case kTestUnitReady:
        if (state_.attention) {
          state_.attention = false;
          result = kResultMediumChanged;
        } else {
          result = CommandVolumeCheck(fd.get(), &state_);
        }
        break;
      // Accepted with no effect, since an image has no motor or tray.
      case kStartStopUnit:
        break;
      case kReadCapacity10:
        if (state_.attention) {
          state_.attention = false;
          result = kResultMediumChanged;
          break;
        }
        result = CommandVolumeCheck(fd.get(), &state_);
        // Gives the last block's address. The count was at least 17 when the image was opened, so
        // subtracting 1 does not wrap.
        qel::PutBe32(&data[0], uint32_t(state_.blockCount - 1));
        qel::PutBe32(&data[4], kCdBlock);
        *n = 8;
        break;
      // Reads do not look at attention, so they work while a change is still to be reported.
      case kRead10:
        result = Read10(fd.get(), cdb, data, n);
        break;
      case kReadToc:
        result = ReadToc(state_, cdb, data, n);
        break;
      default:
        result = kResultUnsupported;
        break;
    }
  }
  SetScsiStatus(response, result, *n);
  return result;
}

}  // namespace morbay
