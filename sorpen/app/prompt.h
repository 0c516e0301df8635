// Lines typed by the user: plain answers, and passwords read with echo off.
#pragma once

#include <cstddef>
#include <string>

namespace sorpen {

// One line of at most max characters (the rest of a longer line is
// dropped), without its line end; false at the end of the input.
bool ReadLine(std::string& line, size_t max);
// As ReadLine, with echo off for the whole line when input is a terminal.
bool ReadHiddenLine(std::string& line, size_t max);

}  // namespace sorpen
