// The words of kovadi's command lines that carry a secret, as the option
// scanners of the three paths read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../legacy/legacy_argv.h"
#include "app/secret_words.h"

namespace {

using legacy_test::Argv;

// The words after "kovadi"; an "@" marks where a secret begins.
using Line = std::vector<std::string>;

// Strips the marks to get the real command line and keeps their places as the expected result. The
// finder must report the same words in command-line order, each with the offset where its secret
// begins. A line without a mark expects an empty result.
void ExpectSecrets(const Line& marked) {
  // The program name is put in first, so positions in this list equal argv indexes.
  std::vector<std::string> words{"kovadi"};
  std::vector<KovadiSecretWord> want;
  std::string shown;
  for (const std::string& w : marked) {
    const size_t at = w.find('@');
    // The size is taken before the word is added, so it is that word's own index. For "-r", "h",
    // "-iSp@pw" the mark gives index 3 and offset 4, and the word passed on is "-iSppw". Just the
    // first "@" of a word is a mark.
    if (at != std::string::npos) want.push_back({int(words.size()), at});
    words.push_back(at == std::string::npos ? w : w.substr(0, at) + w.substr(at + 1));
    shown += " " + w;
  }
  Argv a(words);
  const std::vector<KovadiSecretWord> got = KovadiFindSecretWords(a.argc(), a.argv());
  // This must stop the check on a mismatch, because the loop below indexes both lists up to the
  // expected count.
  ASSERT_EQ(got.size(), want.size()) << shown;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].index, want[i].index) << shown;
    EXPECT_EQ(got[i].offset, want[i].offset) << shown;
  }
}

TEST(KovadiSecretWords, LoginPasswordOfARemoteRun) {
  // An option that takes a value swallows the next word even if it looks like an option: in "-u -p
  // -p @pw" the first -p is the user name and the second one is the option. A closing -p with
  // nothing behind it has no secret.
  const Line lines[] = {
      {"-r", "h", "-u", "u", "-p", "@pw", "getsysinfo"},
      {"-r", "h", "-u", "u", "-p@pw", "getsysinfo"},
      {"-r", "h", "-iSp@pw", "getsysinfo"},
      {"-rh", "-u", "u", "-p", "@-p", "getsysinfo"},
      {"-r", "h", "-u", "-p", "-p", "@pw", "x"},
      // the older engine's scanner stops at -P, which it does not know; the
      // newer path's reads on and finds the password
      {"-r", "h", "-P", "443", "-u", "u", "-p", "@pw", "x"},
      // after the subcommand word a -p is the subcommand's
      {"-r", "h", "-u", "u", "getsysinfo", "-p", "x"},
      {"-r", "h", "--", "-p", "x"},
      {"-r", "h", "-p"},
      // without -r there is no login
      {"-u", "u", "-p", "pw", "getsysinfo"},
  };
  for (const Line& line : lines) ExpectSecrets(line);
}

TEST(KovadiSecretWords, OptionsOfSubcommands) {
  // Whether -p carries a secret depends on the subcommand: for sshpkauth it does not, and for
  // kinletpartition it does just with "create" in lower case, although the subcommand word
  // REMOTEIMAGE matches in capitals. A stray word does not end the option scan, but "--" does. A
  // repeated -p is reported each time, since each copy stays in the process arguments. A login
  // password and a subcommand secret can occur on one line.
  const Line lines[] = {
      {"remoteimage", "-c", "-u", "u", "-p", "@pw", "-l", "//h/a.iso"},
      {"remoteimage", "-cp@pw", "-u", "u"},
      {"remoteimage", "-u", "-p", "-l", "x"},
      {"remoteimage", "-u", "-p", "-p", "@pw"},
      {"remoteimage", "extra", "-p", "@pw"},
      {"remoteimage", "--", "-p", "pw"},
      {"remoteimage", "-p"},
      {"remoteimage", "--p", "pw"},
      {"REMOTEIMAGE", "-p", "@pw", "-p", "@again"},
      {"-d", "remoteimage", "-p", "@pw"},
      {"sslcertupload", "-f", "c", "-t", "3", "-e", "2", "-p", "@1234"},
      {"sslcertupload", "-f", "-p", "-p@1234"},
      {"sslkeyupload", "-f", "k", "-t", "1", "-p", "@12"},
      {"sshpkauth", "-i", "2", "-k", "1", "-p", "2", "-f", "key"},
      {"kinletpartition", "create", "-i", "1", "-e", "hdd", "-p", "@pw", "-u", "u"},
      {"kinletpartition", "delete", "-p", "pw"},
      {"kinletpartition", "Create", "-p", "pw"},
      {"kinletpartition", "-p", "pw"},
      {"-r", "h", "-u", "u", "-p", "@lp", "remoteimage", "-c", "-p", "@sp"},
      {"-r", "h", "-u", "u", "-p", "@lp", "sslcertupload", "-e", "2", "-p@PIN", "-t", "3"},
  };
  for (const Line& line : lines) ExpectSecrets(line);
}

TEST(KovadiSecretWords, ValueOfASecretConfigObject) {
  // The object named by -o decides, in either letter case, and the value may stand before the
  // options. A negative number such as -123 counts as the value, yet the -5 behind -i belongs to
  // -i. Names that merely resemble a secret, like the one ending in PasswdType, give nothing, and
  // neither does a secret object's name used as a value or a file name. getconfig reads the
  // object, so its line holds no secret.
  const Line lines[] = {
      {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "2", "@pw"},
      {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-c", "@pw"},
      {"config", "@pw", "-g", "cfgUserAdmin", "-o", "cfguseradminpassword", "-i", "2"},
      {"CONFIG", "-ocfgLdapBindPassword", "-g", "cfgLDAP", "@pw"},
      {"config", "-g", "cfgIpmiLan", "-o", "cfgIpmiEncryptionKey", "@0102"},
      {"config", "-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentCommunity", "@public2"},
      {"config", "-g", "cfgTraps", "-i", "1", "-o", "cfgTrapsSnmpCommunity", "@c"},
      {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "2", "@-123"},
      {"config", "-g", "G", "-o", "cfgUserAdminPassword", "-i", "-5", "@pw"},
      {"config", "-g", "G", "-o", "cfgUserAdminPassword", "--", "@-x"},
      {"config", "-g", "G", "-o", "cfgUserAdminPassword"},
      {"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneHostVncPasswd", "@vnc"},
      {"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneGenericFtpPasswdType", "1"},
      {"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "57600"},
      {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "2", "cfgUserAdminPassword"},
      {"config", "-f", "cfgUserAdminPassword", "-p"},
      {"getconfig", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "2"},
      {"-r", "h", "-u", "u", "-p", "@lp", "config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "2",
       "@pw"},
  };
  for (const Line& line : lines) ExpectSecrets(line);
}

TEST(KovadiSecretWords, WipeZeroesTheSecretsAndNothingElse) {
  // One secret is joined to its option and the other is a word of its own, so both a nonzero and a
  // zero offset are wiped.
  Argv a({"kovadi", "-r", "h", "-u", "u", "-ppw", "remoteimage", "-c", "-p", "share", "-l", "x"});
  KovadiWipeSecretWords(a.argc(), a.argv());
  // The words keep their length and just the secret's bytes become zero: "-ppw" keeps "-p" and
  // gets two nulls. The explicit length of 4 is needed because a string built from the literal
  // alone would end at the first null.
  const std::vector<std::string> want{"kovadi", "-r", "h", "-u", "u", std::string("-p\0\0", 4), "remoteimage",
                                      "-c", "-p", std::string(5, '\0'), "-l", "x"};
  // Comparing the words themselves works because argv points into their storage; whole strings are
  // compared, so bytes behind a null count as well.
  EXPECT_EQ(a.words, want);
}

}  // namespace
