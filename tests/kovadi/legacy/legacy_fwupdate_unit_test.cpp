// The firmware update's helpers without a peer: the platform image names,
// the requester id's bound, the command's length bound and the state read
// from a status answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "legacy/engine/spadm_fwupdate.h"

using namespace spadm_fw;

TEST(FwUpdateHelpers, PlatformImageNames) {
  struct Case {
    uint32_t platform;
    const char* name;
  };
  const Case cases[] = {{1, "firmimg.bin"}, {2, "firmimg.rm1"}, {3, "firmimg.bm1"}, {4, "firmimg.cm1"},
                        {5, "firmimg.dm1"}, {0, nullptr},       {6, nullptr},       {7, nullptr}};
  for (const Case& c : cases) {
    const char* got = PlatformImageName(c.platform);
    if (c.name) {
      EXPECT_STREQ(got, c.name) << c.platform;
    } else {
      EXPECT_EQ(got, nullptr) << c.platform;
    }
  }
}

// ExtendRequester joins each part with an underscore and cuts what passes the bound.
// "kovadi_LINUX_ab" is 15 characters and the bound is 22, so the first pass of the loop has room
// for "_" and six digits. The other four passes, and the later "x", find the id full and change
// nothing.
TEST(FwUpdateHelpers, RequesterIdNeverExceedsItsBound) {
  char id[kRequesterMax + 1] = "kovadi_LINUX";
  ExtendRequester(id, "ab");
  EXPECT_STREQ(id, "kovadi_LINUX_ab");
  for (int i = 0; i < 5; ++i) ExtendRequester(id, "0123456789");
  EXPECT_STREQ(id, "kovadi_LINUX_ab_012345");
  EXPECT_EQ(std::strlen(id), kRequesterMax);
  ExtendRequester(id, "x");
  EXPECT_STREQ(id, "kovadi_LINUX_ab_012345");
}

TEST(FwUpdateHelpers, CommandStaysWithinItsBound) {
  // The extra byte holds the terminating NUL, so the text itself may reach kCommandMax.
  char command[kCommandMax + 1] = "d_fwupdate ";
  EXPECT_TRUE(AppendCommand(command, " -d "));
  EXPECT_TRUE(AppendCommand(command, "C:\\fw\\", true));
  EXPECT_STREQ(command, "d_fwupdate  -d C:\\\\fw\\\\");
  // Sized from what is already there, so this append ends exactly on the bound and must still
  // succeed.
  const std::string fill(kCommandMax - std::strlen(command), 'a');
  EXPECT_TRUE(AppendCommand(command, fill.c_str()));
  EXPECT_EQ(std::strlen(command), kCommandMax);
  const std::string full = command;
  EXPECT_FALSE(AppendCommand(command, "b"));
  EXPECT_EQ(command, full);
  // A doubled backslash that does not fit leaves the command as it was.
  command[kCommandMax - 1] = '\0';
  // Cutting the last character leaves room for one more. A single backslash needs two places once
  // doubled, so it must be refused whole, not half written.
  const std::string shorter = command;
  EXPECT_FALSE(AppendCommand(command, "\\", true));
  EXPECT_EQ(command, shorter);
}

TEST(FwUpdateHelpers, StateBeforeTheFirstBlank) {
  struct Case {
    const char* answer;
    bool blank;
    bool known;
    uint32_t state;
  };
  // The state is read as hexadecimal ("a" is 10). The blank is reported even when the text before
  // it is no state: nothing before it, letters that are not hex digits, or 18 digits, more than 32
  // bits hold.
  const Case cases[] = {
      {"2 File transfer in progress\n", true, true, 2},
      {"0 done", true, true, 0},
      {"a programming", true, true, 10},
      {"busy", false, false, 0},
      {"", false, false, 0},
      {" 4 leading blank", true, false, 0},
      {"zz state", true, false, 0},
      {"123456789012345678 long", true, false, 0},
  };
  for (const Case& c : cases) {
    bool blank = false;
    uint32_t state = 0;
    EXPECT_EQ(ParseState(c.answer, &blank, &state), c.known) << c.answer;
    EXPECT_EQ(blank, c.blank) << c.answer;
    if (c.known) {
      EXPECT_EQ(state, c.state) << c.answer;
    }
  }
}
