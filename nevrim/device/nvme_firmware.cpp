// Firmware download, commit and the choice of the target slot.
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "common/byteorder.h"
#include "common/nowait_file.h"
#include "device/debug_log.h"
#include "device/nvme_admin.h"
#include "device/nvme_interface.h"

using namespace nvme_admin;

namespace {

// Updates the drive's firmware from an image file. ExecuteVORNNVMeFWDownloadRequest runs the steps
// in order: read the firmware slot log, let GetTargetFWSlotNo pick a slot, send the file in pieces
// of up to 256 bytes, then commit it to that slot. The slot is settled first, so a drive without
// firmware download support is turned away before the file is opened. Each step runs only if the
// previous one succeeded, which keeps a broken transfer from being committed.
constexpr uint32_t kPieceDwords = 64;
// Nvme_FWActivate places this in CDW10 from bit 3 up: the image replaces the slot's content and
// becomes active at the next reset.
constexpr uint32_t kCommitReplaceActivateAtReset = 1;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

uint32_t CNVMeInterface::Nvme_FWDownload(nvme_handle* handle, const uint8_t* image, uint32_t size) {
  NVME_DEBUG("FW Download Started \n\n");
  const uint32_t dwords = size / 4;
  // Rounds up, so a short last piece is still sent. An image of 1000 bytes is 250 dwords and makes
  // 4 pieces: three of 64 and one of 58. The size must be a multiple of 4, which the caller
  // checks, or the tail would be lost.
  const uint32_t pieces = (dwords + kPieceDwords - 1) / kPieceDwords;
  usr_io io;
  for (uint32_t i = 0; i < pieces; ++i) {
    const uint32_t left = dwords - i * kPieceDwords;
    const uint32_t inPiece = left < kPieceDwords ? left : kPieceDwords;
    // The record is reused between pieces; the status bits it carries over are zero, because a
    // failed piece ends the loop.
    io.SetOpcode(kOpFirmwareDownload);
    // The count is zero-based, so 58 dwords are sent as 57, while CDW11 holds the offset in
    // dwords, 192 for the fourth piece.
    io.SetCdw10(inPiece - 1);
    io.SetCdw11(kPieceDwords * i);
    io.SetDataLength(4 * inPiece);
    io.SetBuffer(image + size_t(4) * kPieceDwords * i);
    io.SetDirectionToHost(false);
    io.SetTimeoutMicroseconds(kLongTimeoutUs);
    NVME_DEBUG("Num DW      : %u\n\n", inPiece - 1);
    NVME_DEBUG("Offset      : %u\n\n", kPieceDwords * i);
    NVME_DEBUG("Data Length : %u\n\n", 4 * inPiece);
    const uint32_t rc = Nvme_AdminPassthru(handle, &io);
    if (rc != 0) {
      NVME_DEBUG("FW Download Failed.\n\n");
      return rc;
    }
  }
  NVME_DEBUG("FW Download Completed. \n\n");
  return 0;
}

uint32_t CNVMeInterface::ExecuteNVMeFWDownloadRequest(const char* path) {
  NVME_DEBUG("FW File Name : %s\n\n", path);
  // Only a regular file: the open never waits on a FIFO or device.
  std::unique_ptr<FILE, FileCloser> file(qel::FopenReadNoWait(path, qel::kFileRegular));
  if (!file) {
    NVME_DEBUG("FW File error\n\n");
    return kUnusableArgument;
  }
  off_t end = -1;
  if (fseeko(file.get(), 0, SEEK_END) == 0) end = ftello(file.get());
  if (end < 0 || fseeko(file.get(), 0, SEEK_SET) != 0 || uint64_t(end) > 0xFFFFFFFFull) {
    NVME_DEBUG("FW File error\n\n");
    return kUnusableArgument;
  }
  const uint32_t size = uint32_t(end);
  NVME_DEBUG("FW File size = %u\n\n", size);
  // An empty image would commit whatever the drive holds pending.
  if (size == 0 || size % 4 != 0) {
    NVME_DEBUG("FW Download Failed, %s.\n", size == 0 ? "empty file" : "size not a multiple of 4");
    return kUnusableArgument;
  }
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]());
  if (!image) {
    NVME_DEBUG("FW Download Failed due to memory allocation failure.\n\n");
    return kUnusableArgument;
  }
  const size_t got = std::fread(image.get(), 1, size, file.get());
  // The buffer was zeroed, so a short read would otherwise send zeros in place of the missing
  // bytes.
  if (got != size) {
    NVME_DEBUG("FW Download Failed. FW File Read Incomplete %s\n", path);
    NVME_DEBUG("Bytes Read From FW File : %u\n\n", unsigned(got));
    return kUnusableArgument;
  }
  const uint32_t rc = Nvme_FWDownload(m_handle, image.get(), size);
  if (rc != 0) NVME_DEBUG("FW Download Failed due to memory allocation failure.  %s\n", path);
  return rc;
}

uint32_t CNVMeInterface::Nvme_FWActivate(nvme_handle* handle, uint32_t slot, uint32_t action) {
  NVME_DEBUG("FW Activate started.\n\n");
  usr_io io;
  io.SetOpcode(kOpFirmwareCommit);
  // Slot 3 with action 1 gives 3 | 8 = 0x0B.
  io.SetCdw10((slot & 7) | ((action & 3) << 3));
  io.SetTimeoutMicroseconds(kShortTimeoutUs);
  NVME_DEBUG("Opcode                      : %u\n\n", unsigned(kOpFirmwareCommit));
  NVME_DEBUG("FW Slot No                  : %u\n\n", slot);
  NVME_DEBUG("FW Activation Action Code   : %u\n\n", action);
  const uint32_t rc = Nvme_AdminPassthru(handle, &io);
  NVME_DEBUG("FW Activate Complete. \n\n");
  return rc;
}

uint32_t CNVMeInterface::ExecuteNVMeActivateFWSlotRequest(uint32_t slot, uint32_t action) {
  return Nvme_FWActivate(m_handle, slot, action);
}

uint32_t CNVMeInterface::GetTargetFWSlotNo(const uint8_t* slotLog, uint32_t* slot) {
  std::vector<uint8_t> id(kIdentifySize, 0);
  const uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("Unable to get target FW Slot No\n\n");
    return rc;
  }
  if (!(id[kIdOacs] & kOacsFirmware)) {
    NVME_DEBUG("Unable to get target FW Slot No. Firmware Download / Activate Not supported\n\n");
    return kNotSupported;
  }
  // An FRMW of 0x07 means 3 slots with slot 1 read-only.
  const uint32_t slots = (id[kIdFrmw] >> 1) & 7;
  const bool slot1ReadOnly = id[kIdFrmw] & 1;
  if (slots == 0) {
    NVME_DEBUG("Unable to get target FW Slot No. Firmware Download / Activate Not supported\n\n");
    return kNotSupported;
  }
  if (slots == 1 && slot1ReadOnly) {
    NVME_DEBUG("Unable to get target FW Slot No. There is only one read only FW Slot\n\n");
    return kNotSupported;
  }
  for (uint32_t n = 1; n <= slots; ++n) {
    bool empty = true;
    // The revision of slot n is the 8 bytes at 8 * n, so slot 7 ends at byte 63; eight zero bytes
    // mark a free slot.
    for (uint32_t i = 0; i < 8; ++i) empty = empty && slotLog[8 * n + i] == 0;
    if (empty) {
      *slot = n;
      return 0;
    }
  }
  // Every slot holds firmware: take the one after the active slot, wrapping
  // past the last (an active slot outside 1..N counts as the last).
  const uint32_t active = slotLog[0] & 7;
  // With 3 slots, active 2 gives 3 and active 3 wraps to 1, or to 2 when slot 1 is read-only. Slot
  // 2 then exists, because a lone read-only slot was refused above.
  if (active >= 1 && active < slots)
    *slot = active + 1;
  else
    *slot = slot1ReadOnly ? 2 : 1;
  return 0;
}

uint32_t CNVMeInterface::ExecuteVORNNVMeFWDownloadRequest(const char* path) {
  uint8_t* log = nullptr;
  uint32_t logLength = 0;
  uint32_t rc = ExecuteNVMeGetLogPageRequest(kLogFirmwareSlot, &log, &logLength);
  if (rc != 0) {
    NVME_DEBUG("Unable to get FW Slot Info\n\n");
    return rc;
  }
  std::unique_ptr<uint8_t[]> slotLog(log);
  uint32_t slot = 0;
  rc = GetTargetFWSlotNo(slotLog.get(), &slot);
  slotLog.reset();
  if (rc != 0) {
    NVME_DEBUG("Unable to get FW Slot No\n\n");
    return kGeneralFailure;
  }
  rc = ExecuteNVMeFWDownloadRequest(path);
  if (rc != 0) {
    NVME_DEBUG("Unable to Transfer the FW Image to device\n\n");
    return rc;
  }
  rc = ExecuteNVMeActivateFWSlotRequest(slot, kCommitReplaceActivateAtReset);
  // Logged apart from the failures, but the code is still returned so that ExecuteCommand can tell
  // this case from them too.
  if (rc == kConventionalResetRequired) {
    NVME_DEBUG("Firmware Application Requires Conventional Reset\n\n");
  } else if (rc != 0) {
    NVME_DEBUG("Unable to Activate Downloaded Image on Slot (%u)\n", slot);
  }
  return rc;
}
