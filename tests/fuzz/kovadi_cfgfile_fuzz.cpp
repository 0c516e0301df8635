// The configuration-file readers: the generic one and that of config -f,
// on the input as a file. A tree that is returned keeps its limits.
#include <cstdlib>
#include <cstring>

#include "frontend/cfgfile.h"
#include "fuzz_support.h"

namespace {

// Each input is written to one in-memory file and parsed by both readers in turn. A tree that
// comes back is walked group by group, and a broken limit aborts the process, which the fuzzer
// reports as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

void Walk(const CfgFile* file) {
  for (int g = 0; g < CfgFileGetGroupCount(file); ++g) {
    const CfgGroup* group = CfgFileGetGroup(file, g);
    Check(group != nullptr && std::strlen(CfgGroupGetName(group)) <= kCfgMaxName);
    // Only a non-null result is required, so a repeated name may find an earlier entry.
    Check(CfgFileFindGroup(file, CfgGroupGetName(group)) != nullptr);
    for (int o = 0; o < CfgGroupGetObjectCount(group); ++o) {
      const CfgObject* object = CfgGroupGetObject(group, o);
      Check(object != nullptr && std::strlen(CfgObjectGetName(object)) <= kCfgMaxName);
      Check(std::strlen(CfgObjectGetValue(object)) <= kCfgMaxValue);
      Check(std::strchr(CfgObjectGetValue(object), '\n') == nullptr);
      Check(CfgGroupFindObject(group, CfgObjectGetName(object)) != nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qelfuzz::MemFile file;
  const std::string& path = file.Set(data, size);
  for (auto* reader : {&CfgFileRead, &KovadiConfigReadFile}) {
    CfgFile* tree = nullptr;
    int line = -1;
    const int rc = reader(path.c_str(), &tree, &line);
    // Success without a tree aborts, and so does a failure that still hands one back.
    Check((rc == kCfgReadOk) == (tree != nullptr));
    if (tree) Walk(tree);
    CfgFileFree(tree);
  }
  return 0;
}
