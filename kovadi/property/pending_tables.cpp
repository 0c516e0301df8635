// Placeholders of the functions pending_tables.h names: each traces "not
// built yet" and fails with the not-supported status (1). When a feature
// lands, it defines its functions (and its table) and drops their lines here.
#include "property/pending_tables.h"

#include "base/trace.h"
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

namespace {
PENDING_GETTER(SELLoggingGetEventFilter)
PENDING_SETTER(SELLoggingSetEventFilter)
PENDING_GETTER(SELLoggingGetCircularLogging)
PENDING_SETTER(SELLoggingSetCircularLogging)

}  // namespace

const PropertyTableEntry oemSELLoggingPropertyTable[3] = {
    {"EventFilter", SELLoggingGetEventFilter, SELLoggingSetEventFilter},
    {"CircularLogging", SELLoggingGetCircularLogging, SELLoggingSetCircularLogging},
    {nullptr, nullptr, nullptr},
};
