// CSR subject properties over the request subject record, and the methods
// that generate the request, report its status and fetch its text.
#include "property/csr.h"

#include <cstring>
#include <memory>

#include "access/files.h"
#include "base/strutil.h"
#include "property/record_props.h"

// Handles a certificate signing request from subject to finished text. The subject fields are read
// and written one at a time through the table, over the QelSslCfg record. CsrGenerate then starts
// the request, CsrGetStatus or CsrGetStatusMessage tells how it went, and CsrDownload fetches the
// text. The functions share no state of their own beyond the g_pQelIpmi object, so the order of
// these steps is up to the caller. This string sets the smallest buffer for reading the key size.
const char szCsrKeySize[64] = "1024";

namespace {

using namespace recprop;
namespace s = qelsec;

constexpr GetSlot<QelSslCfg> kSslGet = &QelIpmi::getQelSslCfg;
constexpr SetSlot<QelSslCfg> kSslSet = &QelIpmi::setQelSslCfg;
constexpr size_t kTextArea = 256;
// Texts are stored behind a one-byte length, which can count no further than 255.
constexpr size_t kTextLimit = 255;

struct StatusText {
  uint32_t status;
  const char* message;
};
constexpr StatusText kStatusTexts[] = {
    {kCsrStatusGenerated, "The CSR was generated successfully"},
    {kCsrStatusInProgress, "CSR generate operation currently in progress"},
    {kCsrStatusFailed, "An error occurred during the CSR generate operation"},
    {kCsrStatusNone, "A CSR has not yet been generated"},
};
constexpr char kStatusUnknown[] = "CSR status is unknown";
// Evaluated at compile time so that CsrGetStatusMessage can copy a message without measuring it
// against the buffer. A message and its terminator may take 65 bytes, the smallest buffer accepted
// there; the longest now, the failure text, takes 52. The unknown-status text is not in the array
// and must be kept within the same limit by hand.
constexpr bool MessagesFit() {
  for (const StatusText& row : kStatusTexts)
    if (std::char_traits<char>::length(row.message) + 1 > kCsrMessageMinimum + 1) return false;
  return true;
}
static_assert(MessagesFit());

// A subject text: the buffer must hold `minimum` bytes, else `shortBuffer`.
template <size_t Offset, size_t Area, uint16_t Minimum, SyscoreStatus ShortBuffer = SYSCORE_INVALID_PARAM>
int TextGet(char* buffer, uint16_t length) {
  if (buffer == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The minimum is fixed per property and does not depend on the stored text: a 100-byte buffer is
  // refused for CommonName, which asks for 257, even when the name is short. OrgName reports this
  // as SYSCORE_BUFFER_TOO_SMALL, the others as an invalid parameter.
  if (length < Minimum) return SYSCORE_FAIL(ShortBuffer);
  return GetText(kSslGet, buffer, length, Minimum, Offset, 1, Area);
}
// Offset and Mask must name the same field, and Limit must not exceed what the one-byte length can
// count. The text is checked before anything is sent.
template <size_t Offset, size_t Limit, uint16_t Mask>
int TextSet(const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, Limit);
  if (status != SYSCORE_SUCCESS) return status;
  return SetText(kSslSet, Mask, Offset, 1, value);
}

int CsrGetKeySize(char* buffer, uint16_t length) {
  // Uses strlen because the array is 64 bytes long: "1024" asks for 5 bytes, where sizeof would
  // ask for 64.
  SyscoreStatus status = CheckBuffer(buffer, length, uint16_t(std::strlen(szCsrKeySize) + 1));
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelSslCfg> record;
  if ((status = Read(kSslGet, &record)) != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", Load(record->bytes + s::kSslKeySize, Num::kU32));
}
int CsrSetKeySize(const char* value) {
  if (value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Passes on whatever StrToUint32 returns; which key sizes are acceptable is not decided here.
  return SetNumber(kSslSet, 0x1, s::kSslKeySize, Num::kU32, StrToUint32(value));
}

// Tests the object alone. Callers use it first in an || chain and then test their own function
// pointer, so that order keeps a null object from being dereferenced.
bool Bound() { return g_pQelIpmi != nullptr; }

}  // namespace

// Eight properties with mask bits 0x1 to 0x80, one per field, and the null row that ends the
// table.
const PropertyTableEntry oemCsrPropertyTable[9] = {
    {"KeySize", CsrGetKeySize, CsrSetKeySize},
    {"CommonName", TextGet<s::kSslCommonName, kTextArea, 257>, TextSet<s::kSslCommonName, kTextLimit, 0x2>},
    {"OrgName", TextGet<s::kSslOrgName, kTextArea, 257, SYSCORE_BUFFER_TOO_SMALL>,
     TextSet<s::kSslOrgName, kTextLimit, 0x4>},
    {"OrgUnit", TextGet<s::kSslOrgUnit, kTextArea, 256>, TextSet<s::kSslOrgUnit, kTextLimit, 0x8>},
    {"Locality", TextGet<s::kSslLocality, kTextArea, 257>, TextSet<s::kSslLocality, kTextLimit, 0x10>},
    {"StateName", TextGet<s::kSslState, kTextArea, 257>, TextSet<s::kSslState, kTextLimit, 0x20>},
    {"CountryCode", TextGet<s::kSslCountry, s::kSslCountryArea, 5>,
     TextSet<s::kSslCountry, s::kSslCountryArea, 0x40>},
    {"Email", TextGet<s::kSslEmail, kTextArea, 257>, TextSet<s::kSslEmail, kTextLimit, 0x80>},
    {nullptr, nullptr, nullptr},
};

// Returns a constant string that must not be freed. A code outside the table gives the unknown
// text, never null.
const char* CsrStatusMessage(uint32_t status) {
  for (const StatusText& row : kStatusTexts)
    if (row.status == status) return row.message;
  return kStatusUnknown;
}

// Success means the controller accepted the call; the outcome of the generation is read with
// CsrGetStatus.
int CsrGenerate() {
  if (!Bound() || g_pQelIpmi->qelGenerateCsr == nullptr || g_pQelIpmi->qelGenerateCsr(g_pQelIpmi) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

int CsrGetStatus(uint32_t* status) {
  if (status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Read into a local first, so the caller's variable changes only on success.
  uint32_t word = 0;
  if (!Bound() || g_pQelIpmi->getQelCsrStatus == nullptr || g_pQelIpmi->getQelCsrStatus(g_pQelIpmi, &word) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  return SYSCORE_SUCCESS;
}

int CsrGetStatusMessage(char* buffer, uint32_t length) {
  // A length of 64 is refused and 65 is accepted, which is the bound MessagesFit checks the
  // messages against.
  if (buffer == nullptr || length <= kCsrMessageMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t word = 0;
  if (!Bound() || g_pQelIpmi->getQelCsrStatus == nullptr || g_pQelIpmi->getQelCsrStatus(g_pQelIpmi, &word) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  const char* message = CsrStatusMessage(word);
  std::memcpy(buffer, message, std::strlen(message) + 1);
  return SYSCORE_SUCCESS;
}

// The text is copied up to its terminator, at most what the controller sent
// and what the caller's buffer holds, and always terminated.
int CsrDownload(char* buffer, uint32_t* length) {
  if (buffer == nullptr || length == nullptr || *length < kCsrDownloadMinimum)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Zeroed and one byte larger than the file area, so the text ends in a zero even if the area is
  // full.
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[kQelFileAreaSize + 1]());
  if (image == nullptr) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  QelFileBuffer file{image.get(), kQelFileAreaSize + 1, 0, 0};
  if (!Bound() || g_pQelIpmi->getQelCsr == nullptr || g_pQelIpmi->getQelCsr(g_pQelIpmi, &file) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  size_t n = strnlen(reinterpret_cast<const char*>(image.get()), file.length);
  // The minimum checked at the top keeps *length - 1 from wrapping. The count handed back
  // afterwards is the controller's file length, which can be larger than n when the text stops
  // early or is cut.
  if (n > *length - 1) n = *length - 1;
  std::memcpy(buffer, image.get(), n);
  buffer[n] = '\0';
  *length = file.length;
  return SYSCORE_SUCCESS;
}
