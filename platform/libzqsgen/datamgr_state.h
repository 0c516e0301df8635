// The data manager stand-in's object tree, kept in <ZQINST_ROOT>/datamgr.state
// (ZQINST_ROOT defaults to /var/lib/zqinst; the folder is held to the rule
// of platform/state/state_folder.h, a missing one holds no state). Lines:
//   ready=0|1                      the data manager can be used
//   clearfail=N                    clearing a failure mode returns N
//   obj <oid> <type> <parent> [x]  an object; x is the name of a memory
//                                  connector (type 197) or the failure mode
//                                  of a memory device (type 225)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqinst {

struct Object {
  uint32_t oid = 0;
  uint32_t type = 0;
  uint32_t parent = 0;
  std::string extra;
};

struct DataManagerState {
  bool ready = false;
  int32_t clearFail = 0;
  std::vector<Object> objects;
};

std::string InstRoot();
// Whether the instrumentation's folder can be used (`again`: checked anew);
// a refusal is named on stderr once.
bool InstUsable(bool again = false);
// A file of that folder read whole, or replaced whole; false on failure
// and in a refused folder.
bool ReadInstFile(const char* name, std::string* text);
bool ReplaceInstFile(const char* name, const std::string& text);
std::optional<DataManagerState> LoadDataManager();
bool SaveDataManager(const DataManagerState& state);

// Object records as the data manager hands them out (little-endian words):
// 0 record size, 4 object number, 8 type; connectors: 28 offset of the name,
// the name at 32; devices: 76 failure mode.
constexpr uint32_t kTypeConnector = 197;
constexpr uint32_t kTypeDevice = 225;
std::vector<uint8_t> EncodeObject(const Object& o);

}  // namespace zqinst
