// Stand-in for the firmware vendor's IPMI library: a simulated flash engine
// behind the calls the flasher makes. The session is reached through the
// SCSI generic device named in "./scsidev"; the uploaded image is kept in
// the state directory so tests can compare it with the file.
#include "libipmi.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/libipmi/flashsim_state.h"

namespace {

using flashsim::Controller;
using flashsim::Journal;
using flashsim::TakeFault;

// The engine's own view of the records, little-endian.
uint32_t Le32(const uint8_t* p) {
  // Each byte is widened before its shift, because a plain uint8_t would promote to signed int and
  // a top byte of 0x80 or more would not fit when moved up 24 bits.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Bitwise CRC-32, independent of the flasher's table.
uint32_t Crc32(const uint8_t* data, size_t n) {
  // Starts from all ones and returns the complement, the usual reflected CRC-32, so "123456789"
  // gives 0xCBF43926. The term 0u - (crc & 1u) is all ones when the low bit is set and zero
  // otherwise, which applies the polynomial without a branch.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

constexpr uint32_t kSessionMagic = 0x51454C53;  // marks a session record we opened

// Every call after session creation goes through this check. Closing zeroes the magic, so a closed
// record is refused just like a null one.
bool SessionOpen(const IPMI20_SESSION_T* s) { return s && Le32(s->opaque) == kSessionMagic; }

// A completion-code fault for the point, else 0.
uint8_t FaultCc(const char* point) {
  // Only the low byte of the scripted value is kept. A value of 0 still uses up one counted
  // answer, yet reads as success.
  long long v = 0;
  return TakeFault(point, &v) ? uint8_t(v) : 0;
}

// Reads the file from the current directory with its newline kept, since session creation compares
// the exact bytes. A file that cannot be opened gives an empty string, which matches no device.
std::string ReadScsiDev() {
  std::ifstream in("scsidev", std::ios::binary);
  std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return name;
}

// The version text of an uploaded image, "FW_VERSION=a.b.c".
bool ImageVersion(long long* major, long long* minor, long long* build) {
  std::string image;
  flashsim::ReadStateText(flashsim::PathOf("image.bin"), &image);
  // The last marker in the image wins. The 11 skipped bytes are the length of "FW_VERSION=", and
  // two numbers are enough: "FW_VERSION=1.25" gives 1, 25 and build 0. The outputs are written
  // only on success.
  size_t at = image.rfind("FW_VERSION=");
  if (at == std::string::npos) return false;
  std::string text = image.substr(at + 11, 32);
  int a = 0, b = 0, c = 0;
  if (std::sscanf(text.c_str(), "%4d.%4d.%4d", &a, &b, &c) < 2) return false;
  *major = a;
  *minor = b;
  *build = c;
  return true;
}

// The Get Device ID answer of the host-library stand-in.
std::vector<uint8_t> DeviceId() {
  // A missing record becomes 15 zero bytes and a short one is padded, so callers can index the
  // firmware bytes without checking the size.
  std::vector<uint8_t> id = flashsim::StoreRead("device.id").value_or(std::vector<uint8_t>{});
  id.resize(flashsim::kDeviceIdSize, 0);
  return id;
}

// The controller runs the new firmware, unless the script keeps the old one.
void ApplyNewFirmware(Controller& c) {
  // Changes the stored device ID at once, but the mode only in the caller's Controller, so the
  // caller must Save afterwards. Version 1.25.3 is stored as 1, 0x25 (the minor number is BCD) and
  // 3. With keep_version set, or no version text in the image, the ID stays as it was and the mode
  // still returns to normal.
  long long major = 0, minor = 0, build = 0;
  if (c.Number("keep_version") == 0 && ImageVersion(&major, &minor, &build)) {
    std::vector<uint8_t> id = DeviceId();
    id[flashsim::kDeviceIdRev1] = uint8_t(major & 0x7F);
    id[flashsim::kDeviceIdRev2] = flashsim::ToBcd(minor);
    id[flashsim::kDeviceIdBuild] = uint8_t(build);
    flashsim::StoreWrite("device.id", id);
    Journal("firmware " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build));
  }
  c.Set("mode", "normal");
}

bool Attached() {
  // The record holds one binary byte of value 1, not the character '1'.
  auto attached = flashsim::StoreRead("flasher.attached");
  return attached && attached->size() == 1 && (*attached)[0] == 1;
}

}  // namespace

extern "C" {

uint16_t LIBIPMI_Create_IPMI20_Session(IPMI20_SESSION_T* session, const char* address, uint16_t port,
                                       const char* user, const char* password, uint8_t auth_type,
                                       uint8_t integrity, uint8_t confidentiality, uint8_t* privilege,
                                       uint8_t medium, uint8_t req_addr, uint8_t res_addr, uint8_t bridge_a,
                                       uint8_t bridge_b, int timeout) {
  // A refused state folder is named once on stderr; nothing is touched.
  if (!flashsim::FolderUsable()) return 1;
  Controller c;
  std::string dev = ReadScsiDev();
  // Only a name of three characters plus newline is journaled, so "sg3" is shown as it is; other
  // content becomes "?" and cannot break up the journal line.
  std::string shown = dev.size() == 4 && dev[3] == '\n' ? dev.substr(0, 3) : "?";
  // The pointer tests come first because the later terms read through them. The device file must
  // hold exactly the configured name and one newline.
  bool ok = session && privilege && *privilege == 4 && medium == LIBIPMI_MEDIUM_USB && port == 623 &&
            address && *address == '\0' && !user && !password && auth_type == 0 && integrity == 0 &&
            confidentiality == 0 && req_addr == 0xC2 && res_addr == 0x20 && bridge_a == 0 && bridge_b == 0 &&
            Attached() && dev == c.Text("sg") + "\n";
  long long fault = 0;
  // The fault script is asked only when the arguments were accepted, so a refused attempt does not
  // use up a scripted answer. A value of 0 uses one up and lets the session open.
  if (ok && TakeFault("session", &fault) && fault != 0) ok = false;
  Journal("session sg=" + shown + " medium=" + std::to_string(medium) + " port=" + std::to_string(port) +
          " priv=" + std::to_string(privilege ? *privilege : -1) + " timeout=" + std::to_string(timeout) +
          (ok ? " ok" : " fail"));
  if (!ok) return 1;
  std::memset(session->opaque, 0, sizeof session->opaque);
  PutLe32(session->opaque, kSessionMagic);
  return 0;
}

uint16_t LIBIPMI_CloseSession(IPMI20_SESSION_T* session) {
  if (!SessionOpen(session)) return 1;
  PutLe32(session->opaque, 0);
  Controller c;
  Journal("close mode=" + c.Text("mode"));
  // An update still running finishes while the controller restarts.
  if (c.Text("mode") == "updating") {
    ApplyNewFirmware(c);
    c.Save();
  }
  return 0;
}

uint16_t IPMICMD_AMIInitFlash(IPMI20_SESSION_T* session, const uint8_t* params, uint8_t* answer, int timeout) {
  if (!SessionOpen(session) || !params || !answer) return 1;
  Controller c;
  uint8_t cc = FaultCc("initflash");
  Journal("initflash retain=" + std::to_string(params[46]) + " uboot=" + std::to_string(params[47]) +
          " timeout=" + std::to_string(timeout) + " cc=" + Hex(cc));
  std::memset(answer, 0, LIBIPMI_INIT_FLASH_ANSWER_SIZE);
  answer[0] = cc;
  // A refusal travels in the first answer byte while the call itself returns 0, so callers must
  // check both. The mode and the image are left alone.
  if (cc != 0) return 0;
  // Past the completion code the answer has the same offsets as the parameters, which is why bytes
  // 46 and 47 are echoed to the same places.
  uint8_t* p = answer + 1;
  PutLe32(p + 0, uint32_t(c.Number("flash_start")));
  PutLe32(p + 4, uint32_t(c.Number("flash_size")));
  PutLe32(p + 8, uint32_t(c.Number("used_start")));
  PutLe32(p + 12, uint32_t(c.Number("used_size")));
  PutLe32(p + 16, uint32_t(c.Number("env_start")));
  PutLe32(p + 20, uint32_t(c.Number("env_size")));
  PutLe32(p + 24, uint32_t(c.Number("erase_block")));
  const std::vector<uint8_t> id = DeviceId();
  p[28] = id[flashsim::kDeviceIdRev1];
  p[29] = id[flashsim::kDeviceIdRev2];
  // The name fills its 16 bytes with no terminator when it is that long.
  std::string name = c.Text("name");
  std::memcpy(p + 30, name.data(), std::min<size_t>(name.size(), 16));
  p[46] = params[46];
  p[47] = params[47];
  c.Set("mode", "flash");
  c.Set("next_offset", 0);
  c.Save();
  // The file has to exist before the first block, because the block call opens it without O_CREAT.
  flashsim::WriteStateText(flashsim::PathOf("image.bin"), "");
  return 0;
}

uint16_t LIBIPMI_HL_AMIUpgradeBlock(IPMI20_SESSION_T* session, const uint8_t* record, int timeout) {
  if (!SessionOpen(session) || !record) return 1;
  Controller c;
  // A record carries half an erase block: 0x10000 gives 0x8000 data bytes. The offset is at byte
  // 0, the data at 4, the CRC at 32772 and the last flag at 32776; the last two stay there even
  // when the block is smaller.
  const uint32_t erase = uint32_t(c.Number("erase_block"));
  const uint32_t block = erase / 2;
  const uint32_t offset = Le32(record);
  // The size test must come first, as it keeps the CRC from reading past the data area when a
  // larger erase block is configured.
  const bool crcOk = block <= 32768 && Crc32(record + 4, block) == Le32(record + 32772);
  const uint8_t lastFlag = record[32776];
  // The flag must be 1 exactly when the block ends an erase block: with 0x8000 blocks, offset 0
  // needs 0 and offset 0x8000 needs 1. Testing block first avoids a modulo by zero.
  const bool lastOk = block != 0 && lastFlag == (((uint64_t(offset) + block) % erase == 0) ? 1 : 0);
  const bool inOrder = offset == uint32_t(c.Number("next_offset"));
  long long fault = 0;
  // Faults can aim at one block by its index: offset 0x18000 with 0x8000 blocks asks for "block3",
  // and the general "block" entry is tried only if that one does not apply.
  std::string point = "block" + std::to_string(block ? offset / block : 0);
  uint16_t result = 0;
  if (c.Text("mode") != "flash" || !crcOk || !lastOk || !inOrder) {
    result = 1;
  } else if (TakeFault(point, &fault) || TakeFault("block", &fault)) {
    // A scripted 0 becomes 1, so that it still makes the block fail.
    result = uint16_t(fault ? fault : 1);
  }
  Journal("block off=" + Hex(offset) + " crc=" + (crcOk ? "ok" : "bad") + " last=" + std::to_string(lastFlag) +
          (lastOk ? "" : " lastflag=wrong") + (inOrder ? "" : " order=wrong") + " timeout=" +
          std::to_string(timeout) + " -> " + std::to_string(result));
  // next_offset has not moved, so the caller can send the same block again after a failure.
  if (result != 0) return result;
  const int image = open(flashsim::PathOf("image.bin").c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (image >= 0) {
    // pwrite may store only part of the block or be interrupted, so the loop continues from what
    // was written.
    for (size_t done = 0; done < block;) {
      const ssize_t w = pwrite(image, record + 4 + done, block - done, off_t(offset + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += size_t(w);
    }
    close(image);
  }
  c.Set("next_offset", uint64_t(offset) + block);
  c.Save();
  return 0;
}

uint16_t IPMICMD_AMIExitFlash(IPMI20_SESSION_T* session, const uint8_t* params, uint8_t* cc, int timeout) {
  if (!SessionOpen(session) || !params || !cc) return 1;
  Controller c;
  *cc = FaultCc("exitflash");
  struct stat image {};
  const bool sized = lstat(flashsim::PathOf("image.bin").c_str(), &image) == 0 && S_ISREG(image.st_mode);
  // When the image is missing or not a regular file, the size is all ones, which the journal shows
  // as 18446744073709551615.
  const uint64_t size = sized ? uint64_t(image.st_size) : ~uint64_t(0);
  Journal("exitflash env_start=" + Hex(Le32(params + 16)) + " size=" + std::to_string(size) +
          " timeout=" + std::to_string(timeout) + " cc=" + Hex(*cc));
  if (*cc == 0) {
    // This is the one mode from which the update can be started.
    c.Set("mode", "uploaded");
    c.Save();
  }
  return 0;
}

uint16_t IPMICMD_AMIStartFirmwareUpdate(IPMI20_SESSION_T* session, const uint8_t* params, uint8_t* cc,
                                        int timeout) {
  if (!SessionOpen(session) || !params || !cc) return 1;
  // Outside the uploaded mode the answer is 0xD5 and the fault script is not consulted, so its
  // entries remain for a valid start.
  Controller c;
  *cc = c.Text("mode") == "uploaded" ? FaultCc("start") : 0xD5;
  Journal("start timeout=" + std::to_string(timeout) + " cc=" + Hex(*cc));
  if (*cc == 0) {
    c.Set("mode", "updating");
    // The finish is decided by the number of polls, so counting has to restart with each update.
    c.Set("polls", 0);
    c.Save();
  }
  return 0;
}

uint16_t IPMICMD_AMIGetFirmwareUpdateStatus(IPMI20_SESSION_T* session, const uint8_t* params, uint8_t* answer,
                                            int timeout) {
  if (!SessionOpen(session) || !params || !answer) return 1;
  Controller c;
  std::memset(answer, 0, LIBIPMI_FW_STATUS_SIZE);
  answer[0] = FaultCc("status");
  // A faulted poll returns before the counter moves, so it does not bring the update closer to its
  // end.
  if (answer[0] != 0) {
    Journal("status cc=" + Hex(answer[0]));
    return 0;
  }
  long long polls = c.Number("polls") + 1;
  const long long needed = c.Number("update_polls");
  c.Set("polls", polls);
  uint32_t state = 1;
  // With update_polls at 3, the third counted poll answers state 2 and installs the firmware. That
  // also leaves the updating mode, so later polls answer state 1 again.
  if (c.Text("mode") == "updating" && polls >= needed) {
    state = 2;
    ApplyNewFirmware(c);
  }
  // Text and progress fill their fields completely, with no terminator.
  std::string text = "Flashing firmware image";
  text.resize(60, '.');
  // Progress is capped at 99: three needed polls show 33, 66 and 99 percent. The test on needed
  // avoids a division by zero.
  std::string progress = std::to_string(needed > 0 ? std::min<long long>(99, polls * 100 / needed) : 0) + "% done";
  progress.resize(30, ' ');
  std::memcpy(answer + 1, text.data(), 60);
  std::memcpy(answer + 61, progress.data(), 30);
  PutLe32(answer + 91, state);
  // Keeps both the poll count and the mode that ApplyNewFirmware may have changed.
  c.Save();
  Journal("status poll=" + std::to_string(polls) + " state=" + std::to_string(state) + " timeout=" +
          std::to_string(timeout));
  return 0;
}

uint16_t IPMICMD_AMIResetCard(IPMI20_SESSION_T* session, const uint8_t* params, uint8_t* cc, int timeout) {
  if (!SessionOpen(session) || !params || !cc) return 1;
  Controller c;
  *cc = FaultCc("resetcard");
  Journal("resetcard timeout=" + std::to_string(timeout) + " cc=" + Hex(*cc));
  if (*cc == 0) {
    // Unlike closing the session, a reset does not call ApplyNewFirmware, so the device ID record
    // stays unchanged.
    c.Set("mode", "normal");
    c.Save();
  }
  return 0;
}

}  // extern "C"
