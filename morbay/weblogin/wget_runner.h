// Runs wget with an argument vector and a fixed environment, no shell.
#pragma once

#include <string>
#include <vector>

namespace morbay {

// The options every request carries.
std::vector<std::string> WgetCommonOptions();

// Runs wget with the given arguments (program name not included); returns
// its exit status, or -1 when it could not be started.
int RunWget(const std::vector<std::string>& arguments);

}  // namespace morbay
