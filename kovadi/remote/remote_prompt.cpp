/*
 * Reads the user name and the password through qel::Prompt, one byte at a time. Each function
 * collects into a local buffer two bytes larger than its limit, so that one excess character can
 * be stored and noticed, and copies to the caller only when the entry fits both the limit and the
 * caller's capacity. Any read that brings no answer ends in NoAnswer, which returns 1.
 */
#include "remote/remote_prompt.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "common/prompt.h"
#include "remote/remote_services.h"

namespace {

constexpr size_t kMaxUser = 254;
constexpr size_t kMaxPassword = 254;

// A read with no answer: the line ends here, nothing is kept.
int NoAnswer(char* typed, size_t size) {
  std::memset(typed, 0, size);
  KovadiPrint("%s", "");
  return 1;
}

}  // namespace

int RemotePromptUser(char* user, size_t capacity) {
  // The prompt shows once a signal can end its read.
  qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kShown);
  KovadiPrintPartial("UserName: ");
  char word[kMaxUser + 2] = {};
  size_t count = 0;
  for (;;) {
    char c;
    if (prompt.ReadByte(&c) != qel::PromptRead::kAnswer) {
      prompt.End();
      return NoAnswer(word, sizeof word);
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Blanks before the first character are skipped; the first one after it ends the name.
      if (count) break;
      continue;
    }
    word[count++] = c;
    if (count > kMaxUser) break;
  }
  prompt.End();
  if (count > kMaxUser || count >= capacity) {
    KovadiPrintError("Specified username is too long");
    return 1;
  }
  // The buffer starts zeroed, so count + 1 bytes include the terminating NUL.
  std::memcpy(user, word, count + 1);
  return 0;
}

int RemotePromptPassword(char* password, size_t capacity) {
  char typed[kMaxPassword + 2] = {};
  size_t count = 0;
  bool tooLong = false;
  {
    // Silent before the prompt shows, so a password typed at once is never
    // echoed.
    qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kHiddenKeys);
    KovadiPrintPartial("Password: ");
    for (;;) {
      char c;
      if (prompt.ReadByte(&c) != qel::PromptRead::kAnswer) {
        prompt.End();
        return NoAnswer(typed, sizeof typed);
      }
      if (c == '\0' || c == '\r' || c == '\n') break;
      if (c == 8 || c == 127) {
        if (count) --count;
        continue;
      }
      // A 255th character is stored and can still be erased; a 256th sets tooLong, which no
      // backspace clears.
      if (count <= kMaxPassword)
        typed[count++] = c;
      else
        tooLong = true;
    }
  }
  KovadiPrint("%s", "");
  if (tooLong || count > kMaxPassword || count >= capacity) {
    std::memset(typed, 0, sizeof typed);
    KovadiPrintError("Specified password is too long");
    return 1;
  }
  std::memcpy(password, typed, count);
  password[count] = '\0';
  std::memset(typed, 0, sizeof typed);
  return 0;
}
