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

#define PENDING_INDEXED_GETTER(name) \
  int name(uint8_t, char*, uint16_t) { return NotBuilt(#name); }
#define PENDING_INDEXED_SETTER(name) \
  int name(uint8_t, const char*) { return NotBuilt(#name); }

namespace {
PENDING_INDEXED_GETTER(PefGetFilterAction)
PENDING_INDEXED_SETTER(PefSetFilterAction)
PENDING_INDEXED_GETTER(PefGetFilterEnabled)
PENDING_INDEXED_SETTER(PefSetFilterEnabled)
PENDING_INDEXED_GETTER(PefGetFilterName)
// No filter has a key value.
int PefGetFilterKeyValue(uint8_t, char*, uint16_t) { return int(SYSCORE_FAILED); }
PENDING_INDEXED_GETTER(PefGetFilterDisplayable)

PENDING_INDEXED_GETTER(PetGetEventIndex)
PENDING_INDEXED_GETTER(PetGetDestinationAddress)
PENDING_INDEXED_SETTER(PetSetDestinationAddress)
PENDING_INDEXED_GETTER(PetGetEnabled)
PENDING_INDEXED_SETTER(PetSetEnabled)
}  // namespace

const IndexedPropertyTableEntry mePefPropertyTable[6] = {
    {"FilterAction", PefGetFilterAction, PefSetFilterAction},
    {"FilterEnabled", PefGetFilterEnabled, PefSetFilterEnabled},
    {"FilterName", PefGetFilterName, nullptr},
    {"FilterKeyValue", PefGetFilterKeyValue, nullptr},
    {"Displayable", PefGetFilterDisplayable, nullptr},
    {nullptr, nullptr, nullptr},
};

const IndexedPropertyTableEntry mePetPropertyTable[4] = {
    {"EventIndex", PetGetEventIndex, nullptr},
    {"DestinationAddress", PetGetDestinationAddress, PetSetDestinationAddress},
    {"Enabled", PetGetEnabled, PetSetEnabled},
    {nullptr, nullptr, nullptr},
};
