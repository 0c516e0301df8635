/*
 * Turns the argument list into a map from option token to values, and splits an address into host
 * and port. parse() fills the map and has to come before the lookups, which only read it and
 * differ in how they report a missing value. The two address functions are static and need no
 * parse.
 */
#include "app/command_line.h"

#include <cctype>

#include "foundation/error.h"

namespace sorpen {

bool ZlmrCommandLine::isOptionToken(const char* argument) {
  return argument != nullptr && argument[0] == '-' && argument[1] != '\0' &&
         !std::isdigit(static_cast<unsigned char>(argument[1]));
}

// Words before the first option are dropped and later ones join the option before them, so "x -f a
// b" gives -f the values a and b and returns 1.
int32_t ZlmrCommandLine::parse(int argc, const char* const* argv) {
  options_.clear();
  std::string current;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (isOptionToken(argument)) {
      current = argument;
      ZlmrCmdParam values;
      if (i + 1 < argc && !isOptionToken(argv[i + 1])) {
        // An empty word right after the option is consumed but not stored, so the option is
        // present with no value.
        if (argv[i + 1][0] != '\0') values.push_back(argv[i + 1]);
        ++i;
      }
      options_.emplace(current, std::move(values));  // a repeat changes nothing
    } else if (!current.empty()) {
      auto it = options_.find(current);
      if (it != options_.end()) it->second.push_back(argument);
    }
  }
  return int32_t(options_.size());
}

int32_t ZlmrCommandLine::getValueCount(const std::string& name) const {
  auto it = options_.find(name);
  return it == options_.end() ? -1 : int32_t(it->second.size());
}

const std::string& ZlmrCommandLine::getValue(const std::string& name, size_t index) const {
  auto it = options_.find(name);
  if (it == options_.end() || index >= it->second.size()) throw TextError("Missing value for option " + name);
  return it->second[index];
}

std::string ZlmrCommandLine::getValue(const std::string& name, size_t index, const std::string& fallback) const {
  auto it = options_.find(name);
  if (it == options_.end() || index >= it->second.size()) return fallback;
  return it->second[index];
}

namespace {

// The decimal number at the start of text; 0 when it starts otherwise.
int32_t LeadingNumber(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    // Checked at each digit, so the 64-bit value cannot overflow; "99999999999" gives 2147483647.
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return int32_t(value);
}

}  // namespace

std::string ZlmrCommandLine::getHost(const std::string& address) {
  if (!address.empty() && address[0] == '[') {
    size_t close = address.find(']');
    return close == std::string::npos ? address : address.substr(1, close - 1);
  }
  // The first colon ends the host, so an IPv6 address needs brackets: "fe80::1" would give "fe80",
  // but "[fe80::1]:444" gives "fe80::1".
  return address.substr(0, address.find(':'));
}

int32_t ZlmrCommandLine::getPort(const std::string& address) {
  size_t colon;
  if (!address.empty() && address[0] == '[') {
    size_t close = address.find(']');
    if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':') return 443;
    colon = close + 1;
  } else {
    colon = address.find(':');
    if (colon == std::string::npos) return 443;
  }
  return LeadingNumber(address.substr(colon + 1));
}

}  // namespace sorpen
