// clearmemfailures: the failure modes of memory devices, through the
// instrumentation's data manager.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "pardic.h"
#include "symtable.h"

namespace {

// Lists occupied memory connectors with their failure mode, or clears chosen failures on them. The
// handler checks its parameters first, then loads two libraries: one answers queries about the
// object tree, the other does the clearing. It walks from the root to memory groups, to
// connectors, to devices, through the DataManager wrapper, which copies results out and frees the
// originals. A connector counts only if it matches the requested names and has a device.
constexpr const char* pGSymListZQSGEN[] = {"SMILIsDataManagerReady", "SMILFreeGeneric", "SMILDOGetByOffsetUTF8Str",
                                           "SMILGetObjByOID", "SMILListChildOIDByType"};
constexpr const char* pGSymListZQSHIP[] = {"HIPSetObjMemDevFailModeClear"};

// Each named failure is one bit, and 31 is all five together: 1 + 2 + 4 + 8 + 16. "invalid" maps
// to 0, which the handler rejects.
constexpr SMEnums32Row kFailureModes[] = {
    {"invalid", 0, 0}, {"default", 31, 0}, {"all", 31, 0}, {"sbwe", 1, 0},
    {"sbfe", 2, 0},    {"mbee", 4, 0},     {"sbel", 8, 0}, {"ddvs", 16, 0},
};
// Ties the table to the literal 8 passed to SMNVPGetEnums32Value.
static_assert(sizeof kFailureModes / sizeof kFailureModes[0] == 8);
constexpr int32_t kAllFailures = 31;

// Object numbers and types of the memory tree, and the record offsets.
constexpr uint32_t kRootOid = 2;
constexpr uint32_t kTypeMemoryGroup = 224;
constexpr uint32_t kTypeConnector = 197;
constexpr uint32_t kTypeDevice = 225;
constexpr size_t kConnectorNameOffset = 28;
constexpr size_t kDeviceFailureModeOffset = 76;
// Starting result of the walk, returned when no connector was listed or cleared.
constexpr int32_t kNoConnector = 256;

constexpr CVCmdParamDesc kParams[] = {
    {"listonly", CVCMD_TYPE_BOOLN, 0, "(opt.) list all occupied memory connectors"},
    {"connectors", CVCMD_TYPE_STRING, 0, "(opt.) memory device connector name (default=all)"},
    {"failures", CVCMD_TYPE_STRING, 0, "(opt.) failure type to clear (default=all)"},
};
constexpr CVCmdDescriptor kDesc = {
    "Clear memory device failure mode",
    "If connectors is not specified, all memory device connectors will be scanned\n"
    "to clear errors (same as specifying \"all\").\n"
    "connectors can be a comma-separated list of connector names, for example\n"
    "connectors=DIMM_A,DIMM_B.\n"
    "failures can be a comma-separated list of the failure names below:\n"
    "  all  = select all failures defined below\n"
    "  sbwe = single bit warning error rate exceeded\n"
    "  sbfe = single bit failure error rate exceeded\n"
    "  mbee = multi bit error encountered\n"
    "  sbel = single bit error logging disabled\n"
    "  ddvs = DIMM disabled via spare memory activation",
    kParams, 3};

using ReadyFn = int32_t (*)();
using FreeFn = void (*)(void*);
using GetStrFn = char* (*)(const void*, uint32_t);
using GetObjFn = void* (*)(const uint32_t*);
using ListFn = uint32_t* (*)(const uint32_t*, uint32_t);
using ClearFn = int32_t (*)(const uint32_t*, uint32_t);

// The data manager's calls, with what they return freed after use.
struct DataManager {
  FreeFn free;
  GetStrFn getStr;
  GetObjFn getObj;
  ListFn list;

  // The returned array starts with its count: {2, 300, 301} yields 300 and 301. A null array gives
  // an empty vector, so the callers' loops simply do nothing.
  std::vector<uint32_t> Children(uint32_t oid, uint32_t type) const {
    uint32_t* l = list(&oid, type);
    std::vector<uint32_t> out;
    if (l) out.assign(l + 1, l + 1 + l[0]);
    if (l) free(l);
    return out;
  }
  std::string ConnectorName(uint32_t oid) const {
    auto* obj = static_cast<uint8_t*>(getObj(&oid));
    if (!obj) return "";
    // The record holds a little-endian 32-bit offset at byte 28, not the name itself; getStr turns
    // that offset into a string.
    char* name = getStr(obj, qel::GetLe32(obj + kConnectorNameOffset));
    std::string s = name ? name : "";
    if (name) free(name);
    // The name and the object are separate allocations, each freed once; s already holds its own
    // copy.
    free(obj);
    return s;
  }
  // On false, *mode is left as it was.
  bool FailureMode(uint32_t oid, uint32_t* mode) const {
    auto* obj = static_cast<uint8_t*>(getObj(&oid));
    if (!obj) return false;
    *mode = qel::GetLe32(obj + kDeviceFailureModeOffset);
    free(obj);
    return true;
  }
};

// list is a run of NUL-terminated names ended by an empty one, compared without regard to case.
// "all" is recognised only as the first item, since strcasecmp stops at the first NUL.
bool Selected(const char* list, const std::string& name, bool listMode) {
  if (listMode || strcasecmp(list, "all") == 0) return true;
  for (const char* item = list; *item; item += std::strlen(item) + 1)
    if (strcasecmp(item, name.c_str()) == 0) return true;
  return false;
}

}  // namespace

int32_t CmdClearMemFailures(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kDesc)) return CVCMD_STATUS_INVALID;
  const char* listonly = CVCmdGetText(count, params, "listonly");
  // Only the word "true", in any case, selects listing; other text leads to clearing.
  bool listMode = listonly && strcasecmp(listonly, "true") == 0;
  const char* connectors = CVCmdGetText(count, params, "connectors");
  // Turns the commas into NULs, giving the form Selected walks. Without a connectors parameter the
  // text is "all".
  SMText names(SMUTF8ConvertXSVToYSV(connectors ? connectors : "all", ",", 0, 0, 0));
  if (!names) return CVCMD_STATUS_NO_MEMORY;
  int32_t mask = kAllFailures;
  // SM_STATUS_NOT_FOUND is taken as the parameter being absent and selects every failure.
  int32_t s = SMNVPGetEnums32Value(count, params, "failures", 1, kFailureModes, 8, &mask);
  // An unknown failure name (or "invalid") would clear nothing and print "ok".
  if (s == SM_STATUS_NOT_FOUND) mask = kAllFailures;
  else if (s != 0 || mask == 0) {
    CVCmdControlAddErrorMssgf(ctx, "invalid parameter: failures");
    return CVCMD_STATUS_INVALID;
  }

  // sgen and ship own the libraries, so both must outlive the function pointers taken from them
  // below.
  auto sgen = SymTableLoad("libzqsgen.so", pGSymListZQSGEN, 5);
  if (!sgen) {
    CVCmdPrintErrorf(ctx, "failed to load libzqsgen.so\n");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  auto ship = SymTableLoad("libzqship.so", pGSymListZQSHIP, 1);
  if (!ship) {
    CVCmdPrintErrorf(ctx, "failed to load libzqship.so\n");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  // Asked before any query, so that an unready manager is reported as such and not as an empty
  // tree.
  if (!SymTableFn<ReadyFn>(sgen.get(), "SMILIsDataManagerReady")()) {
    CVCmdPrintErrorf(ctx, "failed to connect to Data Manager, try later\n");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  DataManager dm{SymTableFn<FreeFn>(sgen.get(), "SMILFreeGeneric"),
                 SymTableFn<GetStrFn>(sgen.get(), "SMILDOGetByOffsetUTF8Str"),
                 SymTableFn<GetObjFn>(sgen.get(), "SMILGetObjByOID"),
                 SymTableFn<ListFn>(sgen.get(), "SMILListChildOIDByType")};
  auto clear = SymTableFn<ClearFn>(ship.get(), "HIPSetObjMemDevFailModeClear");

  if (listMode) CVCmdPrintf(ctx, "List of occupied memory connectors:\n");
  else CVCmdPrintf(ctx, "Clearing failures using mask: %u\n", uint32_t(mask));
  int32_t result = kNoConnector;
  for (uint32_t group : dm.Children(kRootOid, kTypeMemoryGroup)) {
    for (uint32_t connector : dm.Children(group, kTypeConnector)) {
      std::string name = dm.ConnectorName(connector);
      if (!Selected(names.get(), name, listMode)) continue;
      std::vector<uint32_t> devices = dm.Children(connector, kTypeDevice);
      // An empty connector is skipped without a message and does not count as found.
      if (devices.empty()) continue;
      if (listMode) {
        uint32_t mode = 0;
        // A device whose record cannot be read is left out of the list and does not change the
        // result.
        if (!dm.FailureMode(devices[0], &mode)) continue;
        CVCmdPrintf(ctx, "%s failure mode: %u\n", name.c_str(), mode);
        result = 0;
        continue;
      }
      CVCmdPrintf(ctx, "%s: ", name.c_str());
      // The first device's number stands for the connector in this call.
      int32_t cs = clear(&devices[0], uint32_t(mask));
      if (cs != 0) {
        CVCmdPrintErrorf(ctx, "failed status: %d\n", cs);
        // The first failure ends the whole walk; connectors already reported "ok" stay cleared.
        return cs;
      }
      CVCmdPrintf(ctx, "ok\n");
      result = 0;
    }
  }
  if (result == kNoConnector)
    CVCmdPrintErrorf(ctx, listMode ? "none found\n" : "failed to find any memory connector based on the names provided\n");
  // 0 after at least one connector was handled, otherwise 256.
  return result;
}
