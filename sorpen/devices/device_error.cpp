#include "devices/device_error.h"

namespace sorpen {

void raiseError(const std::string& text) { throw text; }

}  // namespace sorpen
