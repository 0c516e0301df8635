// Line input from standard input, polled together with the wake descriptor
// of the redirection threads.
#pragma once

#include <string>

namespace morbay {

enum class InputEvent { kLine, kTimeout, kWake, kEnd };

class Console {
 public:
  // Waits up to timeoutMs (-1: no limit) for a line; wakeFd < 0: none.
  InputEvent ReadLine(std::string* line, int timeoutMs = -1, int wakeFd = -1);
  // Shows the prompt and reads a line with echo off when standard input is a
  // terminal; echo goes off before the prompt shows. kLine only for a whole
  // line: a signal or the end of the input before its end is no answer.
  InputEvent ReadSecretLine(const char* prompt, std::string* line);
  // The first word of the next line that has one; empty at the end of input.
  std::string ReadWord();

 private:
  std::string pending_;
  bool ended_ = false;
};

// The process's one sleep.
void SleepSeconds(unsigned seconds);

}  // namespace morbay
