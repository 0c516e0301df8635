// Entry record of the older command engine: the remote entry asks its probe
// whether -r names an older controller and then hands the run to it.
#include "legacy/kovadixt.h"

#include <cstring>

#include "legacy/engine/spadm.h"
#include "legacy/os/oscommon_trace.h"

namespace {
const kovadixtInterfaceRecord kovadixtInterface = {4, 0, sizeof(kovadixtInterfaceRecord), spadm_probe, spadm_run};
constexpr size_t kProbeHostMax = 21;
}  // namespace

const kovadixtInterfaceRecord* getKovadixtInterface(uint32_t signature) {
  return signature == kKovadixtSignature ? &kovadixtInterface : nullptr;
}

int spadm_probe(int argc, char** argv, uint32_t* result) {
  if (!argv || !result) {
    if (result) *result = 2;
    return 2;
  }
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) {
      *result = 2;
      return 2;
    }
  }
  // The sink is silent here: its masks are 0 until spadm_main sets them.
  const uint32_t verbo = g_verbo;
  const uint32_t log = g_log;
  g_verbo = 0;
  g_log = 0;
  const char* host = nullptr;
  bool failed = false;
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, "r:")) != -1;) {
    if (c != 'r') continue;
    if (std::strlen(spadm::optarg) <= kProbeHostMax) host = spadm::optarg;
    else failed = true;
  }
  g_verbo = verbo;
  g_log = log;
  spadm_getopt_reset();
  if (failed || !host) {
    *result = 2;
    return 2;
  }
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) {
    *result = 2;
    return 0;
  }
  uint32_t type = 0;
  if (lib->libqelGetQelType(host, &type) != kLibqelSuccess) *result = 2;
  else *result = type == 4 ? 1 : 0;
  return 0;
}

int spadm_run(int argc, char** argv) { return spadm_main(argc, argv); }
