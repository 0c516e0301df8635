/*
 * Reads one hidden key after showing a prompt, answering 'q' when none arrives.
 */
#include "frontend/terminal.h"

#include <unistd.h>

#include "common/prompt.h"

char KovadiReadKey(void (*prompt)()) {
  qel::Prompt keys(STDIN_FILENO, qel::PromptMode::kHiddenKeys);
  prompt();
  char key = 'q';
  if (keys.ReadByte(&key) != qel::PromptRead::kAnswer) key = 'q';
  return key;
}
