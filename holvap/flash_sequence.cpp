/*
 * Updates a controller's firmware over an IPMI session on its virtual USB device. FlashFirmware
 * runs the sequence: attach, open the session, enter flash mode, upload the image in blocks, start
 * the update, poll it, wait for the restart and check the version. The steps share gFlashParams,
 * which carries the options out and takes in the controller's flash layout, so InitFlash must run
 * before UploadImage. Failures from InitFlash up to the exit from upload go through AbortFlash,
 * which resets the card; later ones do not.
 */
#include "holvap/flash_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/byteorder.h"
#include "common/nowait_file.h"
#include "common/user_file.h"
#include "holvap/crc32.h"
#include "holvap/file_io.h"
#include "holvap/helper_exec.h"
#include "holvap/host_ipmi.h"
#include "holvap/image_check.h"
#include "holvap/output.h"
#include "holvap/state.h"
#include "holvap/versions.h"

namespace holvap {

std::array<uint8_t, LIBIPMI_FLASH_PARAMS_SIZE> gFlashParams{};

namespace {

// Cleared when FlashFirmware starts, not when it succeeds: a run whose polls timed out but whose
// version was then confirmed leaves the timeout's reason here. Go by the result code, not by this
// text.
std::string gFailure;

// Names why the attempt failed; the first reason of an attempt is kept.
int Fail(int result, std::string reason) {
  // When polling times out and the version is then unconfirmed, the timeout text stays and the
  // second call only supplies the result. Calls with result 0 are made for the text alone.
  if (gFailure.empty()) gFailure = std::move(reason);
  return result;
}

// gFlashParams fields.
constexpr size_t kFpFlashStart = 0;
constexpr size_t kFpFlashSize = 4;
constexpr size_t kFpUsedStart = 8;
constexpr size_t kFpUsedSize = 12;
constexpr size_t kFpEnvStart = 16;
constexpr size_t kFpEnvSize = 20;
constexpr size_t kFpEraseBlockSize = 24;
constexpr size_t kFpImageMajor = 28;
constexpr size_t kFpImageMinor = 29;
constexpr size_t kFpImageName = 30;
constexpr size_t kFpImageNameSize = 16;
constexpr size_t kFpRetainConfig = 46;
constexpr size_t kFpUpdateUboot = 47;
// 47 + 1 = 48 and 30 + 16 = 46: a changed name length or end offset stops the build. The offsets
// before the name are not covered, so check those by hand.
static_assert(kFpUpdateUboot + 1 == LIBIPMI_FLASH_PARAMS_SIZE);
static_assert(kFpImageName + kFpImageNameSize == kFpRetainConfig);

// UpgradeBlockRecord fields.
constexpr size_t kUbOffset = 0;
constexpr size_t kUbData = 4;
constexpr size_t kUbDataSize = 32768;
constexpr size_t kUbCrc = kUbData + kUbDataSize;
constexpr size_t kUbLastOfSector = kUbCrc + 4;
// 4 + 32768 + 4 = 32776 is the flag's offset, so a record is 32777 bytes. The checksum stays at
// 32772 however short the block is.
static_assert(kUbLastOfSector + 1 == LIBIPMI_UPGRADE_BLOCK_SIZE);

// FlashStatusAnswer fields.
constexpr size_t kFsCompletionCode = 0;
constexpr size_t kFsText = 1;
constexpr size_t kFsTextSize = 60;
constexpr size_t kFsProgress = kFsText + kFsTextSize;
constexpr size_t kFsProgressSize = 30;
constexpr size_t kFsState = kFsProgress + kFsProgressSize;
static_assert(kFsState + 4 == LIBIPMI_FW_STATUS_SIZE);
constexpr uint32_t kUpdateComplete = 2;

// Fixed arguments of the vendor calls.
constexpr uint16_t kIpmiPort = 623;
constexpr uint8_t kPrivilegeAdmin = 4;
constexpr uint8_t kSessionReqAddr = 0xC2;
constexpr uint8_t kSessionResAddr = 0x20;
constexpr int kSessionTimeout = 3000;
constexpr int kInitFlashTimeout = 100000;
constexpr int kUpgradeBlockTimeout = 10000;
constexpr int kExitFlashTimeout = 20000;
constexpr int kStartUpdateTimeout = 3000;
constexpr int kStatusTimeout = 3000;
constexpr int kResetCardTimeout = 5000;
constexpr uint8_t kCcHardwareIncompatible = 0xD6;

constexpr int kBlockAttempts = 4;
constexpr int kStatusPolls = 180;
constexpr int kRestartWaitSeconds = 240;
constexpr uint32_t kAttachSettleMs = 20000;
// An upload block is half an erase block and must fit the record's data field, hence 2 * 32768 =
// 65536 at most.
constexpr size_t kMaxEraseBlockSize = 2 * kUbDataSize;

constexpr const char* kScsiDevFile = "scsidev";
constexpr char kFirstSgChar = '0';
constexpr char kLastSgChar = 'C';

// The session of one update; closed once, on every path.
class UsbSession {
 public:
  UsbSession() = default;
  ~UsbSession() { Close(); }
  UsbSession(const UsbSession&) = delete;
  UsbSession& operator=(const UsbSession&) = delete;
  IPMI20_SESSION_T* get() { return &session_; }
  bool Create() {
    uint8_t privilege = kPrivilegeAdmin;
    // Call only while no session is open: the handle is filled in place, so a second success would
    // lose the first session unclosed. After a failure Create may be called again.
    open_ = LIBIPMI_Create_IPMI20_Session(&session_, "", kIpmiPort, nullptr, nullptr, 0, 0, 0, &privilege,
                                          LIBIPMI_MEDIUM_USB, kSessionReqAddr, kSessionResAddr, 0, 0,
                                          kSessionTimeout) == 0;
    return open_;
  }
  void Close() {
    // Clearing open_ makes a further call do nothing, so AbortFlash or FlashFirmware can close
    // early and the destructor still runs.
    if (open_) LIBIPMI_CloseSession(&session_);
    open_ = false;
  }

 private:
  IPMI20_SESSION_T session_{};
  bool open_ = false;
};

bool WriteScsiDev(char c) {
  // O_NOFOLLOW refuses a link named scsidev instead of writing to the file it names. The path is
  // relative to the current directory.
  UniqueFd fd(qel::OpenForWriting(kScsiDevFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644));
  if (!fd) {
    PrintConsole(Format("File %s could not be opened\n", kScsiDevFile));
    return false;
  }
  const char name[4] = {'s', 'g', c, '\n'};
  return write(fd.get(), name, sizeof name) == ssize_t(sizeof name);
}

// -1 when no session could be opened (or "scsidev" could not be written).
int OpenUsbSession(UsbSession* session) {
  // The first try takes scsidev as it stands, after finddev.sh was given its name. Only if that
  // fails is the file rewritten with one candidate after another, and the name that worked stays
  // in it.
  if (session->Create()) return 0;
  for (char c = kFirstSgChar; c <= kLastSgChar; ++c) {
    if (!WriteScsiDev(c)) return Fail(kFlashNoDevice, "the file scsidev cannot be written");
    if (session->Create()) {
      PrintDebugConsole("established USB Session successfully\n");
      return 0;
    }
  }
  return Fail(kFlashNoDevice, "no IPMI session opens on the controller's USB device (sg0 to sgC tried)");
}

void PrintFlashParams() {
  const uint8_t* p = gFlashParams.data();
  std::string lines;
  lines += Format("Flash Start address     = 0x%08x\n", qel::GetLe32(p + kFpFlashStart));
  lines += Format("Flash Size              = 0x%08x\n", qel::GetLe32(p + kFpFlashSize));
  lines += Format("Used Flash Start address= 0x%08x\n", qel::GetLe32(p + kFpUsedStart));
  lines += Format("Used Flash Size         = 0x%08x\n", qel::GetLe32(p + kFpUsedSize));
  lines += Format("Env Start address       = 0x%08x\n", qel::GetLe32(p + kFpEnvStart));
  lines += Format("Env Size                = 0x%08x\n", qel::GetLe32(p + kFpEnvSize));
  lines += Format("Erase Block Size        = 0x%08x\n", qel::GetLe32(p + kFpEraseBlockSize));
  lines += Format("Current Image Major     = 0x%02x\n", p[kFpImageMajor]);
  lines += Format("Current Image Minor     = 0x%02x\n", p[kFpImageMinor]);
  lines += Format("Current Image Name      = %.*s\n", int(kFpImageNameSize),
                  reinterpret_cast<const char*>(p + kFpImageName));
  lines += Format("Retain Config           = 0x%02x\n", p[kFpRetainConfig]);
  lines += Format("UpdateUboot             = 0x%02x\n", p[kFpUpdateUboot]);
  PrintConsole(lines);
  PrintLog(lines);
}

// Failure while in flash mode, before the update has started.
int AbortFlash(UsbSession* session, int result) {
  // The reset needs the session, so it comes before the close. Its result is ignored, as the
  // caller's own failure is the one to report.
  ResetCard(session->get());
  session->Close();
  return result;
}

int InitFlash(UsbSession* session) {
  PrintDebug("Before Init Flash Command is Issued\n");
  std::array<uint8_t, LIBIPMI_INIT_FLASH_ANSWER_SIZE> answer{};
  if (IPMICMD_AMIInitFlash(session->get(), gFlashParams.data(), answer.data(), kInitFlashTimeout) != 0 ||
      answer[0] != 0) {
    PrintDebug("Error: AMI Init Flash Command Failed...\n");
    return AbortFlash(session, Fail(kFlashUpdateFailed, Format("the controller refused flash mode (completion code "
                                                                  "0x%02x)", answer[0])));
  }
  // What follows the completion code overwrites the block from its start, so the layout read below
  // is the controller's, not what was sent.
  std::copy(answer.begin() + 1, answer.end(), gFlashParams.begin());
  if (gVornDebugONFlag) {
    PrintConsoleAndLog("Init Flash Command is Successful\n");
    PrintFlashParams();
  }
  uint8_t* p = gFlashParams.data();
  // Turns the environment's address into an offset from the used area: 0x50000 with a used start
  // of 0x40000 becomes 0x10000. It must run once per answer, and after PrintFlashParams, which
  // shows the address as reported.
  qel::PutLe32(p + kFpEnvStart, qel::GetLe32(p + kFpEnvStart) - qel::GetLe32(p + kFpUsedStart));
  // The upload needs blocks of half an erase block that fit the record.
  const uint32_t erase = qel::GetLe32(p + kFpEraseBlockSize);
  // Below 2 the block size would be 0 and the upload loop would not advance; above 65536 a half
  // would overrun the record; an odd size has no equal halves. 0x10000 passes and gives blocks of
  // 0x8000.
  if (erase < 2 || erase > kMaxEraseBlockSize || erase % 2 != 0) {
    PrintDebug(Format("Error: Erase Block Size 0x%08x is not supported\n", erase));
    return AbortFlash(session, Fail(kFlashUpdateFailed, Format("the controller's erase block size 0x%x is not "
                                                                  "supported", erase)));
  }
  return 0;
}

int ShortImage(uint64_t offset) {
  return Fail(kFlashUpdateFailed, Format("the image ends inside the block at offset 0x%llx",
                                         static_cast<unsigned long long>(offset)));
}

int UploadImage(UsbSession* session) {
  PrintDebug("Start Uploading Firmware Image...\n");
  const uint32_t erase = qel::GetLe32(gFlashParams.data() + kFpEraseBlockSize);
  const uint32_t blockSize = erase / 2;
  struct stat st {};
  UniqueFd image;
  if (!(image = UniqueFd(qel::OpenNoWait(gInputDataFileName.c_str(), O_RDONLY, qel::kFileRegular))) ||
      fstat(image.get(), &st) != 0 || uint64_t(st.st_size) > UINT32_MAX) {
    return AbortFlash(session, Fail(kFlashUpdateFailed, "the image " + gInputDataFileName + " cannot be read"));
  }
  const uint64_t gNewImageSize = uint64_t(st.st_size);
  uint64_t sent = 0;
  std::array<uint8_t, LIBIPMI_UPGRADE_BLOCK_SIZE> record;
  // Only whole blocks are sent, so the image size must be a multiple of blockSize. With blocks of
  // 32768, an image of 100000 bytes fails at offset 98304, where 1696 bytes are left.
  for (uint64_t offset = 0; offset < gNewImageSize; offset += blockSize) {
    const uint64_t percent = offset * 100 / gNewImageSize;
    for (int attempt = 1;; ++attempt) {
      // Each attempt rebuilds the record and seeks again, because the last read moved the file
      // position past this block.
      record.fill(0);
      qel::PutLe32(&record[kUbOffset], uint32_t(offset));
      const unsigned long long at = offset;
      PrintDebug(Format("Seeking to offset 0x%llx in the data file\n", at));
      if (lseek(image.get(), off_t(offset), SEEK_SET) < 0) return AbortFlash(session, ShortImage(offset));
      PrintDebug(Format("Seeking to offset 0x%llx in the data file is successful\n", at));
      PrintDebug(Format("Reading at offset 0x%llx in the data file of block size 0x%lx\n", at,
                        static_cast<unsigned long>(blockSize)));
      if (ReadFull(image.get(), &record[kUbData], blockSize) != ssize_t(blockSize)) {
        return AbortFlash(session, ShortImage(offset));
      }
      PrintDebug(Format("Reading at offset 0x%llx in the data file of block size 0x%lx successful\n", at,
                        static_cast<unsigned long>(blockSize)));
      // True for the second half of each erase block: with erase 0x10000, offset 0x8000 gives
      // 0x10000 % 0x10000 = 0, while offset 0 gives 0x8000 and leaves the flag 0.
      if ((offset + blockSize) % erase == 0) {
        record[kUbLastOfSector] = 1;
        PrintDebug("This is the last block of current sector\n");
      }
      qel::PutLe32(&record[kUbCrc], Crc32Buffer(&record[kUbData], blockSize));
      PrintDebugConsole(Format("Firmware Upgrade in Progress : %d%% done   \r", int(percent)));
      PrintNoXml(Format("Copy File Status : %d Percent   \r", int(percent)));
      if (LIBIPMI_HL_AMIUpgradeBlock(session->get(), record.data(), kUpgradeBlockTimeout) == 0) break;
      PrintDebug("Corrupt data error received\n");
      if (attempt == kBlockAttempts) {
        PrintDebug("\nFlash could not be upgraded\n");
        return AbortFlash(session, Fail(kFlashUpdateFailed, Format("the controller refused the block at offset "
                                                                      "0x%llx %d times", at, kBlockAttempts)));
      }
      PrintDebug("Retrying...\n");
    }
    sent += blockSize;
  }
  PrintDebug("Image Transfer...Done\n");
  PrintNoXml(Format("Copy File Status : %d Percent\n", int(sent * 100 / gNewImageSize)));
  image.Reset();
  PrintDebug("Image Uploading Successful\n");
  PrintDebug("Before Exit Upload Image command is issued\n");
  PrintNoXml("Uploading Firmware Image OK\n\n");
  return 0;
}

// True when the update reported completion within the poll limit.
bool PollUpdateStatus(UsbSession* session) {
  std::array<uint8_t, LIBIPMI_FW_STATUS_SIZE> status;
  // The limit counts polls, not time: a failed query uses up a poll like a good one, but sleeps
  // half as long. It does not end the polling, so a controller that is briefly silent is asked
  // again.
  for (int poll = 0; poll < kStatusPolls; ++poll) {
    PrintDebug("Before Get Firmware Update Status command is issued\n");
    status.fill(0);
    if (IPMICMD_AMIGetFirmwareUpdateStatus(session->get(), gFlashParams.data(), status.data(), kStatusTimeout) !=
            0 ||
        status[kFsCompletionCode] != 0) {
      PrintDebug("Error: AMI Get Firmware Update Status command Failed and retrying\n");
      SysSleepMs(500);
      continue;
    }
    PrintDebug("Get Firmware Update command is successful\n");
    if (qel::GetLe32(&status[kFsState]) == kUpdateComplete) {
      PrintDebug("\nFlash Update Completed\n");
      PrintNoXml("Firmware Update Status : 100 Percent\n");
      PrintNoXml("\nChecking New Firmware Version\n");
      return true;
    }
    const char* text = reinterpret_cast<const char*>(&status[kFsText]);
    const char* progress = reinterpret_cast<const char*>(&status[kFsProgress]);
    PrintDebugConsole(Format("%.*s %.*s\r", int(kFsTextSize), text, int(kFsProgressSize), progress));
    PrintNoXml(Format("Firmware Update Status : %.*s\r", int(kFsProgressSize), progress));
    SysSleepMs(1000);
  }
  PrintNoXml("\nChecking New Firmware Version\n");
  PrintDebug("Error: Firmware Update is going on for more than 5 minutes.\n");
  // Recorded for its text only; FlashFirmware may still find the new version and report success.
  Fail(0, Format("the update did not report completion in %d status polls", kStatusPolls));
  return false;
}

void WaitForController(bool completed) {
  const char* line = completed ? "Waiting for UJT to be up and running. Wait Left in Seconds %02d\r"
                               : "Update Status, Waiting for UJT to be up and running. Wait Left in Seconds %02d\r";
  for (int left = kRestartWaitSeconds - 1; left >= 0; --left) {
    PrintDebugConsole(Format(line, left));
    SysSleepMs(1000);
  }
}

}  // namespace

const std::string& FlashFailure() { return gFailure; }

int ResetCard(IPMI20_SESSION_T* session) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Starts as a failure code, so a call that returns 0 without filling it in is not taken for
    // success.
    uint8_t cc = 0xFF;
    if (IPMICMD_AMIResetCard(session, gFlashParams.data(), &cc, kResetCardTimeout) == 0 && cc == 0) return 0;
  }
  return -1;
}

int FlashFirmware() {
  gFailure.clear();
  bool attached = false;
  for (int attempt = 0; attempt < kIpmiAttempts && !attached; ++attempt) attached = AttachVirtualMedia() == 0;
  if (!attached) return Fail(kFlashAttachFailed, "the controller did not attach its virtual USB device");

  PrintDebug("Waiting 10 seconds to Virtual Media Attach to take place\n");
  SysSleepMs(kAttachSettleMs);
  // Neither the module load nor the script is checked here; whether a device is usable shows when
  // OpenUsbSession tries it.
  RunProgram({"modprobe", "sg"});
  SysSleepMs(kAttachSettleMs);
  RunLocalScript("./finddev.sh", {"-q", kScsiDevFile});

  if (gPromptFlag) {
    PrintConsole("Hit Enter Key to start the Flash Update\n");
    getchar();
  }
  PrintDebug("Before Creating IPMI Session on USB\n");
  PrintNoXml("\nDetecting USB Device ... ");

  UsbSession session;
  if (OpenUsbSession(&session) != 0) return kFlashNoDevice;
  PrintDebug("IPMI Session on USB is created successfully\n");
  PrintNoXml("\rDetecting USB Device ... OK\n");

  // The options go into the block before InitFlash, which passes it with the request. Both
  // branches write, so nothing of an earlier run's choice remains.
  if (gNoPresConfigFlag) {
    gFlashParams[kFpRetainConfig] = 0;
    PrintDebug("No Preserve Config Option is Selected\n");
  } else {
    gFlashParams[kFpRetainConfig] = 1;
    PrintDebug("Preserve Config Option is Selected\n");
  }
  if (gUpUbootFlag) {
    gFlashParams[kFpUpdateUboot] = 1;
    PrintDebug("Update Uboot Option is Selected\n");
  } else {
    gFlashParams[kFpUpdateUboot] = 0;
    PrintDebug("Don't Update Uboot Option is Selected\n");
  }

  if (int r = InitFlash(&session); r != 0) return r;
  if (int r = UploadImage(&session); r != 0) return r;

  uint8_t cc = 0;
  if (IPMICMD_AMIExitFlash(session.get(), gFlashParams.data(), &cc, kExitFlashTimeout) != 0 || cc != 0) {
    // Tested first so that this refusal gets its own result code; other codes and a failed call
    // end in kFlashUpdateFailed.
    if (cc == kCcHardwareIncompatible) {
      PrintDebug("Error: The hardware configuration requires a current version of Tovik6 firmware. "
                 "Firmware update is aborted !");
      return AbortFlash(&session, Fail(kFlashHardwareIncompatible, "the controller refused the image for its "
                                                                   "hardware (completion code 0xd6)"));
    }
    PrintDebug("Error: AMI Exit Flash Command Failed\n");
    return AbortFlash(&session, Fail(kFlashUpdateFailed, Format("the controller refused the uploaded image "
                                                                "(completion code 0x%02x)", cc)));
  }
  PrintDebug("Exit Upload Image command is Successful. That means Uploaded image is good\n");
  PrintDebug("Before Start Firmware Update command is issued\n");
  cc = 0;
  if (IPMICMD_AMIStartFirmwareUpdate(session.get(), gFlashParams.data(), &cc, kStartUpdateTimeout) != 0 || cc != 0) {
    PrintDebug("Error: AMI Start Firmware Updare Command Failed\n");
    // AbortFlash is not used from here on: it resets the card, and the update may be under way
    // once this command has been sent.
    session.Close();
    return Fail(kFlashUpdateFailed, Format("the controller did not start the update (completion code 0x%02x)", cc));
  }

  const bool completed = PollUpdateStatus(&session);
  session.Close();
  WaitForController(completed);

  // Runs even after a poll timeout, because the version the controller reports decides the outcome
  // in both cases.
  int check = CheckFirmwareVersions();
  if (check == kControllerNotReachable) Fail(0, "the controller did not answer after the update");
  else if (check != 0) Fail(0, "the image cannot be checked again after the update");
  const char* unconfirmed = "the controller does not report the image's version after the update";
  // A completed update returns the check's own code or kFlashRevisionCheckFailed; one that did not
  // report completion gets kFlashUpdateFailed for both. Either way a confirmed version means
  // success.
  if (completed) {
    if (check != 0) return check;
    return UpdateConfirmed() ? kFlashSuccess : Fail(kFlashRevisionCheckFailed, unconfirmed);
  }
  if (check != 0) return kFlashUpdateFailed;
  return UpdateConfirmed() ? kFlashSuccess : Fail(kFlashUpdateFailed, unconfirmed);
}

}  // namespace holvap
