// ZlmrCommandLine: the options of the command line, by name (the token as
// typed, dash included), each with the list of its values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorpen {

using ZlmrCmdParam = std::vector<std::string>;

class ZlmrCommandLine {
 public:
  virtual ~ZlmrCommandLine() = default;

  // An option token is longer than one character, starts with '-' and its
  // second character is no decimal digit ("-5" and "-" are values).
  static bool isOptionToken(const char* argument);

  // Reads argv[1..]; the first occurrence of a repeated option wins. The
  // result is the number of distinct options.
  int32_t parse(int argc, const char* const* argv);
  bool hasOption(const std::string& name) const { return options_.count(name) != 0; }
  // -1 when the option is absent.
  int32_t getValueCount(const std::string& name) const;
  // Raises an error text when the option or the value is absent.
  const std::string& getValue(const std::string& name, size_t index) const;
  std::string getValue(const std::string& name, size_t index, const std::string& fallback) const;

  // Host and port of "host[:port]" or "[v6-address][:port]"; the port is
  // 443 when none is given and 0 when it does not start with digits.
  static std::string getHost(const std::string& address);
  static int32_t getPort(const std::string& address);

 private:
  std::map<std::string, ZlmrCmdParam> options_;
};

}  // namespace sorpen
