// The flasher's command line.
#pragma once

namespace holvap {

// Parses the arguments after the program name into the option flags and
// values. Prints the duplicate message of a repeated option; returns false
// for an invalid command line.
bool ParseCommandLine(int argc, const char* const* argv);

void PrintHelp();
void PrintAdvancedHelp();

}  // namespace holvap
