// The error classes of the application and their exit codes.
#pragma once

#include <string>

namespace morbay {

// Prints the message of an error class and returns the exit code to end
// with, or -1 for a warning after which the run goes on.
int PrintError(int errorClass, const std::string& text);

}  // namespace morbay
