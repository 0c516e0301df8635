// Secrets taken from the argument text: the copy the program keeps, the
// bytes left behind, and which object names are secrets.
#include "common/secret_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins down how secrets are removed from argument words and how object names are classed as
// secret. Wiping overwrites characters with NUL bytes in place, so a word keeps its size and
// anything before the offset. Taking returns the text first and then wipes it, while ArgCopy holds
// separate words that survive a wipe of the originals.
TEST(SecretArgs, WipeKeepsTheLengthFromItsOffset) {
  struct Case {
    std::string word;
    size_t from;
    std::string after;
  };
  const Case cases[] = {
      {"secret", 0, std::string(6, '\0')},
      {"-psecret", 2, std::string("-p") + std::string(6, '\0')},
      {"-psecret", 7, std::string("-psecre") + '\0'},
      {"-psecret", 8, "-psecret"},
      {"-psecret", 9, "-psecret"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::string word = c.word;
    qel::WipeArg(word.data(), c.from);
    // Comparing std::string objects counts the NUL bytes, which a C string comparison would stop
    // at.
    EXPECT_EQ(word, c.after) << c.word << " from " << c.from;
  }
  qel::WipeArg(nullptr);
}

TEST(SecretArgs, TakeCopiesBeforeItWipes) {
  char glued[] = "-pPIN1";
  EXPECT_EQ(qel::TakeArg(glued, 2), "PIN1");
  // The array has 7 bytes: "-p", four wiped characters and the terminator.
  EXPECT_EQ(std::string(glued, sizeof glued), std::string("-p\0\0\0\0\0", 7));
  char whole[] = "x";
  EXPECT_EQ(qel::TakeArg(whole), "x");
  EXPECT_EQ(whole[0], '\0');
  char shorter[] = "ab";
  // Offset 3 lies beyond the terminator of "ab", so the result is empty and the word stays
  // untouched.
  EXPECT_EQ(qel::TakeArg(shorter, 3), "");
  EXPECT_STREQ(shorter, "ab");
  EXPECT_EQ(qel::TakeArg(nullptr), "");
}

TEST(SecretArgs, CopyOutlivesTheWipeOfTheOriginal) {
  std::string a = "prog", b = "-p", c = "secret";
  // The pointers refer to the strings' own buffers, so wiping original[2] changes c itself.
  char* original[] = {a.data(), b.data(), c.data(), nullptr};
  qel::ArgCopy copy(3, original);
  qel::WipeArg(original[2]);
  char** argv = copy.argv();
  EXPECT_STREQ(argv[0], "prog");
  EXPECT_STREQ(argv[1], "-p");
  EXPECT_STREQ(argv[2], "secret");
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_NE(argv[2], original[2]);
  // A word the program changes in its copy (config drops a value's "-") stays its own.
  argv[1][0] = 'x';
  EXPECT_STREQ(original[1], "-p");
}

TEST(SecretArgs, SecretObjectNames) {
  const std::vector<std::string> secret = {
      "cfgUserAdminPassword", "cfguseradminpassword", "cfgLdapBindPassword",   "cfgQelTuneHostVncPasswd",
      "cfgIpmiEncryptionKey", "cfgTrapsSnmpCommunity", "cfgIpmiPetCommunityName", "KeyPassphrase",
      "cfgDialinUsrPppUserPassword"};
  // Near misses: a final "Type" in either case makes a password name plain, "Key" inside a name is
  // not enough, and neither is the cut-off "Passw".
  const std::vector<std::string> plain = {
      "cfgUserAdminUserName", "cfgQelTuneGenericFtpPasswdType", "cfgQelTuneHostVncPasswdTYPE", "cfgSerialBaudRate",
      "cfgQelSecCsrKeySize",  "cfgVirMediaKeyEnable", "cfgPassw", "", "Type"};
  for (const std::string& name : secret) EXPECT_TRUE(qel::IsSecretObjectName(name)) << name;
  for (const std::string& name : plain) EXPECT_FALSE(qel::IsSecretObjectName(name)) << name;
}

}  // namespace
