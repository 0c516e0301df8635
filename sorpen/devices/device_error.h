// How the media layer raises its failures: an error text, caught by the
// session and the application, which print it.
#pragma once

#include <string>

namespace sorpen {

[[noreturn]] void raiseError(const std::string& text);

}  // namespace sorpen
