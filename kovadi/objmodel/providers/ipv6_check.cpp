// IPv6 address expansion and the usable-address test.
#include "objmodel/providers/ipv6_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kGroups = 8;
// Eight groups of four digits and seven colons: 8 * 4 + 7 = 39, without the terminator.
constexpr size_t kExpandedLength = 39;
constexpr size_t kMaxText = 40;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that IsHex accepts; MeIPv6ExpandAddress checks the whole text before any
// group is read.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return unsigned(c - 'A' + 10);
}

// Groups of [begin, end) split at ':'; false when a piece is empty (a
// leading, trailing or doubled ':' other than the one "::" the caller cut
// out), there are more than `room` pieces or a piece is above 0xffff.
bool ReadGroups(const char* begin, const char* end, uint32_t* groups, size_t room, size_t* count) {
  *count = 0;
  // An empty range succeeds with a count of 0, which is how the missing head of "::1" is read.
  const char* p = begin;
  while (p < end) {
    if (*count == room || *p == ':') return false;
    uint32_t value = 0;
    for (; p < end && *p != ':'; ++p) {
      value = value * 16 + HexValue(*p);
      // Testing after each digit keeps the value small however long the piece is, and lets leading
      // zeros through: "00001" reads as 1.
      if (value > 0xFFFF) return false;
    }
    groups[(*count)++] = value;
    // Steps over the separator; if nothing follows it, the text ended in ':' and is refused.
    if (p < end && ++p == end) return false;
  }
  return true;
}

}  // namespace

int MeIPv6ExpandAddress(const char* text, char* out, size_t length) {
  if (text == nullptr || out == nullptr || length <= kExpandedLength) return 0;
  for (const char* p = text; *p != '\0'; ++p)
    if (!IsHex(*p) && *p != ':') return 0;
  const char* end = text + std::strlen(text);
  uint32_t groups[kGroups] = {};
  size_t head = 0;
  const char* gap = std::strstr(text, "::");
  if (gap == nullptr) {
    if (text[0] == ':') return 0;
    if (!ReadGroups(text, end, groups, kGroups, &head) || head != kGroups) return 0;
  } else {
    const char* tail = gap + 2;
    if (*tail == '\0' || *tail == ':' || std::strstr(tail, "::") != nullptr) return 0;
    uint32_t back[kGroups] = {};
    size_t count = 0;
    if (!ReadGroups(text, gap, groups, kGroups, &head) || !ReadGroups(tail, end, back, kGroups, &count)) return 0;
    // The "::" must stand for at least one zero group, so head and tail together may fill seven at
    // most.
    if (head + count > kGroups - 1) return 0;
    // Right-aligns the tail; the groups between stay zero. For "2001:db8::1" the head fills groups
    // 0 and 1, and the single tail group goes to 8 - 1 + 0 = 7.
    for (size_t i = 0; i < count; ++i) groups[kGroups - count + i] = back[i];
  }
  std::snprintf(out, length, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", unsigned(groups[0]), unsigned(groups[1]),
                unsigned(groups[2]), unsigned(groups[3]), unsigned(groups[4]), unsigned(groups[5]),
                unsigned(groups[6]), unsigned(groups[7]));
  return 1;
}

int MeIPv6IsUsableAddress(const char* text) {
  if (text == nullptr || text[0] == '\0' || std::strlen(text) > kMaxText || std::strcmp(text, "::") == 0) return 0;
  char expanded[kExpandedLength + 1] = {};
  if (MeIPv6ExpandAddress(text, expanded, sizeof expanded) == 0) return 0;
  unsigned g[kGroups] = {};
  // Reading back the expanded form lets the tests below work on numbers, so each spelling of an
  // address gets the same answer.
  if (std::sscanf(expanded, "%4x:%4x:%4x:%4x:%4x:%4x:%4x:%4x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6],
                  &g[7]) != int(kGroups))
    return 0;
  bool loopback = g[7] == 1;
  for (size_t i = 0; i < kGroups - 1; ++i) loopback = loopback && g[i] == 0;
  if (loopback) return 0;
  // Each mask tests just the bits set in it: fe90 & fe80 is fe80 and is refused, while fc00 & fe80
  // is fc00 and passes.
  if ((g[0] & 0xff00) == 0xff00 || (g[0] & 0xfe80) == 0xfe80 || (g[0] & 0xfec0) == 0xfec0) return 0;
  return 1;
}
