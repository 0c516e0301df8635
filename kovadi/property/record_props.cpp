// Shared value readings of the record-backed property functions.
#include "property/record_props.h"

#include "property/util.h"

namespace recprop {

SyscoreStatus ParseBoolean(const char* value, uint8_t* flag) {
  if (value == nullptr || !UtilIsBooleanString(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  *flag = value[0] == '1' ? 1 : 0;
  return SYSCORE_SUCCESS;
}

}  // namespace recprop
