// The older command engine is not built yet: its probe finds no older
// controller, so every -r run takes the newer path.
#include "legacy/kovadixt.h"

#include "frontend/output.h"

namespace {
const kovadixtInterfaceRecord kovadixtInterface = {4, 0, sizeof(kovadixtInterfaceRecord), spadm_probe, spadm_run};
}

const kovadixtInterfaceRecord* getKovadixtInterface(uint32_t signature) {
  return signature == kKovadixtSignature ? &kovadixtInterface : nullptr;
}

int spadm_probe(int, char**, uint32_t* result) {
  if (result) *result = 2;  // no older controller answered
  return 0;
}

int spadm_run(int, char**) {
  KovadiPrintError("Older controller generations are not supported yet.");
  return 11;
}
