// The interactive mode: the settings asked for one by one.
#pragma once

#include "app/console.h"
#include "app/options.h"

namespace morbay {

// Fills settings from the user's answers; returns -1 to go on with the
// login, else the exit code to end with.
int RunInteractive(Console& console, Settings* settings);

// Reads a menu choice: a line of at most one character gives that
// character minus '0'; false at the end of input.
bool ReadChoice(Console& console, int* choice);

}  // namespace morbay
