// The host's next boot: boot device (a boot-flag selector or an SD-card
// partition) and boot once.
#include <cstdio>
#include <cstring>

#include "access/qelipmi.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/system.h"

namespace {

// Reads and changes the device of the next boot and whether it applies once. The setters fetch the
// current boot flags with ReadFlags, alter the bytes they care about and send the block back with
// WriteFlags. Byte 0 carries the valid and persistent bits, byte 1 the device selector from bit 2
// upwards, and byte 4 helps to mark the SD card. Text that is neither a number nor a known device
// name is taken as the label of a card partition, and the device getter asks the card for such a
// label before it turns to the flags.
struct BootDevice {
  const char* name;
  uint8_t selector;
};
constexpr BootDevice kDevmap[] = {
    {"No-Override", 0}, {"PXE", 1}, {"HDD", 2},     {"CD-DVD", 5},  {"BIOS", 6},
    {"vFDD", 7},        {"vCD-DVD", 8}, {"iSCSI", 9}, {"KINLET", 0x0B}, {"FDD", 0x0F},
};
static_assert(std::size(kDevmap) == 10);

// Wider than the four bits that Selector returns: shifted into place it is 0x7C and reads back as
// 0x0F, the same as "FDD". Byte 4 has to tell the two apart.
constexpr uint8_t kSelectorSd = 0x1F;
constexpr uint8_t kValid = 0x80;
constexpr uint8_t kPersistent = 0x40;
constexpr uint8_t kClearValue = 8;
// Completion codes from 0x80 up refuse the request; 0xC1: not implemented.
constexpr uint32_t kFirstGenericRefusal = 0x80, kInvalidCommand = 0xC1;

// Takes bits 2 to 5: 0x14 gives 5, "CD-DVD".
uint8_t Selector(const uint8_t* flags) { return uint8_t((flags[1] >> 2) & 0x0F); }

bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// The block is zeroed first, so it is defined even when the read fails. Success also shows that
// the table is bound, which WriteFlags and PartitionBoot rely on without testing it again.
SyscoreStatus ReadFlags(uint8_t* flags) {
  std::memset(flags, 0, kBootFlagsSize);
  if (!Bound() || getBootFlags(g_pQelIpmi, flags) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Two separate requests with no rollback: if the second fails, the first stays in force. The
// device setters send the flags first, the boot-once setter the clearing value first.
SyscoreStatus WriteFlags(const uint8_t* flags, uint8_t clearing, bool flagsFirst) {
  if (flagsFirst) {
    if (setBootFlags(g_pQelIpmi, flags) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
    if (setBootFlagValidBitClearing(g_pQelIpmi, clearing) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  } else {
    if (setBootFlagValidBitClearing(g_pQelIpmi, clearing) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
    if (setBootFlags(g_pQelIpmi, flags) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  }
  return SYSCORE_SUCCESS;
}

// A leading minus makes the text not a number, so "-1" is later tried as a device name and then as
// a label.
bool IsNumber(const char* value) { return (StrIsDecimal(value) && value[0] != '-') || StrIsHex(value); }
// A selector number, decimal or 0x hexadecimal: 0 to 255.
bool NumberInRange(const char* value) { return StrIsUint32(value) && StrToUint32(value) <= 255; }

// A label may fill all kKinletLabelSize bytes, in which case it has no terminator; a shorter one
// is padded with zeros.
SyscoreStatus PartitionBoot(const char* label, uint8_t* flags) {
  if (std::strlen(label) > kKinletLabelSize) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t bytes[kKinletLabelSize] = {};
  std::memcpy(bytes, label, std::strlen(label));
  const uint32_t index = 0;
  KinletStatus status = 0;
  if (g_pQelIpmi->setQelKinletSDBootPartition(g_pQelIpmi, &index, bytes, &status) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // The request can get through and still be refused by this second status. The boot flags are
  // then left unwritten.
  if (status != 0) {
    QEL_TRACE_DEBUG("%u\n", status);
    return SYSCORE_FAIL(SYSCORE_FAILED);
  }
  flags[0] = kValid;
  return WriteFlags(flags, kClearValue, true);
}

}  // namespace

int ServerInfoGetBootOnce(char* b, uint16_t n) {
  if (b == nullptr || n < 2) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t flags[kBootFlagsSize];
  if (SyscoreStatus s = ReadFlags(flags); s != SYSCORE_SUCCESS) return s;
  // Boot once means that the persistent bit is absent: 0x80 gives 1 and 0xC0 gives 0.
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d", (flags[0] & kPersistent) ? 0 : 1);
}

int ServerInfoSetBootOnce(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t flags[kBootFlagsSize];
  if (SyscoreStatus s = ReadFlags(flags); s != SYSCORE_SUCCESS) return s;
  uint8_t clearing = 0;
  if (v[0] == '0') {
    QEL_TRACE_DEBUG("Clearing the Boot Once Flag\n\n");
    // With a device selected the flags stay valid and become persistent, 0xC0. With selector 0
    // only the persistent bit is written, 0x40, and the clearing value stays 0.
    if (Selector(flags) != 0) {
      flags[0] = kValid | kPersistent;
      clearing = kClearValue;
    } else {
      flags[0] = kPersistent;
    }
  } else if (v[0] == '1') {
    QEL_TRACE_DEBUG("Setting the Boot Once Flag\n\n");
    flags[0] = kValid;
    clearing = kClearValue;
  }
  return WriteFlags(flags, clearing, false);
}

int ServerInfoGetBootDevice(char* b, uint16_t n) {
  if (b == nullptr || n == 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!Bound()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  uint32_t index = 0;
  // The extra zero bytes keep the label terminated for the trace below, even when it uses its full
  // size.
  uint8_t label[kKinletLabelSize + 2] = {};
  KinletStatus status = 0;
  if (g_pQelIpmi->getQelKinletSDBootPartition(g_pQelIpmi, &index, label, &status) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  QEL_TRACE_DEBUG("Obtained Label = %s\n", reinterpret_cast<const char*>(label));
  // The card's own answers and a controller without the card's requests
  // leave the boot flags to tell; any other refusal leaves it unknown.
  const uint32_t code = status & 0xFFFF;
  if (code >= kFirstGenericRefusal && code != kInvalidCommand) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // The length is bounded because a full-size label needs no terminator of its own.
  if (status == 0) {
    return SyscoreCopyText(b, n, label, strnlen(reinterpret_cast<const char*>(label), kKinletLabelSize),
                           SyscoreFit::InvalidParam);
  }
  uint8_t flags[kBootFlagsSize];
  if (SyscoreStatus s = ReadFlags(flags); s != SYSCORE_SUCCESS) return s;
  const uint8_t selector = Selector(flags);
  // This must come before the table search, where selector 0x0F would match "FDD". The setter
  // stores 0x1F in byte 4, whose low four bits are 0x0F.
  if (selector == 0x0F && (flags[4] & 0x0F) == 0x0F) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "SD");
  for (const BootDevice& d : kDevmap) {
    if (d.selector == selector) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", d.name);
  }
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "UNKNOWN");
}

int ServerInfoSetBootDevice(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t flags[kBootFlagsSize];
  if (SyscoreStatus s = ReadFlags(flags); s != SYSCORE_SUCCESS) return s;
  uint8_t selector = 0;
  bool found = false;
  if (IsNumber(v)) {
    if (!NumberInRange(v)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    selector = StrToUint8(v);
    found = true;
    // 16 is the numeric spelling of "SD" and sets the same two values as the name does.
    if (selector == 16) {
      selector = kSelectorSd;
      flags[4] = kSelectorSd;
    }
  } else if (StrEqualNoCase(v, "SD")) {
    found = true;
    selector = kSelectorSd;
    flags[4] = kSelectorSd;
  } else {
    for (const BootDevice& d : kDevmap) {
      if (StrEqualNoCase(v, d.name)) {
        QEL_TRACE_DEBUG("Device Name = %s\n", d.name);
        selector = d.selector;
        found = true;
        break;
      }
    }
  }
  if (!found) return PartitionBoot(v, flags);
  // Multiplying by 4 puts the selector where Selector reads it: "PXE", 1, becomes 0x04. Byte 0
  // goes back as it was read, so the boot-once choice is kept.
  flags[1] = uint8_t(selector * 4);
  if (SyscoreStatus s = WriteFlags(flags, selector != 0 ? kClearValue : 0, true); s != SYSCORE_SUCCESS) return s;
  KinletStatus status = 0;
  // The getter prefers a card label to the flags, so the card's own choice is reset once a flag
  // device is set. A failure here is only traced, because the flags are already written.
  if (setQelKinletSDResetBootDevice(g_pQelIpmi, &status) != 0) {
    QEL_TRACE_DEBUG("IPMI Command to Reset Kinlet First Boot Device Failed\n");
    QEL_TRACE_ASSERT();
  } else if (status != 0) {
    QEL_TRACE_DEBUG("%u\n", status);
    QEL_TRACE_ASSERT();
  }
  return SYSCORE_SUCCESS;
}

const PropertyTableEntry oemServerInfoPropertyTable[3] = {
    {"ServerBootDevice", ServerInfoGetBootDevice, ServerInfoSetBootDevice},
    {"ServerBootOnce", ServerInfoGetBootOnce, ServerInfoSetBootOnce},
    {nullptr, nullptr, nullptr},
};
