/*
 * Reads and replaces text files in the instrumentation folder, and converts the object tree
 * between its lines, structs and byte records. The file calls check the folder before touching it.
 * The tree is not cached: a load parses the file afresh, and a change lasts only once the caller
 * saves the whole state.
 */
#include "datamgr_state.h"

#include <cstdlib>
#include <sstream>

#include "common/byteorder.h"
#include "platform/state/state_folder.h"

namespace zqinst {

std::string InstRoot() { return standin::SettingOf(standin::kZqinstFolder); }

bool InstUsable(bool again) { return standin::FolderUsable(standin::kZqinstFolder, again); }

bool ReadInstFile(const char* name, std::string* text) {
  return InstUsable() && standin::ReadStateText(InstRoot() + "/" + name, text);
}

// A write has the folder checked anew, while a read may rely on an earlier check.
bool ReplaceInstFile(const char* name, const std::string& text) {
  return InstUsable(true) && standin::ReplaceStateText(InstRoot() + "/" + name, text);
}

namespace {
constexpr const char* kStateFile = "datamgr.state";
}  // namespace

std::optional<DataManagerState> LoadDataManager() {
  std::string text;
  if (!ReadInstFile(kStateFile, &text)) return std::nullopt;
  std::istringstream in(text);
  DataManagerState s;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ready=", 0) == 0) {
      s.ready = line.substr(6) == "1";
    } else if (line.rfind("clearfail=", 0) == 0) {
      s.clearFail = int32_t(std::strtol(line.c_str() + 10, nullptr, 10));
    } else if (line.rfind("obj ", 0) == 0) {
      std::istringstream fields(line.substr(4));
      Object o;
      // A line without three numbers is skipped. The extra word may be missing and then stays
      // empty; it ends at the first blank.
      if (!(fields >> o.oid >> o.type >> o.parent)) continue;
      fields >> o.extra;
      s.objects.push_back(o);
    }
  }
  return s;
}

bool SaveDataManager(const DataManagerState& s) {
  std::ostringstream out;
  out << "ready=" << (s.ready ? 1 : 0) << "\n" << "clearfail=" << s.clearFail << "\n";
  for (const auto& o : s.objects) out << "obj " << o.oid << " " << o.type << " " << o.parent << " " << o.extra << "\n";
  return ReplaceInstFile(kStateFile, out.str());
}

std::vector<uint8_t> EncodeObject(const Object& o) {
  std::vector<uint8_t> rec;
  if (o.type == kTypeConnector) {
    // The extra byte is the name's terminating zero: the name "A1" gives 32 + 2 + 1 = 35 bytes.
    rec.assign(32 + o.extra.size() + 1, 0);
    qel::PutLe32(&rec[28], 32);
    std::copy(o.extra.begin(), o.extra.end(), rec.begin() + 32);
  } else if (o.type == kTypeDevice) {
    rec.assign(80, 0);
    qel::PutLe32(&rec[76], uint32_t(std::strtoul(o.extra.c_str(), nullptr, 10)));
  } else {
    rec.assign(32, 0);
  }
  // Written last, when the branch above has settled the record's length.
  qel::PutLe32(&rec[0], uint32_t(rec.size()));
  qel::PutLe32(&rec[4], o.oid);
  qel::PutLe32(&rec[8], o.type);
  return rec;
}

}  // namespace zqinst
