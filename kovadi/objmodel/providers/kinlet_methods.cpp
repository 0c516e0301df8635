// Methods of OEM_VORN_KinletPartition: check, create, delete, format, list
// and the two operation-status methods. Replies ("Present=…", "Return=%d",
// "NumPartitions=%d") go into the parameter-text buffer.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/objmgr_types.h"
#include "objmodel/providers/kinlet_modes.h"
#include "property/vmedia.h"

namespace {

constexpr uint16_t kValueBuffer = 256;
// Counts the terminator, so a FormatType text may have at most 31 characters.
constexpr uint16_t kFormatBuffer = 32;

struct NamedCode {
  const char* name;
  uint8_t code;
};
// The code is stored in the row, so the order of the rows carries no meaning; "hdd" gives 1 from
// the second row.
constexpr NamedCode kEmulations[] = {{"floppy", 2}, {"hdd", 1}, {"cddvd", 0}};
constexpr NamedCode kFormats[] = {{"raw", 0}, {"ext2", 1}, {"ext3", 2}, {"fat16", 3}, {"fat32", 4}};
static_assert(std::size(kEmulations) == 3 && std::size(kFormats) == 5);

// Names match in any letter case. The code is written on a match alone, so the caller must test
// the result first.
template <size_t N>
bool Lookup(const NamedCode (&table)[N], const char* name, uint8_t* code) {
  for (const NamedCode& row : table) {
    if (!StrEqualNoCase(row.name, name)) continue;
    *code = row.code;
    return true;
  }
  return false;
}

// Taking the buffer as an array reference keeps its size known to sizeof. Null input counts as a
// missing key, and the buffer is cleared first so that no earlier value is left in it.
bool Value(const char* input, const char* key, char (&buffer)[kValueBuffer]) {
  std::memset(buffer, 0, sizeof buffer);
  return input != nullptr && StrGetKeyValue(input, key, sizeof buffer, buffer) == kStrOk;
}

bool NeedRight(const ProviderObject* provider, uint32_t bit) {
  return !provider->authContext || (provider->authContext->privileges & bit) != 0;
}

// Presence is asked first, and without a card the enable state is not queried at all. If the
// second query fails, the reply holds just "Present=1" and the failure code is returned.
ObjMgrStatus Check(char* input, uint32_t* methodStatus) {
  char work[kValueBuffer] = {};
  int rc = KinletPartitionCheckPresent(work, 0, methodStatus);
  if (rc != 0) return ObjMgrStatus(rc);
  if (std::strcmp(work, "1") != 0) {
    std::snprintf(input, kKinletReplySize, "Present=0,Enabled=0");
    return OBJMGR_OK;
  }
  std::snprintf(input, kKinletReplySize, "Present=1");
  std::memset(work, 0, sizeof work);
  rc = KinletPartitionCheckEnabled(work, 0, methodStatus);
  // "Present=1" and a terminator take 10 of the 64 bytes, so at most 54 more characters may be
  // appended.
  if (rc == 0) std::strncat(input, std::strcmp(work, "1") == 0 ? ",Enabled=1" : ",Enabled=0", kKinletReplySize - 10);
  return ObjMgrStatus(rc);
}

// Reads and checks the parameters one after another and sends the request last, so a missing or
// malformed one leaves the card untouched. A single buffer serves them all, so each value must be
// converted or copied before the next is read.
ObjMgrStatus Create(const char* input, uint32_t* methodStatus) {
  char value[kValueBuffer];
  uint8_t emulation = 0, format = 0;
  uint8_t label[6] = {};
  if (!Value(input, "emulationtype", value) || !Lookup(kEmulations, value, &emulation)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Value(input, "oslabel", value)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Cuts the label to six characters before it is tested, so "BACKUP01" becomes "BACKUP" and what
  // follows the cut is not looked at.
  value[sizeof label] = '\0';
  if (value[0] == '\0' || !StrIsAlphaNumeric(value)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Copied without the terminator: a shorter label is padded with zeros, and one of six characters
  // fills the array with no zero at its end.
  std::memcpy(label, value, std::strlen(value));
  if (!Value(input, "userindex", value) || !StrIsDecimal(value)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  const uint32_t index = StrToUint32(value);
  if (!Value(input, "size", value) || !StrIsDecimal(value)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  const uint32_t size = StrToUint32(value);
  // The format is given by name here, such as "fat32" for 4, whereas Format reads a number.
  if (!Value(input, "format", value) || !Lookup(kFormats, value, &format)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Value(input, "readwrite", value) || !StrIsDecimal(value)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  const uint8_t readWrite = StrToUint8(value);
  return ObjMgrStatus(KinletPartitionCreatePartition(index, label, emulation, format, readWrite, size, methodStatus));
}

ObjMgrStatus Delete(const char* input, uint32_t* methodStatus) {
  char value[kValueBuffer];
  if (!Value(input, "userindex", value) || !StrIsDecimal(value)) return OBJMGR_BAD_PARAMETER;
  const uint32_t index = StrToUint32(value);
  // The mask is built only for an index the card has.
  if (index < 1 || index > kKinletPartitionMax) return OBJMGR_BAD_PARAMETER;
  // One bit per partition, counted from index 1: index 3 gives 1 << 2 = 4.
  return ObjMgrStatus(KinletPartitionDeletePartition(1u << (index - 1), methodStatus));
}

ObjMgrStatus Format(const char* input, uint32_t* methodStatus) {
  char value[kValueBuffer];
  if (!Value(input, "FormatType", value) || std::strlen(value) >= kFormatBuffer) {
    QEL_TRACE_ASSERT();
    return OBJMGR_NOT_SUPPORTED;
  }
  return ObjMgrStatus(KinletPartitionFormatPartition(StrToUint8(value), methodStatus));
}

}  // namespace

// Chooses the method by exact name. The return value is the provider's answer, while methodStatus
// is handed to the card functions that take it and is zeroed first, so early refusals leave it at
// 0.
ObjMgrStatus MeKinletPartitionInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                                           uint32_t outLength, char* output, uint32_t* methodStatus) {
  if (!methodStatus) return OBJMGR_BAD_PARAMETER;
  *methodStatus = 0;
  if (!provider || !method) return OBJMGR_BAD_PARAMETER;
  const bool format = std::strcmp(method, "KinletPartitionFormat") == 0;
  if (!NeedRight(provider, format ? kPrivRead : kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  if (format) return Format(input, methodStatus);
  if (std::strcmp(method, "KinletPartitionCreate") == 0) return Create(input, methodStatus);
  if (std::strcmp(method, "KinletPartitionDelete") == 0) return Delete(input, methodStatus);
  // The remaining methods write their reply into the parameter text.
  const bool known = std::strcmp(method, "KinletPartitionCheck") == 0 ||
                     std::strcmp(method, "KinletPartitionStatusAll") == 0 ||
                     std::strcmp(method, "KinletPartitionStatusIndex") == 0 ||
                     std::strcmp(method, "KinletPartitionList") == 0;
  // Tested before the input pointer, so an unknown method answers OBJMGR_NOT_SUPPORTED even when
  // its parameter text is null.
  if (!known) return OBJMGR_NOT_SUPPORTED;
  if (!input) return OBJMGR_BAD_PARAMETER;
  if (std::strcmp(method, "KinletPartitionCheck") == 0) return Check(input, methodStatus);
  if (std::strcmp(method, "KinletPartitionStatusAll") == 0) {
    // The status function gets no length, so the size of the output must be checked here before
    // the call.
    if (!output || outLength < kKinletOpAllSize) return OBJMGR_BAD_PARAMETER;
    uint16_t count = 0;
    const int rc = KinletPartitionGetStatusAll(output, &count);
    // The reply replaces the parameter text on success alone; after a failure the caller's text is
    // still there.
    if (rc == 0) std::snprintf(input, kKinletReplySize, "NumPartitions=%d", int(count));
    return ObjMgrStatus(rc);
  }
  if (std::strcmp(method, "KinletPartitionStatusIndex") == 0) {
    // Here the whole parameter text is the decimal number, not a key and value pair.
    if (!output || outLength < kKinletOpTextSize || !StrIsDecimal(input)) return OBJMGR_BAD_PARAMETER;
    // Carries the number in and the result out through the same variable; the text it came from is
    // then overwritten by the reply.
    uint32_t value = StrToUint32(input);
    const int rc = KinletPartitionGetStatusIndex(output, &value);
    if (rc == 0) std::snprintf(input, kKinletReplySize, "Return=%d", int(value));
    return ObjMgrStatus(rc);
  }
  // KinletPartitionList is the one known method left at this point, so it needs no name test.
  if (!output || outLength < kKinletListSize) return OBJMGR_BAD_PARAMETER;
  uint16_t count = 0;
  const int rc = KinletPartitionList(output, &count, methodStatus);
  if (rc == 0) std::snprintf(input, kKinletReplySize, "Return=%d", int(count));
  return ObjMgrStatus(rc);
}
