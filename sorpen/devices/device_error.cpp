/*
 * Throws the given text as a TextError; control never returns.
 */
#include "devices/device_error.h"

#include "foundation/error.h"

namespace sorpen {

void raiseError(const std::string& text) { throw TextError(text); }

}  // namespace sorpen
