// Providers of OEM_VORN_KinletSD and OEM_VORN_KinletPartition: the row
// functions' status words become printed messages (answer 1000), and the
// providers stay silent while a configuration file is read or applied
// (leaving out the rows the card did not answer).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/instance.h"
#include "objmodel/providers/kinlet_messages.h"
#include "objmodel/providers/kinlet_modes.h"
#include "objmodel/providers/provider_base.h"
#include "property/vmedia.h"

// Storage for the flags declared in kinlet_modes.h. Both start at 0, the mode in which status
// words are decoded and failures printed.
uint8_t file_flag = 0;
uint8_t file_flag_getconfig = 0;

namespace {

constexpr uint16_t kValueBuffer = 256;
// SD status codes that WordMessage treats apart; their texts are in the rows with the same numbers
// in the message table.
constexpr uint32_t kSdStatusPending = 26, kSdNotDisabled = 3, kSdNotEnabled = 4;

bool Allowed(const ProviderObject* provider, uint32_t bit) {
  return !provider->authContext || (provider->authContext->privileges & bit) != 0;
}

// The text of a status word that is no success, or nullptr (success or
// pending); `failed` tells which.
const char* WordMessage(uint32_t word, bool enableRule, bool* failed) {
  // The low half is the Trask status, the high half the SD status: 0x00020000 is Trask 0 and SD 2,
  // "SD card busy."
  const uint32_t trask = word & 0xFFFF, sd = word >> 16;
  *failed = true;
  // The Trask status takes precedence: a value other than 0 (success) and 2 (pending) decides the
  // message, and the SD half is then ignored.
  if (trask != 0 && trask != 2) {
    QEL_TRACE_DEBUG("Kinlet Trask status: %u\n", unsigned(trask));
    return KinletTraskErrorText(trask);
  }
  // With enableRule set, "not disabled" and "not enabled" also pass as success. The rule is used
  // when a property of the SD card is set.
  if (sd == 0 || sd == kSdStatusPending || (enableRule && (sd == kSdNotDisabled || sd == kSdNotEnabled))) {
    *failed = false;
    return nullptr;
  }
  QEL_TRACE_DEBUG("Kinlet SD status: %u\n", unsigned(sd));
  // May be null for a code without a row, so the caller has to go by the failed flag and not by
  // the text.
  return KinletErrorText(sd);
}

// Prints the message of a status word; 0 when it is a success or pending.
ObjMgrStatus Decode(uint32_t word, bool enableRule) {
  // Turns a word into an answer and reports it to the user. A failure whose code has no text
  // prints nothing but still answers kKinletMessagePrinted.
  QEL_TRACE_DEBUG("Kinlet status word: 0x%08x\n", unsigned(word));
  bool failed = false;
  const char* text = WordMessage(word, enableRule, &failed);
  if (!failed) return OBJMGR_OK;
  if (text != nullptr) KinletPrintMessage(text);
  return kKinletMessagePrinted;
}

// While getconfig -f reads, all silent: 1000 (skip the group or index) for a
// size of "0" or a refusal of the size row; 7 (skip the row) for another
// row whose word is no success, so no stand-in value reaches the file.
ObjMgrStatus GetAnswer(const char* property, const char* sizeRow, const char* value, uint32_t word) {
  if (file_flag_getconfig == 1) {
    // The size row is stricter than the others: any word but 0 counts, even a pending one.
    // 0x001A0000 (SD 26) ends the group here, while for another row it passes as success.
    if (std::strcmp(property, sizeRow) == 0 && (std::strcmp(value, "0") == 0 || word != 0))
      return kKinletMessagePrinted;
    // Called for the flag alone; the text is dropped because nothing may be printed in this mode.
    bool failed = false;
    WordMessage(word, false, &failed);
    return failed ? OBJMGR_NOT_SUPPORTED : OBJMGR_OK;
  }
  if (file_flag_getconfig != 0) return OBJMGR_OK;
  return Decode(word, false);
}

// The table pointer carries no row type, so Row must be the type of the table registered for the
// class: SdPropertyTableEntry for the card, IndexedSdPropertyTableEntry for the partitions. The
// row with a null name ends the search.
template <typename Row>
const Row* FindRow(const ProviderObject* provider, const char* property) {
  for (const Row* row = static_cast<const Row*>(provider->propertyTable); row->name; ++row)
    if (std::strcmp(row->name, property) == 0) return row;
  return nullptr;
}

// --- SD card ------------------------------------------------------------------

ObjMgrStatus MeKinletSDGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                                   char* buffer) {
  if (!provider || !provider->authContext || !path || !property || !buffer || length == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  const SdPropertyTableEntry* row = FindRow<SdPropertyTableEntry>(provider, property);
  uint32_t word = 0;
  // Two results are kept apart: a nonzero return means the getter itself failed, while the card's
  // own answer arrives in the word and is judged by GetAnswer.
  if (!row || !row->getter || row->getter(buffer, length, &word) != 0) return OBJMGR_FAILED;
  return GetAnswer(property, "KinletSDSize", buffer, word);
}

ObjMgrStatus MeKinletSDSetProperty(ProviderObject* provider, const char* path, const char* property,
                                   const char* value) {
  if (!provider || !provider->authContext || !path || !property || !value) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  const SdPropertyTableEntry* row = FindRow<SdPropertyTableEntry>(provider, property);
  uint32_t word = 0;
  if (!row || !row->setter || row->setter(value, &word) != 0) return OBJMGR_FAILED;
  // While a configuration file is applied, the card's status word is dropped without a message,
  // and the write counts as done once the setter has returned 0.
  if (file_flag) return OBJMGR_OK;
  return Decode(word, true);
}

// The enable value is 0 or 1 by its full reading, decimal or "0x" hexadecimal.
ObjMgrStatus MeKinletSDPropertyValidate(ProviderObject*, const char* className, const char* property,
                                        const char* value, const void*) {
  if (!className || !property || !value) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Other classes and properties pass unchecked, so this validator limits the enable value and
  // nothing else.
  if (std::strcmp(className, "OEM_VORN_KinletSD") != 0 || std::strcmp(property, "KinletSDEnable") != 0)
    return OBJMGR_OK;
  if (KinletSDEnableValue(value) < 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  return OBJMGR_OK;
}

// Serves "check", "initialize" and "status", all behind the write privilege. The status word goes
// to the caller undecoded through methodStatus, and no message is printed here.
ObjMgrStatus MeKinletSDInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                                    uint32_t outLength, char* output, uint32_t* methodStatus) {
  char work[kValueBuffer] = {};
  if (!provider || !provider->authContext || !methodStatus || !method) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  *methodStatus = 0;
  if (std::strcmp(method, "check") == 0) {
    if (!input) return OBJMGR_BAD_PARAMETER;
    if (int rc = KinletSDCheck(work, 0, methodStatus); rc != 0) return ObjMgrStatus(rc);
    // A card that is not present is a successful answer, not an error, and its enable state is not
    // asked for.
    if (std::strcmp(work, "1") != 0) {
      std::snprintf(input, kKinletReplySize, "Present=0,Enabled=0");
      return OBJMGR_OK;
    }
    std::snprintf(input, kKinletReplySize, "Present=1");
    std::memset(work, 0, sizeof work);
    if (int rc = KinletSDGetEnable(work, 0, methodStatus); rc != 0) return ObjMgrStatus(rc);
    // The reply already holds nine characters and a terminator, so 64 - 10 = 54 is the most that
    // may follow.
    std::strncat(input, std::strcmp(work, "1") == 0 ? ",Enabled=1" : ",Enabled=0", kKinletReplySize - 10);
    return OBJMGR_OK;
  }
  if (std::strcmp(method, "initialize") == 0) return ObjMgrStatus(KinletSDInitialize(methodStatus));
  if (std::strcmp(method, "status") == 0) {
    // KinletSDGetStatus is not told the buffer's length, so a shorter buffer has to be refused
    // before the call.
    if (!output || outLength < kKinletSDStatusTextSize) return OBJMGR_BAD_PARAMETER;
    return ObjMgrStatus(KinletSDGetStatus(output));
  }
  return OBJMGR_NOT_SUPPORTED;
}

// Built at compile time by a lambda that is called on the spot. Reading, writing, validating and
// methods are the card's own functions; the instance operations are the shared ones of the class
// pattern.
constexpr ProviderOps kKinletSDOps = [] {
  ProviderOps ops{};
  ops.PropertyValidate = MeKinletSDPropertyValidate;
  ops.GetInstance = MeGetInstance;
  ops.CreateInstance = MeCreateInstance;
  ops.DeleteInstance = MeDeleteInstance;
  ops.ModifyInstance = MeModifyInstance;
  ops.EnumerateInstances = MeEnumerateInstances;
  ops.EnumerateInstanceNames = MeEnumerateInstanceNames;
  ops.GetProperty = MeKinletSDGetProperty;
  ops.SetProperty = MeKinletSDSetProperty;
  ops.InvokeMethod = MeKinletSDInvokeMethod;
  return ops;
}();

}  // namespace

ObjMgrStatus OemKinletSDProviderRegister() {
  return ProviderFileRegister("OEM_VORN_KinletSD", oemKinletSDPropertyTable, kKinletSDOps);
}
// The name must be the one used for registration, as it is all that identifies the provider here.
ObjMgrStatus OemKinletSDProviderUnregister() { return ProviderFileUnregister("OEM_VORN_KinletSD"); }

// --- Partitions -------------------------------------------------------------

ObjMgrStatus MeKinletPartitionGetId(const char* path, uint8_t* index) {
  // Takes one or two decimal digits, so "7" and "07" both give 7 while "007" is refused. The index
  // is written on success alone.
  char text[16] = {};
  if (!path || !index || ObjPathGetKeyValue(path, "KinletPartitionIndex", text, sizeof text) != 0 ||
      !StrIsDecimal(text) || std::strlen(text) > 2)
    return OBJMGR_BAD_PARAMETER;
  // Base 10 is given outright so that a leading zero does not select octal, and two digits cannot
  // overflow.
  const long value = std::strtol(text, nullptr, 10);
  // The range check lets the row functions work with an index between 1 and kKinletPartitionMax.
  if (value < 1 || value > kKinletPartitionMax) return OBJMGR_BAD_PARAMETER;
  *index = uint8_t(value);
  return OBJMGR_OK;
}

namespace {

ObjMgrStatus MeKinletPartitionGetProperty(ProviderObject* provider, const char* path, const char* property,
                                          uint16_t length, char* buffer) {
  if (!provider || !provider->authContext || !path || !property || !buffer || length == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  // The path is read before the row is looked up, so a bad index gives OBJMGR_BAD_PARAMETER even
  // for an unknown property.
  if (ObjMgrStatus s = MeKinletPartitionGetId(path, &index); s != OBJMGR_OK) return s;
  const IndexedSdPropertyTableEntry* row = FindRow<IndexedSdPropertyTableEntry>(provider, property);
  uint32_t word = 0;
  if (!row || !row->getter || row->getter(index, buffer, length, &word) != 0) return OBJMGR_FAILED;
  // During getconfig -f a partition of size "0" answers 1000 here, which leaves that index out of
  // the file.
  return GetAnswer(property, "KinletPartitionSize", buffer, word);
}

ObjMgrStatus MeKinletPartitionSetProperty(ProviderObject* provider, const char* path, const char* property,
                                          const char* value) {
  if (!provider || !provider->authContext || !path || !property || !value) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  if (ObjMgrStatus s = MeKinletPartitionGetId(path, &index); s != OBJMGR_OK) return s;
  const IndexedSdPropertyTableEntry* row = FindRow<IndexedSdPropertyTableEntry>(provider, property);
  if (!row || !row->setter) return OBJMGR_FAILED;
  uint32_t word = 0;
  // A setter's 2 is passed on as a bad parameter; its other failures all become OBJMGR_FAILED.
  if (int rc = row->setter(index, value, &word); rc != 0) return rc == 2 ? OBJMGR_BAD_PARAMETER : OBJMGR_FAILED;
  if (file_flag) return OBJMGR_OK;
  // Without the enable rule, SD codes 3 and 4 are printed as failures here, unlike in the card's
  // own setter.
  return Decode(word, false);
}

ObjMgrStatus MeKinletPartitionGetInstance(ProviderObject* provider, const char* path, const char* filter,
                                          InstanceBuffer* instance) {
  if (!provider || !provider->propertyTable || !instance) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  uint8_t index = 0;
  if (ObjMgrStatus s = MeKinletPartitionGetId(path, &index); s != OBJMGR_OK) return s;
  // Stays the answer when the filter selects no row, so an empty result is a failure and not a
  // success.
  ObjMgrStatus status = OBJMGR_FAILED;
  for (const auto* row = static_cast<const IndexedSdPropertyTableEntry*>(provider->propertyTable); row->name; ++row) {
    // The row name is looked for inside the filter, so one filter text can name several
    // properties. A null filter selects every row.
    if (filter && !std::strstr(filter, row->name)) continue;
    char value[kValueBuffer] = {};
    // Each value goes through the property getter, which also checks the caller's privilege. Its
    // first answer other than OBJMGR_OK ends the instance, with the rows added so far left in it.
    status = MeKinletPartitionGetProperty(provider, path, row->name, sizeof value, value);
    if (status != OBJMGR_OK) return status;
    if ((status = InstanceAddProperty(instance, row->name, value)) != OBJMGR_OK) return status;
  }
  return status;
}

}  // namespace

// Defined in kinlet_methods.cpp. The declaration stands outside the unnamed namespace so that it
// names that function, and the two signatures must be kept the same.
ObjMgrStatus MeKinletPartitionInvokeMethod(ProviderObject* provider, const char* path, const char* method,
                                           char* input, uint32_t outLength, char* output, uint32_t* methodStatus);

// Sets four operations; the others, among them the validator and the create, delete and enumerate
// functions, keep what ProviderOps{} gives them.
constexpr ProviderOps kKinletPartitionOps = [] {
  ProviderOps ops{};
  ops.GetInstance = MeKinletPartitionGetInstance;
  ops.GetProperty = MeKinletPartitionGetProperty;
  ops.SetProperty = MeKinletPartitionSetProperty;
  ops.InvokeMethod = MeKinletPartitionInvokeMethod;
  return ops;
}();

// The table registered here must have IndexedSdPropertyTableEntry rows, because the partition
// functions cast the provider's table to that type.
ObjMgrStatus OemKinletPartitionProviderRegister() {
  return ProviderFileRegister("OEM_VORN_KinletPartition", oemKinletPartitionPropTable, kKinletPartitionOps);
}
ObjMgrStatus OemKinletPartitionProviderUnregister() { return ProviderFileUnregister("OEM_VORN_KinletPartition"); }
