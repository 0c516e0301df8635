// Property functions whose features are not built yet: each traces and fails
// with the layer's failure status, so no property pretends to have a value.
#include "base/trace.h"
#include "property/consred.h"
#include "property/service_ports.h"
#include "property/syscore_status.h"

namespace {
int NotBuilt(const char* function) {
  QEL_TRACE_ERROR("%s is not built yet\n", function);
  return int(SYSCORE_FAILED);
}
}  // namespace

#define PENDING_GETTER(name) \
  int name(char*, uint16_t) { return NotBuilt(#name); }
#define PENDING_SETTER(name) \
  int name(const char*) { return NotBuilt(#name); }

PENDING_GETTER(VirtMedGetPortNumber)
PENDING_GETTER(VirtMedGetSslPortNumber)

