// Reading the host's PCI listings and walking a configuration space.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "osal/pci_text.h"

namespace nevrim::pci {
namespace {

// A character that is not a hex digit does not end the parse; it keeps its place as a zero digit,
// so "g1" gives 0x01 and "1g" gives 0x10. Reading stops after eight digits, which is why
// "123456789" loses its last one instead of overflowing 32 bits.
TEST(PciText, HexToInt) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {{"1f95", 0x1F95}, {"1F95", 0x1F95}, {"0g", 0},       {"g1", 1},
               {"1g", 0x10},     {"", 0},          {"ffffffff", 0xFFFFFFFF},
               {"123456789", 0x12345678}, {"0a", 10}};
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

// The characters on both sides of a match decide whether it counts. A letter, digit or underscore
// next to the name rejects it, so "vmhba1" is not found in "vmhba10", "xvmhba1" or "vmhba1_b",
// while a space, bracket or end of text accepts it. The name is taken literally, punctuation
// included, and an empty name matches nothing.
TEST(PciText, AdapterNamesMatchAsWholeWords) {
  const struct {
    const char* text;
    const char* name;
    bool found;
  } cases[] = {
      {"0000:0a:00.1 144d:a822 1028:1f51 11 A V nvme_pcie vmhba10", "vmhba1", false},
      {"0000:03:00.0 144d:a822 1028:1f51 11 A V nvme_pcie vmhba1", "vmhba1", true},
      {"0000:03:00.0 Non-Volatile memory controller [vmhba1]", "vmhba1", true},
      {"xvmhba1 and vmhba1_b", "vmhba1", false},
      {"nvme_pcie ;touch p", ";touch p", true},
      {"anything", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindAdapterName(c.text, c.name) != std::string_view::npos, c.found) << c.text;
  EXPECT_EQ(LinesNamingAdapter("a vmhba10\nb vmhba1\nc vmhba1\n", "vmhba1"), "b vmhba1\nc vmhba1\n");
  EXPECT_EQ(FirstLineNamingAdapter("a vmhba10\nb vmhba1\nc vmhba1", "vmhba1"), "b vmhba1\n");
  // The result is limited to 1023 characters. The name starts at offset 3001, well past that
  // limit, so the match has to be made on the full line and not on its shortened copy.
  EXPECT_EQ(LinesNamingAdapter(std::string(3000, 'x') + " vmhba1\n", "vmhba1").size(), 1023u);
}

// Each field is read as hex ("0a" is 10), and a listing that ends early leaves the remaining
// fields at 0. The device field is not reduced to the five bits PCI gives it: "51" comes back as
// 0x51.
TEST(PciText, BusDeviceFunction) {
  const struct {
    const char* text;
    uint8_t bus, device, function;
  } cases[] = {
      {"0000:0a:00.1 144d:a822 1028:1f51  11 A V nvme_pcie vmhba2\n", 10, 0, 1},
      {"0000:03:1f.7 8086:0953", 3, 0x1F, 7},
      {"", 0, 0, 0},
      {"0000:03", 3, 0, 0},
      {"0000:04:05.", 4, 5, 0},
      // A colon with one character after it is not one.
      {"0000:03:5", 3, 0, 0},
      {"0000:03:51", 3, 0x51, 0},
      {"0000:3", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const _NVME_VORN_BDF bdf = BdfFromListing(c.text);
    EXPECT_EQ(bdf.bus, c.bus) << c.text;
    EXPECT_EQ(bdf.device, c.device) << c.text;
    EXPECT_EQ(bdf.function, c.function) << c.text;
  }
}

TEST(PciText, DeviceIds) {
  // Four hex digits and the terminating null.
  char dev[5] = {}, sub[5] = {};
  DeviceIdsFromListing("0000:03:00.0 144d:a822 1028:1f51  11/   /0x30 A V nvme_pcie vmhba2", dev, sub);
  EXPECT_STREQ(dev, "a822");
  EXPECT_STREQ(sub, "1f51");
  // The preset text shows whether a buffer was written: an identifier absent from the listing
  // leaves the caller's bytes as they were.
  char dev2[5] = "keep", sub2[5] = "keep";
  DeviceIdsFromListing("0000:03:00.0 144d:a822", dev2, sub2);
  EXPECT_STREQ(dev2, "a822");
  EXPECT_STREQ(sub2, "keep");
  // A colon followed by fewer than four characters names no identifier.
  char dev3[5] = "keep", sub3[5] = "keep";
  // The colons inside the bus address must not be taken for identifiers here, although four
  // characters do follow them.
  DeviceIdsFromListing("0000:03:00.0 144d:a82", dev3, sub3);
  EXPECT_STREQ(dev3, "keep");
  DeviceIdsFromListing("0000:03:00.0 144d:a822 1028:1f5", dev3, sub3);
  EXPECT_STREQ(dev3, "a822");
  EXPECT_STREQ(sub3, "keep");
}

// The second argument is the offset of the adapter name in the line. The search goes backwards
// from it over any run of spaces to the word before.
TEST(PciText, DriverNameIsTheWordBeforeTheAdapter) {
  const std::string line = "0000:03:00.0 144d:a822 1028:1f51 11 A V nvme_pcie     vmhba2";
  EXPECT_EQ(DriverNameBefore(line, line.find("vmhba2")), "nvme_pcie");
  EXPECT_EQ(DriverNameBefore("vmhba2", 0), std::nullopt);
  // The driver word starts the line, with no space before it, and is refused. The long names below
  // therefore begin with "x ", so that only their length decides the result.
  EXPECT_EQ(DriverNameBefore("nvme_pcie vmhba2", 10), std::nullopt);
  // 255 characters is the longest name returned. One of 256 gives no value rather than a shortened
  // name.
  const std::string longName = "x " + std::string(256, 'd') + " vmhba2";
  EXPECT_EQ(DriverNameBefore(longName, longName.find("vmhba2")), std::nullopt);
  const std::string longest = "x " + std::string(255, 'd') + " vmhba2";
  EXPECT_EQ(DriverNameBefore(longest, longest.find("vmhba2")), std::string(255, 'd'));
}

// The version is everything after the first word and its spaces, up to the line end, inner spaces
// included. It is cut at 31 characters, which in the first case falls in the middle of the last
// word. A line with nothing after the driver name gives no value, not an empty string.
TEST(PciText, DriverVersion) {
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie   1.2.3 VMW VMwareCertified 2026-01-15\nnext 9\n"),
            "1.2.3 VMW VMwareCertified 2026-");
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie 1.2\n"), "1.2");
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie " + std::string(31, 'v')), std::string(31, 'v'));
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie " + std::string(32, 'v')), std::string(31, 'v'));
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie   \n"), std::nullopt);
  EXPECT_EQ(DriverVersionFromListing("nvme_pcie"), std::nullopt);
  EXPECT_EQ(DriverVersionFromListing(""), std::nullopt);
}

// Builds a listing with two devices. The first, vmhba10, is a decoy with a row of ff bytes, which
// would show up in the result if "vmhba1" matched it. Below the given header come rows of 16
// bytes, each byte equal to its own offset.
std::string Dump(const std::string& header, int lines) {
  std::string out = "0000:03:00.0 Other [vmhba10]\n00: ff ff\n" + header + "\n";
  for (int row = 0; row < lines; ++row) {
    char line[64];
    std::snprintf(line, sizeof line, "%02x:", row * 16);
    out += line;
    for (int b = 0; b < 16; ++b) {
      // The mask keeps a seventeenth row at two digits per byte: offset 0x100 is printed as 00.
      std::snprintf(line, sizeof line, " %02x", (row * 16 + b) & 0xFF);
      out += line;
    }
    out += "\n";
  }
  return out;
}

TEST(PciText, ConfigSpaceFromListing) {
  uint8_t config[kConfigSpaceSize] = {};
  ASSERT_TRUE(ConfigSpaceFromListing(Dump("0000:04:00.0 NVMe [vmhba1]", 16), "vmhba1", config));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(config[i], i) << i;
  // Fifteen rows hold only 240 of the 256 bytes, and a partial configuration space counts as
  // failure.
  EXPECT_FALSE(ConfigSpaceFromListing(Dump("0000:04:00.0 NVMe [vmhba1]", 15), "vmhba1", config));
  EXPECT_FALSE(ConfigSpaceFromListing(Dump("0000:04:00.0 NVMe [vmhba2]", 16), "vmhba1", config));
  // Lines after the sixteenth are not read.
  EXPECT_TRUE(ConfigSpaceFromListing(Dump("0000:04:00.0 NVMe [vmhba1]", 17), "vmhba1", config));
}

// A configuration space whose chain holds `position` entries, the last one
// the capability 0x10 at 0xF0 (so its copy runs past the end).
void Chain(uint8_t config[kConfigSpaceSize], int position) {
  std::memset(config, 0, kConfigSpaceSize);
  // Offset 0x34 holds the pointer to the first capability.
  config[0x34] = 0x40;
  // Entries before the last carry the id 0x09, which the tests do not search for, and point to the
  // next one. With position 6 they sit at 0x40, 0x50, 0x60, 0x70 and 0x80, and the one at 0x80
  // points to 0xF0.
  for (int i = 0; i < position - 1; ++i) {
    // GCC 12 at -O3 warns for loop copies it peels past the six steps the callers ask for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    config[0x40 + 0x10 * i] = 0x09;
    config[0x41 + 0x10 * i] = uint8_t(i + 1 == position - 1 ? 0xF0 : 0x50 + 0x10 * i);
#pragma GCC diagnostic pop
  }
  // A chain of one has its entry at 0x40 instead, where the whole copy fits inside the space.
  const uint8_t at = position == 1 ? 0x40 : 0xF0;
  if (position == 1) config[0x34] = at;
  config[at] = 0x10;
  // The two marks land in the copy at index 4 and, for an entry at 0xF0, at index 15, the last
  // byte that exists.
  config[at + 4] = 0xAB;
  config[0xFF] = 0xCD;
}

// The sixth entry of a chain is still found and the seventh is not. The limit also ends the walk
// when the pointers form a loop.
TEST(PciText, CapabilityWalkIsSixStepsDeep) {
  uint8_t config[kConfigSpaceSize];
  uint8_t cap[48];
  for (int position : {1, 6}) {
    Chain(config, position);
    std::memset(cap, 0x77, sizeof cap);
    ASSERT_TRUE(FindCapability(config, 0x10, cap, sizeof cap)) << position;
    EXPECT_EQ(cap[0], 0x10);
  }
  // From 0xF0 only 16 of the 48 bytes requested exist; the rest of the copy must be zero, not
  // whatever follows the array in memory.
  Chain(config, 6);
  FindCapability(config, 0x10, cap, sizeof cap);
  EXPECT_EQ(cap[4], 0xAB);
  EXPECT_EQ(cap[15], 0xCD);
  EXPECT_EQ(cap[16], 0);  // past the 256 bytes
  Chain(config, 7);
  EXPECT_FALSE(FindCapability(config, 0x10, cap, sizeof cap));
  // A capability in the last byte: the next pointer beyond it reads as 0.
  std::memset(config, 0, kConfigSpaceSize);
  // The id sits at 0xFF, so its next pointer would be at 0x100.
  config[0x34] = 0xFF;
  config[0xFF] = 0x05;
  EXPECT_FALSE(FindCapability(config, 0x10, cap, sizeof cap));
  std::memset(cap, 0x77, sizeof cap);
  ASSERT_TRUE(FindCapability(config, 0x05, cap, 2));
  EXPECT_EQ(cap[0], 0x05);
  EXPECT_EQ(cap[1], 0);
}

}  // namespace
}  // namespace nevrim::pci
