// The look at a LAN controller outside a session: how a host text splits
// into host and port, and the cipher suite ids in the answer records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_probe.h"

namespace {

TEST(ProbeHost, SplitsHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"bmc.example", true, "bmc.example", "623"}, {"127.0.0.1:6230", true, "127.0.0.1", "6230"},
      {"[::1]", true, "::1", "623"},               {"[fe80::1]:7", true, "fe80::1", "7"},
      {"fe80::1", true, "fe80::1", "623"},         {"[::1", false, "", ""},
      {"[::1]7", false, "", ""},                   {"[]", false, "", ""},
      {"host:", false, "", ""},                    {"", false, "", ""},
      {":623", false, "", ""},                     {"[::1]:", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string host, port;
    EXPECT_EQ(qelsim::SplitHostPort(c.text, &host, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

TEST(ProbeCipherSuites, IdsOfStandardAndOemRecords) {
  struct Case {
    std::vector<uint8_t> records;
    std::vector<uint8_t> ids;
  };
  const Case cases[] = {
      // Standard records: 0xC0, the id, then one byte per algorithm; an id
      // that looks like a record start is still an id.
      {{0xC0, 0x00, 0x00, 0x40, 0x80, 0xC0, 0x03, 0x01, 0x41, 0x81}, {0, 3}},
      {{0xC0, 0xC1, 0x01, 0xC0, 0xC0, 0x02}, {0xC1, 0xC0}},
      // OEM records: 0xC1, the id, a three-byte maker number, algorithms.
      {{0xC1, 0x11, 0xC0, 0xC0, 0xC0, 0x02, 0x42, 0xC0, 0x12, 0x03}, {0x11, 0x12}},
      // A record cut short at the end of the list gives no id.
      {{0xC0, 0x05, 0x01, 0xC0}, {5}},
      {{0xC0, 0x05, 0xC1, 0x06, 0x00, 0x00}, {5}},
      {{0xC0, 0x05, 0xC1, 0x06, 0x00, 0x00, 0x00}, {5, 6}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(qelsim::CipherSuiteIds(c.records), c.ids);
}

}  // namespace
