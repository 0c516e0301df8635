// Address rules and media path classification of the command line.
#include <gtest/gtest.h>

#include "app/options.h"

namespace morbay {
namespace {

TEST(MorbayOptions, AddressRules) {
  struct Case {
    const char* value;
    const char* error;
    const char* address;
    int port;
  };
  const Case cases[] = {
      {"[fe80::1]:444", "", "fe80::1", 444},
      {"[::1]", "", "::1", 443},
      {"10.0.0.1:8443", "", "10.0.0.1", 8443},
      {"10.0.0.1", "", "10.0.0.1", 443},
      {"fe80::2", "", "fe80::2", 443},
      {"10.0.0.1:", " Invalid IP address and port No", "", 0},
      {"10.0.0.1:99999", " Invalid IP address and port No", "", 0},
      {"10.0.0.1:65535", "", "10.0.0.1", 65535},
      {"10.0.0.1:65536", " Invalid IP address and port No", "", 0},
      {"10.0.0.1:1", "", "10.0.0.1", 1},
      {"10.0.0.1:0", " Invalid IP address and port No", "", 0},
      {"10.0.0.1:00443", "", "10.0.0.1", 443},
      {"10.0.0.1:000443", " Invalid IP address and port No", "", 0},
      {"[::1]:65535", "", "::1", 65535},
      {"[::1]:65536", " Invalid IP address and port No", "", 0},
      {"[10.0.0.1]:1", " Invalid IPv6 address and port No", "", 0},
      {"controller.example", " Invalid IP address", "", 0},
      {"fe80::1]", " Invalid IP address", "", 0},
      {"[fe80::1", " Invalid IP address", "", 0},
  };
  for (const Case& c : cases) {
    Settings s;
    EXPECT_EQ(ParseAddress(c.value, &s), c.error) << c.value;
    if (*c.error) continue;
    EXPECT_EQ(s.m_ipaddr, c.address) << c.value;
    EXPECT_EQ(s.m_sslPortNum, c.port) << c.value;
  }
}

TEST(MorbayOptions, PathClassification) {
  struct Case {
    const char* path;
    bool floppy;
    bool image;
    const char* stored;
  };
  const Case cases[] = {
      {"disk.IMG", true, true, "disk.IMG"},    {"/dev/sdb", true, true, "/dev/sdb"},
      {"a:\\", true, false, "A"},              {"/tmp/floppy", true, false, "/tmp/floppy"},
      {"x.img.bak", true, false, "x.img.bak"}, {"cd.Iso", false, true, "cd.Iso"},
      {"/dev/cdrom", false, false, "/dev/cdrom"}, {"d:\\", false, false, "D"},
  };
  for (const Case& c : cases) {
    Settings s;
    if (c.floppy) {
      ClassifyFloppyPath(c.path, &s);
      EXPECT_EQ(s.IsFloppyImg, c.image) << c.path;
      EXPECT_EQ(s.FdImgIso, c.stored) << c.path;
    } else {
      ClassifyCdPath(c.path, &s);
      EXPECT_EQ(s.IsCDImg, c.image) << c.path;
      EXPECT_EQ(s.CdImgIso, c.stored) << c.path;
    }
  }
}

}  // namespace
}  // namespace morbay
