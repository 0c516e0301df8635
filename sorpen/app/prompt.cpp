#include "app/prompt.h"

#include <unistd.h>

#include <cstdio>

namespace sorpen {

qel::PromptRead ReadLine(std::string& line, size_t max) {
  // The prompt shows once a signal can end its read.
  qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kShown);
  std::fflush(stdout);
  return prompt.ReadLine(&line, max);
}

qel::PromptRead ReadHiddenLine(std::string& line, size_t max) {
  qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kHidden);
  std::fflush(stdout);
  return prompt.ReadLine(&line, max);
}

}  // namespace sorpen
