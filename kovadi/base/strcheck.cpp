// Text checks of domain names and e-mail addresses (plain ASCII classes).
#include <cstring>

#include "base/strutil.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(unsigned char c) { return IsDigit(c) || IsLetter(c); }
bool IsMailChar(unsigned char c) { return IsAlnum(c) || c == '.' || c == '_' || c == '-'; }

// A part of an address: not empty, letters or digits at both ends, only
// letters, digits, '.', '_' and '-' between.
bool MailPart(const char* begin, const char* end) {
  if (begin >= end) return false;
  if (!IsAlnum(static_cast<unsigned char>(*begin)) || !IsAlnum(static_cast<unsigned char>(end[-1]))) return false;
  for (const char* p = begin; p < end; ++p)
    if (!IsMailChar(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

int StrIsDomainName(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (!IsAlnum(static_cast<unsigned char>(text[0]))) return 0;
  bool letter = false, stop = false;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Only the range from the blank to '@' is restricted.
    if (c >= 32 && c <= 64 && !IsDigit(c) && c != '.' && c != '-') return 0;
    if (c == '.' && p[1] == '.') return 0;
    letter = letter || IsLetter(c);
    stop = stop || c == '.';
  }
  return letter && stop ? 1 : 0;
}

int StrIsEmailAddress(const char* text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(text);
  if (n == 0 || n > 128) return 0;
  const char* local = text;
  while (*local == '@') ++local;
  const char* at = std::strchr(local, '@');
  if (at == nullptr) return 0;
  const char* domain = at + 1;
  return MailPart(local, at) && MailPart(domain, text + n) ? 1 : 0;
}
