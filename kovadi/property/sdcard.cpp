// The controller's Kinlet SD card: its property table and the initialize,
// check and status methods. A refusal by the controller is not a failure:
// 0 comes back with the refusal in the status word.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "property/accessor.h"
#include "property/kinlet_call.h"
#include "property/vmedia.h"

namespace {

constexpr uint32_t kEnableInitialize = 2;
constexpr uint8_t kOpInProgress = 26, kOpUnknownError = 99;
// Longest values with their terminators: "%d MB" of a 32-bit value, "Card not Initialized".
constexpr uint16_t kSizeText = 16, kAvailableText = 21, kHealthText = 10, kFlagText = 2;

bool Usable(const char* b, uint16_t n, uint16_t minimum) { return b != nullptr && n >= minimum; }

int Size(uint32_t value, bool refused, char* b, uint16_t n) {
  if (refused) return int(SyscoreFormat(b, n, SyscoreFit::InvalidParam, "0 MB"));
  return int(SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d MB", int(value)));
}

// 1 initialised, 0 not, 11 when the question fails (taken as initialised).
// A refusal of the question is no answer: its word is handed back in
// `refused` (0 when the card answered).
int KinletSDIsInitialized(KinletStatus* refused) {
  uint32_t flag = 0;
  KinletStatus word = 0;
  *refused = 0;
  if (!KinletCall(&QelIpmi::getQelKinletSDInitialized, &flag, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if ((word & 0xFFFF) != 0) *refused = word;
  return word == 0 && flag == 1 ? 1 : 0;
}

// The first step of the getters that need an initialised card: true to go
// on; else `*status` and the buffer hold the answer (a refusal's word with no
// value, or `notInitialized` with the word 0).
bool InitializedStep(char* b, uint16_t n, uint32_t* status, const char* notInitialized) {
  KinletStatus refused = 0;
  if (KinletSDIsInitialized(&refused) != 0) return true;
  *status = refused;
  if (refused == 0) std::snprintf(b, n, "%s", notInitialized);
  return false;
}

// "1" when the word is 0 and the flag 1, else "0"; the word handed back.
int CardFlag(KinletU32Fn QelIpmi::*slot, char* b, uint16_t n, uint32_t* status) {
  uint32_t flag = 0;
  KinletStatus word = 0;
  if (!KinletCall(slot, &flag, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  std::snprintf(b, n, "%s", word == 0 && flag == 1 ? "1" : "0");
  return SYSCORE_SUCCESS;
}

// A getter's refusal of its buffer, with the word 0.
int BadBuffer(uint32_t* status) {
  *status = 0;
  return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
}

}  // namespace

bool KinletCardPresentStep(char* b, uint16_t n, uint32_t* status, int* result) {
  constexpr uint32_t kWordNoCard = 0x10000;
  uint32_t present = 0;
  KinletStatus word = 0;
  *result = SYSCORE_SUCCESS;
  if (!KinletCall(&QelIpmi::getQelKinletSDPresent, &present, &word)) {
    *result = SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
    return false;
  }
  if (word == 0 && present != 0) return true;
  if (word != 0) std::snprintf(b, n, "0");
  *status = word != 0 ? word : kWordNoCard;
  QEL_TRACE_ASSERT();
  return false;
}

int KinletSDGetSize(char* b, uint16_t n, uint32_t* status) {
  if (!Usable(b, n, kSizeText) || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  b[0] = '\0';
  int result = 0;
  if (!KinletCardPresentStep(b, n, status, &result)) return result;
  KinletStatus word = 0;
  uint32_t size = 0;
  if (!KinletCall(&QelIpmi::getQelKinletSDSize, &size, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  return Size(size, word != 0, b, n);
}

int KinletSDGetAvailableSize(char* b, uint16_t n, uint32_t* status) {
  if (status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!Usable(b, n, kAvailableText)) return BadBuffer(status);
  b[0] = '\0';
  if (!InitializedStep(b, n, status, "Card not Initialized")) return SYSCORE_SUCCESS;
  uint32_t size = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getQelKinletSDAvailableSize, &size, &word)) {
    *status = 0;
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  }
  *status = word;
  return Size(size, word != 0, b, n);
}

int KinletSDGetHealth(char* b, uint16_t n, uint32_t* status) {
  static constexpr const char* kHealth[] = {"OK", "Warning", "Critical", "Undefined"};
  if (status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!Usable(b, n, kHealthText)) return BadBuffer(status);
  b[0] = '\0';
  if (!InitializedStep(b, n, status, "OK")) return SYSCORE_SUCCESS;
  uint32_t health = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getQelKinletSDHealth, &health, &word)) {
    *status = 0;
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  }
  if (health < 4) std::snprintf(b, n, "%s", kHealth[health]);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletSDGetWriteLatch(char* b, uint16_t n, uint32_t* status) {
  if (status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!Usable(b, n, kFlagText)) return BadBuffer(status);
  const int rc = CardFlag(&QelIpmi::getQelKinletSDWriteProtect, b, n, status);
  if (rc != 0) *status = 0;
  return rc;
}

// The provider's "check" step calls this with length 0 and a 256-byte buffer.
int KinletSDGetEnable(char* b, uint16_t n, uint32_t* status) {
  if (b == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (n == 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return CardFlag(&QelIpmi::getQelKinletSDEnabled, b, n == 0 ? kFlagText : n, status);
}

int KinletSDSetEnable(const char* v, uint32_t* status) {
  if (v == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const int enable = KinletSDEnableValue(v);
  if (enable < 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t data = uint32_t(enable);
  QEL_TRACE_DEBUG("Value = %s, Data = %d\n", v, int(data));
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::setQelKinletSDEnable, &data, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletSDEnableValue(const char* text) {
  if (text == nullptr || text[0] == '\0' || std::strlen(text) > 32) return -1;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex ? (text[2] == '\0' || !StrIsHex(text)) : !StrIsDecimal(text)) return -1;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(hex ? text + 2 : text, &end, hex ? 16 : 10);
  if (end == nullptr || *end != '\0' || value > 1) return -1;
  return int(value);
}

int KinletSDInitialize(uint32_t* status) {
  if (status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::setQelKinletSDEnable, &kEnableInitialize, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  return SYSCORE_SUCCESS;
}

// Called with length 0 and a 256-byte buffer: writes at most two bytes.
int KinletSDCheck(char* b, uint16_t, uint32_t* status) {
  if (b == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t present = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getQelKinletSDPresent, &present, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  if (word == 0) std::snprintf(b, kFlagText, "%s", present == 1 ? "1" : "0");
  return SYSCORE_SUCCESS;
}

int KinletSDGetStatus(char* out) {
  if (out == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  std::memset(out, 0, kKinletSDStatusTextSize);
  KinletOperationStatus record{};
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::getQelKinletSDStatus, &record, &word);
  if (rc != 0) return SYSCORE_FAIL(rc == QELIPMI_SD_ABSENT ? SYSCORE_SD_CARD_ERROR : SYSCORE_LOWER_LAYER_FAILED);
  std::snprintf(out + kKinletText, kKinletText, "%d %%", int(record.progress));
  const char* state = "";
  if (record.sdStatus == kOpInProgress) {
    state = "In Progress";
  } else if (record.sdStatus == kOpUnknownError) {
    state = "Unknown Error";
  } else if (record.sdStatus != 0) {
    state = "Failed";
  } else if (record.progress == 100) {
    state = "Complete";
  }
  std::snprintf(out + 2 * kKinletText, kKinletText, "%s", state);
  std::snprintf(out, kKinletText, "Initialize SD Card");
  return SYSCORE_SUCCESS;
}

const SdPropertyTableEntry oemKinletSDPropertyTable[6] = {
    {"KinletSDSize", KinletSDGetSize, nullptr},
    {"KinletSDAvailableSize", KinletSDGetAvailableSize, nullptr},
    {"KinletSDHealth", KinletSDGetHealth, nullptr},
    {"KinletSDWriteLatch", KinletSDGetWriteLatch, nullptr},
    {"KinletSDEnable", KinletSDGetEnable, KinletSDSetEnable},
    {nullptr, nullptr, nullptr},
};
