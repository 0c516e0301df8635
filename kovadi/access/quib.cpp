// Host library binding (loadQuib / unloadQuib), raw requests and the traces
// of typed calls.
#include "access/quib.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/byteorder.h"
#include "base/trace.h"

namespace {

// The name has no slash, so dlopen looks for it along the system's library search path. The number
// at the end ties the layer to one binary interface of the library.
constexpr const char* kQuibLibrary = "libzqhipm.so.8";

// The table's members are function pointers of different types, so they can't be reached through
// one common member pointer. Each row instead carries two small functions that know the member's
// type, which lets the loader and the counter walk all rows in one loop.
struct QuibLookup {
  const char* name;
  void (*store)(QuibFunctionTable& table, void* symbol);
  bool (*bound)(const QuibFunctionTable& table);
};

// The one argument becomes both the symbol name to look up and the member that receives it, so the
// two can't drift apart. The cast takes its type from the member itself. The lambdas capture
// nothing, which is what lets them convert to the plain function pointers of QuibLookup.
#define QUIB_LOOKUP(fn) \
  {#fn, [](QuibFunctionTable& t, void* symbol) { t.fn = reinterpret_cast<decltype(t.fn)>(symbol); }, \
   [](const QuibFunctionTable& t) { return t.fn != nullptr; }}

// The order in which the functions are looked up.
constexpr QuibLookup kQuibLookups[] = {
    QUIB_LOOKUP(ZQHIPMSetChannelSecurityKeys),
    QUIB_LOOKUP(ZQHIPMAlertImmediate),
    QUIB_LOOKUP(ZQHIPMSetUserPayloadAccessData),
    QUIB_LOOKUP(ZQHIPMSetQELExtendedConfigParameter),
    QUIB_LOOKUP(ZQHIPMSELCacheDetach),
    QUIB_LOOKUP(ZQHIPMSELCacheAttach),
    QUIB_LOOKUP(ZQHIPMSDRCacheDetach),
    QUIB_LOOKUP(ZQHIPMSDRCacheAttach),
    QUIB_LOOKUP(ZQHIPMReadFRUData),
    QUIB_LOOKUP(ZQHIPMGetWatchdogTimer),
    QUIB_LOOKUP(ZQHIPMGetUserPayloadAccessData),
    QUIB_LOOKUP(ZQHIPMGetSystemInfoParameter),
    QUIB_LOOKUP(ZQHIPMSetSystemInfoParameter),
    QUIB_LOOKUP(ZQHIPMGetSensorReading),
    QUIB_LOOKUP(ZQHIPMGetSELTime),
    QUIB_LOOKUP(ZQHIPMGetSELEntryByIndex),
    QUIB_LOOKUP(ZQHIPMGetSDRByIndex),
    QUIB_LOOKUP(ZQHIPMGetSDRHandleList),
    QUIB_LOOKUP(ZQHIPMGetSDR),
    QUIB_LOOKUP(ZQHIPMGetQELExtendedConfigParameter),
    QUIB_LOOKUP(ZQHIPMGetNumSDREntries),
    QUIB_LOOKUP(ZQHIPMGetDeviceID),
    QUIB_LOOKUP(ZQHIPMGetChassisStatus),
    QUIB_LOOKUP(ZQHIPMChassisControl),
    QUIB_LOOKUP(ZQHIPMGetBMCSlaveAddress),
    QUIB_LOOKUP(ZQHIPMGetIPMIVersion),
    QUIB_LOOKUP(ZQHIPMGetSessionInfo),
    QUIB_LOOKUP(ZQHIPMGetSystemGUID),
    QUIB_LOOKUP(ZQHIPMGetChannelInfo),
    QUIB_LOOKUP(ZQHIPMGetChannelAccessInfo),
    QUIB_LOOKUP(ZQHIPMSetChannelAccessInfo),
    QUIB_LOOKUP(ZQHIPMGetUserName),
    QUIB_LOOKUP(ZQHIPMSetUserName),
    QUIB_LOOKUP(ZQHIPMSetUserPassword),
    QUIB_LOOKUP(ZQHIPMGetUserAccessInfo),
    QUIB_LOOKUP(ZQHIPMSetUserAccessInfo),
    QUIB_LOOKUP(ZQHIPMGetSerialConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMSetSerialConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMGetLANConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMSetLANConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMGetPEFCapabilities),
    QUIB_LOOKUP(ZQHIPMGetPEFConfiguration),
    QUIB_LOOKUP(ZQHIPMSetPEFConfiguration),
    QUIB_LOOKUP(ZQHIPMGetSOLConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMSetSOLConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMGetOEMSOLConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMSetOEMSOLConfigurationParameter),
    QUIB_LOOKUP(ZQHIPMResetToDefaultConfig),
    QUIB_LOOKUP(ZQHIPMIFreeGeneric),
    QUIB_LOOKUP(ZQHIPMClearSEL),
    QUIB_LOOKUP(ZQHIPMSetSELTime),
    QUIB_LOOKUP(ZQHIPMGetNumSELEntries),
    QUIB_LOOKUP(ZQHIPMCommand),
    QUIB_LOOKUP(ZQHIPMCommandRetry),
};
#undef QUIB_LOOKUP
// Ties the list to the count declared with the table: if the rows and that count stop agreeing,
// the build fails instead of leaving a function silently unbound.
static_assert(std::size(kQuibLookups) == kQuibFunctionCount);

// RawIpmiRequest fields the layer fills.
constexpr uint32_t kRequestTypeStandard = 11;
constexpr uint8_t kResponderBmc = 0x20;
// The header ends where the netFn/LUN byte begins. The request and response lengths count from
// that byte on, not from the start of the buffer.
constexpr size_t kRawHeader = ZQHIPM_RAW_NETFN_LUN;

}  // namespace

// Starts at 0 and is raised by KcsPtSetDebug; nothing in this file lowers it again. It has
// external linkage, so it is one flag for the whole process and not one per table.
uint8_t debug_flag = 0;

// Binds all functions or fails: the first missing symbol closes the library again and ends the
// loop. The table is overwritten without looking at its old content, so one that is already loaded
// must go through unloadQuib first, or its handle is lost. On any failure after the null check the
// handle is null, which makes a later unloadQuib do nothing.
QelIpmiStatus loadQuib(QuibFunctionTable* table) {
  if (table == nullptr) return QELIPMI_INVALID_PARAM;
  *table = QuibFunctionTable{};
  // RTLD_NOW resolves the library's own undefined functions at once, so an unmet dependency shows
  // up here as a load failure and not in the middle of a later request.
  table->handle = dlopen(kQuibLibrary, RTLD_NOW);
  if (table->handle == nullptr) return QELIPMI_LIBRARY_FAILED;
  for (const QuibLookup& lookup : kQuibLookups) {
    // Discards any older error text. The check after dlsym relies on dlerror alone, so a leftover
    // message would make a good symbol look missing.
    dlerror();
    void* symbol = dlsym(table->handle, lookup.name);
    // The error text decides, not the pointer, because dlsym may return null for a symbol that
    // does exist.
    if (dlerror() != nullptr) {
      QEL_TRACE_ERROR("loadQuib: Failed to load symbol: %s\n", lookup.name);
      dlclose(table->handle);
      // Keeps a later unloadQuib from closing the same handle a second time.
      table->handle = nullptr;
      return kQuibFunctionMissing;
    }
    lookup.store(*table, symbol);
  }
  return QELIPMI_SUCCESS;
}

// May be called on a table that was never started or is already unloaded; the null handle ends it
// at once. Functions taken from the table must not be called afterwards, since their code may no
// longer be mapped.
void unloadQuib(QuibFunctionTable* table) {
  if (table == nullptr || table->handle == nullptr) return;
  if (dlclose(table->handle) != 0) {
    QEL_TRACE_ERROR("unloadQuib: failed to unload: %s\n\n", kQuibLibrary);
  }
  // Cleared even when dlclose reported an error, so the unload is tried once and not repeated.
  table->handle = nullptr;
}

// Counts non-null members rather than successful look-ups: a symbol that resolved to null passes
// loadQuib but is not counted here. A null table counts as 0.
size_t QuibBoundCount(const QuibFunctionTable* table) {
  if (table == nullptr) return 0;
  size_t count = 0;
  for (const QuibLookup& lookup : kQuibLookups) count += lookup.bound(*table) ? 1 : 0;
  return count;
}

// Builds one request buffer, sends it through ZQHIPMCommand, copies the reply out, notes the
// controller's answer and only then judges the result. A bad argument returns before anything is
// sent, leaving both the caller's vector and the noted answer untouched. The response length
// counts from the netFn/LUN byte, so it has to include the bytes ahead of the completion code.
QelIpmiStatus QuibSendRaw(const QuibFunctionTable* quib, uint8_t netFn, uint8_t command,
                          std::span<const uint8_t> data, uint32_t responseLength, std::vector<uint8_t>* answer,
                          QuibRawCheck check) {
  if (quib == nullptr || quib->ZQHIPMCommand == nullptr || answer == nullptr) return QELIPMI_INVALID_PARAM;
  // The 2 stands for the netFn/LUN and command bytes ahead of the data: three data bytes make a
  // request length of 5.
  const size_t requestBytes = 2 + data.size();
  // Both buffers get the size of the longer direction. With 5 request bytes and a response length
  // of 20, each holds the header plus 20.
  const size_t size = kRawHeader + std::max<size_t>(requestBytes, responseLength);
  // The zero fill gives defined values to request fields not set below, and to reply fields that
  // the library leaves alone when a call fails.
  std::vector<uint8_t> request(size, 0), reply(size, 0);
  qel::PutLe32(&request[ZQHIPM_RAW_REQUEST_TYPE], kRequestTypeStandard);
  request[ZQHIPM_RAW_RESPONDER] = kResponderBmc;
  qel::PutLe32(&request[ZQHIPM_RAW_REQUEST_LENGTH], uint32_t(requestBytes));
  qel::PutLe32(&request[ZQHIPM_RAW_RESPONSE_LENGTH], responseLength);
  // The network function occupies the upper six bits and the logical unit the lower two, which
  // stay 0 here. 0x0C becomes 0x30.
  request[ZQHIPM_RAW_NETFN_LUN] = uint8_t(netFn << 2);
  request[ZQHIPM_RAW_COMMAND] = command;
  std::copy(data.begin(), data.end(), request.begin() + ZQHIPM_RAW_DATA);

  const uint16_t result = quib->ZQHIPMCommand(request.data(), reply.data());
  const uint32_t ioctl = qel::GetLe32(&reply[ZQHIPM_RAW_IOCTL_STATUS]);
  const uint32_t bqv = qel::GetLe32(&reply[ZQHIPM_RAW_BQV_STATUS]);
  // In a reply the completion code takes the place where the request had its first data byte.
  const uint8_t cc = reply[ZQHIPM_RAW_DATA];
  // Done before any check, so the vector has exactly responseLength bytes even after a failure.
  // Its content starts with the netFn/LUN byte, and it means something only once the returned
  // status has been looked at.
  answer->assign(reply.begin() + kRawHeader, reply.begin() + kRawHeader + responseLength);
  // The return value and both status words must agree that the exchange took place. A zeroed reply
  // alone would look like completion code 0, so the return value of 1 is needed as well.
  const bool carried = result == 1 && bqv == 0 && ioctl == 0;
  // A request that was not carried is noted as 0, because its completion code byte says nothing
  // about the controller. This clears the unimplemented mark of an earlier request but leaves a
  // privilege refusal in place. A carried 0xC1 is noted as 0x10C1.
  QelIpmiNoteAnswer(carried && cc != 0 ? QELIPMI_COMPLETION_CODE_BASE + cc : 0, QuibRequestKind(netFn, command));
  // With kStatusOnly a carried request succeeds whatever its completion code is, and the caller
  // has to read the code from the answer. Otherwise the code must be 0 too.
  if (carried && (check == QuibRawCheck::kStatusOnly || cc == 0)) return QELIPMI_SUCCESS;
  QEL_TRACE_DEBUG("ZQHIPCommand failed: ret = %x Bqv Status = %x IOCTL Status = %x IPMI Completion Code = %x\n\n",
                  unsigned(result), bqv, ioctl, unsigned(cc));
  // The same status covers a failed transport and a refusal by the controller. The code itself is
  // only in the answer bytes and the trace.
  return QELIPMI_COMMAND_FAILED;
}

// Takes over the new buffer after giving the old one back. The release has to come first and go
// through the stored table, since that is the library that handed the old buffer out. The new
// pointer must not be the one already held, or it would be kept after being freed. Passing null
// just releases.
void QuibAnswer::Reset(const QuibFunctionTable* quib, uint8_t* data) {
  if (data_ != nullptr && quib_ != nullptr && quib_->ZQHIPMIFreeGeneric != nullptr) quib_->ZQHIPMIFreeGeneric(data_);
  quib_ = quib;
  data_ = data;
}

// Decides how QelIpmiNoteAnswer reads the codes 0x80 and 0xCC for raw requests. One row covers a
// pair of commands, because in each listed family the set command number is the get number minus
// one.
QelRequestKind QuibRequestKind(uint8_t netFn, uint8_t command) {
  struct Pair {
    uint8_t netFn, get;
  };
  // Each get command; its set command is the one before it.
  static constexpr Pair kParameterCommands[] = {
      {0x00, 0x09},  // system boot options
      {0x04, 0x13},  // PEF configuration
      {0x06, 0x59},  // system information
      {0x0C, 0x02},  // LAN configuration
      {0x0C, 0x11},  // serial/modem configuration
      {0x0C, 0x22},  // SOL configuration
  };
  // The network function has to match as well, since command numbers repeat between functions.
  // 0x0C with 0x01 or 0x02 is a LAN parameter request, whereas 0x06 with 0x02 is an ordinary
  // command. The smallest get number is 0x02, so the subtraction can't go below zero.
  for (const Pair& p : kParameterCommands)
    if (netFn == p.netFn && (command == p.get || command == p.get - 1)) return QelRequestKind::kParameter;
  // The cautious default: for a request not listed, 0xCC counts as a bad value and not as a
  // missing feature.
  return QelRequestKind::kCommand;
}

// Gives the same decision for typed calls, which are known by function name instead of numbers.
// Names are compared whole, so ZQHIPMGetOEMSOLConfigurationParameter does not match the similar
// SOL entry and counts as a command.
QelRequestKind QuibRequestKind(const char* function) {
  static constexpr const char* kParameterRequests[] = {
      "ZQHIPMGetLANConfigurationParameter",    "ZQHIPMSetLANConfigurationParameter",
      "ZQHIPMGetSerialConfigurationParameter", "ZQHIPMSetSerialConfigurationParameter",
      "ZQHIPMGetSOLConfigurationParameter",    "ZQHIPMSetSOLConfigurationParameter",
      "ZQHIPMGetPEFConfiguration",             "ZQHIPMSetPEFConfiguration",
      "ZQHIPMGetSystemInfoParameter",          "ZQHIPMSetSystemInfoParameter",
  };
  // The null test stands before strcmp, which must not be given a null pointer; a null name ends
  // up as kCommand.
  for (const char* name : kParameterRequests)
    if (function != nullptr && std::strcmp(function, name) == 0) return QelRequestKind::kParameter;
  return QelRequestKind::kCommand;
}

void QuibTraceCall(const char* function) { QEL_TRACE_DEBUG("\n%s:\n\n", function); }

// The number is the count of tries still left, not of those already made.
void QuibTraceTimeout(int remaining) { QEL_TRACE_DEBUG("IPMI Timeout occured. Retry count: %d\n\n", remaining); }

void QuibTraceAnswer(const uint8_t* answer, size_t length) {
  TraceHexDump(kTraceDebug, "Returned data:\n", answer, uint32_t(length));
}

// The number is printed as it arrives, base included, while the text is looked up by the low byte
// alone: 0x10C1 prints as 0x10C1 with the text of 0xC1.
void QuibTraceFailure(const char* function, uint32_t status) {
  QEL_TRACE_ERROR("\n%s IPMI Completion Code: 0x%02X -- %s\n\n", function, status,
                  getIpmiCompletionCodeText(status & 0xFF));
}

// Takes no table, matching QelIpmiSetDebugFn, because the flag it raises is process-wide. Calling
// it again changes nothing, and it can't fail.
uint32_t KcsPtSetDebug() {
  debug_flag = 1;
  return QELIPMI_SUCCESS;
}

// The kind only picks the heading: 1 for a request, 2 for a response, and any other value dumps
// the bytes without one. debug_flag is not consulted here, so a caller that wants the dump to
// depend on it has to test it first.
void KcsPtDumpData(const uint8_t* bytes, uint32_t count, uint32_t kind) {
  if (kind == 1) QEL_TRACE_DEBUG("Request data = \n");
  if (kind == 2) QEL_TRACE_DEBUG("Response data = \n");
  // The null test sits in the loop condition, so a null buffer prints the heading and closing
  // blank lines but no bytes, whatever the count says. Each byte is a trace call of its own.
  for (uint32_t i = 0; bytes != nullptr && i < count; ++i) QEL_TRACE_DEBUG(" %02x\n", bytes[i]);
  QEL_TRACE_DEBUG("\n\n");
}
