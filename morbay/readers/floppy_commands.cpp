/*
 * Answers the SCSI commands of a removable disk against a medium the caller has already opened.
 * ExecuteFloppyCommand picks the handler by operation code; handlers that need blocks first call
 * BoundedGeometry, which asks the medium's geometry function and cuts the answer to the recorded
 * size. Handlers set the data length only on paths that fill data, so the caller must zero it
 * beforehand and turn the result into status bytes afterwards. No state is kept between commands.
 */
#include "readers/floppy_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/byteorder.h"
#include "readers/file_handle.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr size_t kSectorSize = 512;
constexpr uint32_t kMaxBlocksPerTransfer = 256;
constexpr uint64_t kLargeMediumBlocks = 16064;   // above this: 255 heads, 63 sectors per track
constexpr uint32_t kFloppyBlocks = 2880;         // a 1.44 MB floppy
constexpr uint8_t kMediumType144 = 0x94;

enum FloppyOpcode : uint8_t {
  kTestUnitReady = 0x00,
  kFormatUnit = 0x04,
  kStartStopUnit = 0x1B,
  kPreventAllow = 0x1E,
  kReadFormatCapacities = 0x23,
  kReadCapacity10 = 0x25,
  kRead10 = 0x28,
  kWrite10 = 0x2A,
  kModeSense10 = 0x5A,
};

// Reads the first sector: positioning or read failure -4, short -7.
int32_t ReadBootSector(int fd, uint8_t* sector) {
  ssize_t got = ::pread(fd, sector, kSectorSize, 0);
  if (got < 0) return kResultReadError;
  if (size_t(got) < kSectorSize) return kResultIncompatibleFormat;
  return kResultGood;
}

bool Is144(const FloppyGeometry& g) { return g.blockSize == 512 && g.blockCount == kFloppyBlocks; }

bool IsFatSignature(uint8_t b) { return b == 0x28 || b == 0x29; }

// Block 0 of a large FAT medium shows the geometry a BIOS expects of a
// USB key; only the reply changes, never the image.
void PatchLargeBootSector(uint8_t* sector, size_t length) {
  if (length < kSectorSize || sector[510] != 0x55 || sector[511] != 0xAA) return;
  size_t driveNumber;
  if (IsFatSignature(sector[66])) driveNumber = 64;        // FAT32
  else if (IsFatSignature(sector[38])) driveNumber = 36;   // FAT12/16
  else return;
  qel::PutLe32(sector + 28, 0);   // hidden sectors
  sector[driveNumber] = 0;
  qel::PutLe16(sector + 24, 63);  // sectors per track
  qel::PutLe16(sector + 26, 255); // heads
}

// The geometry of the medium, bounded by the medium's real size.
int32_t BoundedGeometry(const FloppyMedium& medium, int fd, FloppyGeometry* g) {
  if (int32_t r = medium.geometry(fd, g); r != kResultGood) return r;
  // Counts whole blocks only: 1000000 bytes at 512 give 1953, so a boot sector that claims 2880 is
  // cut to 1953. A geometry function must not succeed with a zero block size, since it is the
  // divisor here.
  const uint64_t fit = medium.mediumBytes / g->blockSize;
  if (g->blockCount > fit) g->blockCount = fit;
  return g->blockCount == 0 ? kResultIncompatibleFormat : kResultGood;
}

struct Transfer {
  uint64_t block;
  uint32_t count;
};

Transfer ReadTransfer(const uint8_t* cdb) { return {qel::GetBe32(cdb + 2), qel::GetBe16(cdb + 7)}; }

int32_t Read10(const FloppyMedium& medium, const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  const Transfer t = ReadTransfer(cdb);
  if (t.count > kMaxBlocksPerTransfer) return kResultInvalidField;
  FloppyGeometry g;
  if (int32_t r = BoundedGeometry(medium, medium.fd, &g); r != kResultGood) return r;
  const uint64_t bytes = uint64_t(t.count) * g.blockSize;
  // The count limit alone is not enough, because the block size comes from the medium: 256 blocks
  // of 1024 bytes fill the 262144-byte data area exactly, 256 of 2048 do not fit.
  if (bytes > kMaxTransferBytes || bytes > data.size()) return kResultInvalidField;
  if (t.count == 0) return kResultGood;
  if (t.block >= g.blockCount) return kResultBlockOutOfRange;
  // A transfer that runs past the last block reads up to it: a short read.
  const uint64_t within = std::min<uint64_t>(t.count, g.blockCount - t.block) * g.blockSize;
  // With 2880 blocks, a read of 4 from block 2879 asks for 512 bytes; the data length becomes 512
  // and the result is kResultReadError, because 2048 were wanted.
  ssize_t got = ::pread(medium.fd, data.data(), size_t(within), off_t(t.block * g.blockSize));
  if (got < 0) return kResultReadError;
  if (got == 0) return kResultBlockOutOfRange;
  *n = uint32_t(got);
  if (t.block == 0 && g.blockCount > kLargeMediumBlocks) PatchLargeBootSector(data.data(), size_t(got));
  return size_t(got) < bytes ? kResultReadError : kResultGood;
}

int32_t Write10(const FloppyMedium& medium, const uint8_t* cdb, std::span<const uint8_t> request) {
  if (medium.writeProtected) return kResultWriteProtected;
  // medium.fd is read-only, so writing needs a second descriptor. EROFS here counts as write
  // protection, not as a missing medium.
  FileHandle out(OpenImageFile(medium.path, O_RDWR));
  if (!out.valid()) {
    if (errno == EROFS) return kResultWriteProtected;
    MORBAY_LOG(LOG_CRIT, medium.source, "Unable to open image file - %s\n", medium.path.c_str());
    return kResultNoMedium;
  }
  const Transfer t = ReadTransfer(cdb);
  if (t.count > kMaxBlocksPerTransfer) return kResultInvalidField;
  // The data that came with the request: never more than was received,
  // and a header length below 29 carries none.
  const int64_t declared = int64_t(qel::GetLe32(request.data() + kIusbDataLengthOffset)) -
                           int64_t(kScsiHeaderDataBias);
  // For one 512-byte block, a header length of 541 less 29 gives 512, and a packet of 573 bytes
  // less 61 also gives 512. The smaller of the two wins, then the data area's limit.
  int64_t available = int64_t(request.size()) - int64_t(kScsiDataOffset);
  if (declared < available) available = declared;
  if (available > int64_t(kMaxTransferBytes)) available = int64_t(kMaxTransferBytes);
  FloppyGeometry g;
  if (int32_t r = BoundedGeometry(medium, out.get(), &g); r != kResultGood) return r;
  const uint64_t bytes = uint64_t(t.count) * g.blockSize;
  if (available < 0 || bytes > uint64_t(available)) return kResultInvalidField;
  // Unlike a read, a write that runs past the end is refused whole, before a byte goes out.
  // Testing the block first keeps the subtraction from wrapping below zero.
  if (t.block > g.blockCount || t.count > g.blockCount - t.block) return kResultBlockOutOfRange;
  size_t done = 0;
  const uint8_t* src = request.data() + kScsiDataOffset;
  // pwrite may take only part of the data, so the next round continues at done in both the buffer
  // and the file. A return of 0 ends the loop as an error.
  while (done < bytes) {
    ssize_t put = ::pwrite(out.get(), src + done, size_t(bytes) - done, off_t(t.block * g.blockSize + done));
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return put < 0 && errno == EROFS ? kResultWriteProtected : kResultReadError;
    }
    done += size_t(put);
  }
  return kResultGood;
}

int32_t ModeSense10(const FloppyMedium& medium, const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n) {
  if ((cdb[2] & 0x3F) != 5) return kResultUnsupported;
  constexpr size_t kLength = 40;
  std::memset(data.data(), 0, kLength);
  *n = kLength;
  FloppyGeometry g;
  if (int32_t r = BoundedGeometry(medium, medium.fd, &g); r != kResultGood) return r;
  uint8_t sector[kSectorSize];
  if (int32_t r = ReadBootSector(medium.fd, sector); r != kResultGood) return r;
  uint8_t heads = 255, sectors = 63;
  // 16064 is one less than 255 * 63, so a larger medium has at least one whole cylinder at the
  // fixed values. Smaller ones use the boot sector's values, with 1 in place of 0 to keep the
  // division below valid.
  if (g.blockCount <= kLargeMediumBlocks) {
    heads = sector[26] ? sector[26] : 1;
    sectors = sector[24] ? sector[24] : 1;
  }
  const bool floppy = Is144(g);
  // Each length field leaves out the bytes up to and including itself: 40 - 2 = 0x26 here, and 40
  // - 10 = 0x1E at byte 9.
  qel::PutBe16(&data[0], 0x0026);
  data[2] = floppy ? kMediumType144 : 0;
  if (medium.writeProtected) data[3] = 0x80;  // WP bit of the device-specific parameter
  data[8] = 5;
  data[9] = 0x1E;
  qel::PutBe16(&data[10], floppy ? 0x01F4 : 0xF000);
  data[12] = heads;
  data[13] = sectors;
  qel::PutBe16(&data[14], uint16_t(g.blockSize));
  // Cylinders, rounded down: a 1.44 MB floppy with 2 heads and 18 sectors gives 2880 / 36 = 80.
  qel::PutBe16(&data[16], uint16_t(g.blockCount / (uint32_t(heads) * sectors)));
  if (floppy) {
    data[27] = 0x05;
    data[28] = 0x1E;
    qel::PutBe16(&data[36], 0x012C);
  }
  return kResultGood;
}

}  // namespace

int32_t ImageGeometry(int fd, FloppyGeometry* geometry) {
  uint8_t sector[kSectorSize];
  if (int32_t r = ReadBootSector(fd, sector); r != kResultGood) return r;
  if (sector[21] >= 0xF0) {
    geometry->blockSize = qel::GetLe16(sector + 11);
    // The 16-bit count is used unless it is 0, which hands over to the 32-bit one; a 1.44 MB
    // floppy stores 40 0B here, which is 2880.
    const uint16_t small = qel::GetLe16(sector + 19);
    geometry->blockCount = small ? small : qel::GetLe32(sector + 32);
    // A zero block size cannot address anything.
    if (geometry->blockSize == 0) return kResultIncompatibleFormat;
    return kResultGood;
  }
  geometry->blockSize = 512;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  geometry->blockCount = size < 0 ? kFloppyBlocks : uint64_t(size) / 512;
  return kResultGood;
}

bool MediumBytes(int fd, uint64_t* bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    *bytes = uint64_t(st.st_size);
    return true;
  }
  // fstat gives no usable size for a block device. Seeking moves the file position, which the
  // pread calls do not depend on.
  const off_t end = ::lseek(fd, 0, SEEK_END);  // block devices
  if (end < 0) return false;
  *bytes = uint64_t(end);
  return true;
}

int32_t ExecuteFloppyCommand(const FloppyMedium& medium, std::span<const uint8_t> request,
                             std::span<uint8_t> response, uint32_t* n) {
  const uint8_t* cdb = request.data() + kScsiCdbOffset;
  std::span<uint8_t> data = response.subspan(kScsiDataOffset);
  FloppyGeometry g;
  switch (cdb[0]) {
    case kTestUnitReady:
      return BoundedGeometry(medium, medium.fd, &g);
    case kFormatUnit:
    case kStartStopUnit:
    case kPreventAllow:
      // Accepted without touching the medium: nothing is formatted, stopped or locked.
      return kResultGood;
    case kReadFormatCapacities: {
      int32_t r = BoundedGeometry(medium, medium.fd, &g);
      uint8_t code = 2;
      if (r != kResultGood) {
        g.blockCount = kFloppyBlocks;
        g.blockSize = 512;
        code = 3;
      }
      std::memset(data.data(), 0, 12);
      data[3] = 8;
      qel::PutBe32(&data[4], uint32_t(g.blockCount));
      qel::PutBe32(&data[8], g.blockSize);
      // Written after the block size because it takes over that field's top byte: 512 goes out as
      // 00 00 02 00 and becomes 02 00 02 00.
      data[8] = code;
      *n = 12;
      return r;
    }
    case kReadCapacity10: {
      if (int32_t r = BoundedGeometry(medium, medium.fd, &g); r != kResultGood) return r;
      // The reply holds the last block's address: 2880 blocks give 2879. BoundedGeometry refuses a
      // count of 0, so this cannot wrap.
      qel::PutBe32(&data[0], uint32_t(g.blockCount - 1));
      qel::PutBe32(&data[4], g.blockSize);
      *n = 8;
      return kResultGood;
    }
    case kRead10:
      return Read10(medium, cdb, data, n);
    case kWrite10:
      return Write10(medium, cdb, request);
    case kModeSense10:
      return ModeSense10(medium, cdb, data, n);
    default:
      return kResultUnsupported;
  }
}

}  // namespace morbay
