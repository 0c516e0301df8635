// The controller-core tests: a started table against the stand-in, the
// request log and the journal as lists of lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "access_fixture.h"

class CoreTest : public BoundAccessTest {
 protected:
  static std::vector<std::string> Lines(const std::string& file) {
    std::string text;
    qelsim::ReadTextFile(qelsim::StatePath(file.c_str()), &text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Journal() { return Lines("journal"); }
  // The "req=" fields of the request log whose request starts with `prefix`.
  std::vector<std::string> Requests(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : Lines("requests.log")) {
      const size_t at = line.find("\treq=");
      if (at == std::string::npos) continue;
      const size_t end = line.find('\t', at + 1);
      const std::string req = line.substr(at + 5, end - at - 5);
      if (req.rfind(prefix, 0) == 0) out.push_back(req);
    }
    return out;
  }
  void Put(const std::string& key, std::vector<uint8_t> bytes) { qelsim::StorePut(key, bytes); }
  static std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }
};
