// Failures inside sorpen travel as raised error texts; catch sites print
// "Error: %s" with what().
#pragma once

#include <stdexcept>
#include <string>

namespace sorpen {

class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sorpen
