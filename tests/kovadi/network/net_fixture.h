// A controller-access table started against the stand-in with the property
// layer bound to it, and readers of the simulated controller's request log.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "access_fixture.h"
#include "property/syscore.h"

class NetTest : public BoundAccessTest {
 protected:
  std::string Log() {
    std::string log;
    qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
    return log;
  }
  // The request field ("req=NN/CC data") of each line of a function.
  std::vector<std::string> Requests(const std::string& function) {
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(function + "\t", 0) != 0) continue;
      const size_t at = line.find("req=");
      out.push_back(at == std::string::npos ? "" : line.substr(at + 4, line.find('\t', at) - at - 4));
    }
    return out;
  }
  size_t ExtWrites() { return Calls("ZQHIPMSetQELExtendedConfigParameter"); }
  // Every request of the run (a refused value must send none).
  size_t AllRequests() {
    std::istringstream in(Log());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
    return n;
  }
  std::vector<uint8_t> Stored(const std::string& key) {
    std::vector<uint8_t> v;
    qelsim::StoreGet(key, &v);
    return v;
  }
  void Put(const std::string& key, std::vector<uint8_t> bytes) { qelsim::StorePut(key, bytes); }
  std::string Get(int (*getter)(char*, uint16_t), uint16_t length, int* status) {
    std::vector<char> buffer(size_t(length) + 1, '#');
    *status = getter(buffer.data(), length);
    buffer[length] = '\0';
    if (*status == 0) return std::string(buffer.data());
    // A failed getter leaves the buffer as it was.
    const std::string left(buffer.data(), length);
    return left == std::string(length, '#') ? std::string() : "touched: " + left;
  }
};
