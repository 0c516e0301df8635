// Lines typed by the user: plain answers, and passwords read with echo off.
#pragma once

#include <cstddef>
#include <string>

#include "common/prompt.h"

namespace sorpen {

// One line of at most max characters (the rest of a longer line is
// dropped), without its line end; the prompt printed before shows once a
// signal can end the read. A read ended by a stop signal or by the
// end of the input is no answer.
qel::PromptRead ReadLine(std::string& line, size_t max);
// As ReadLine, with echo off for the whole line when input is a terminal.
qel::PromptRead ReadHiddenLine(std::string& line, size_t max);

}  // namespace sorpen
