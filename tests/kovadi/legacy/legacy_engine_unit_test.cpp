// The older command engine and the transport helpers without a peer: option
// scanner, output sink, help texts, argument joining, the probe's refusals,
// TFTP packets, XML text helpers, numbers and downloaded files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/engine/spadm.h"
#include "legacy/kovadixt.h"
#include "legacy/os/oscommon_number.h"
#include "legacy/transport/download_file.h"
#include "legacy/transport/tftp_packet.h"
#include "legacy/transport/xml_tcp.h"
#include "legacy_argv.h"

namespace {

using legacy_test::Argv;

// Runs f and returns what it wrote to standard output. GoogleTest allows one capture at a time, so
// f must not start another.
std::string Captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// The vector holds joined flags, an attached value, a separate value, an unknown option and the
// "--" that ends the scan. The last "-a" must stay unread.
TEST(SpadmGetopt, WordsPositionsAndRefusals) {
  g_verbo = 3;
  Argv a({"kovadi", "-ab", "-cvalue", "-c", "next", "-x", "--", "-a"});
  std::string seen;
  std::string out = Captured([&] {
    // The scanner keeps its position between calls, so every new vector needs a reset first.
    spadm_getopt_reset();
    for (int c; (c = spadm_getopt(a.argc(), a.argv(), "abc:")) != -1;) {
      seen += char(c);
      if (c == 'c') seen += std::string("=") + spadm::optarg + ";";
    }
  });
  // "-ab" gives a and b, the two forms of -c give value and next, and -x gives '?' without ending
  // the scan.
  EXPECT_EQ(seen, "abc=value;c=next;?");
  // Counting from 0, "--" is word 6, so the first operand is word 7.
  EXPECT_EQ(spadm::optind, 7);  // after "--"
  EXPECT_NE(out.find(" ERROR: illegal option -- x\n"), std::string::npos);
  Argv b({"kovadi", "-c"});
  out = Captured([&] {
    spadm_getopt_reset();
    // An option that needs an argument but is the last word also yields '?'; the printed text
    // tells the two cases apart.
    EXPECT_EQ(spadm_getopt(b.argc(), b.argv(), "c:"), '?');
  });
  EXPECT_NE(out.find("ERROR: option requires an argument -- c\n"), std::string::npos);
  Argv c({"kovadi", "-", "word"});
  spadm_getopt_reset();
  // A lone "-" counts as an operand, not an option, and ends the scan.
  EXPECT_EQ(spadm_getopt(c.argc(), c.argv(), "c:"), -1);
}

// g_verbo is a bit mask: 1 lets normal output through, 2 errors, and 7 adds notes, which 3 holds
// back.
TEST(SpadmOutput, ScreenMaskPicksClasses) {
  struct Case {
    uint32_t verbo;
    const char* expected;
  };
  for (const Case& k : {Case{3, "out err "}, Case{1, "out "}, Case{2, "err "}, Case{0, ""}, Case{7, "out err note "}}) {
    g_verbo = k.verbo;
    std::string out = Captured([] {
      spadm_print(kSpadmOut, "out ");
      spadm_print(kSpadmErr, "err ");
      spadm_print(kSpadmNote, "note ");
    });
    EXPECT_EQ(out, k.expected) << k.verbo;
  }
  // The mask is global, so the usual value is put back for the tests that follow.
  g_verbo = 3;
}

TEST(SpadmOutput, ErrorTextsOnOneOrTwoLines) {
  g_verbo = 3;
  // spadm_print_error starts its line with this global prefix, so it also counts towards the line
  // length.
  std::snprintf(g_hdr_str, sizeof g_hdr_str, "kovadi getniccfg:");
  std::string shortText = Captured([] { EXPECT_EQ(spadm_print_error(515), 515); });
  EXPECT_EQ(shortText.find("kovadi getniccfg: ERROR - "), 0u) << shortText;
  EXPECT_EQ(std::count(shortText.begin(), shortText.end(), '\n'), 1);
  // A text that makes the line longer than 75 characters goes on its own line.
  std::string longText = Captured([] { spadm_print_error(520); });
  // The prefix with " ERROR - " is 26 characters and the text 59, together 85 and so over 75. On
  // two lines the dash is dropped.
  EXPECT_EQ(longText, "kovadi getniccfg: ERROR \nA connection to the QEL controller could not be established\n");
  // Cleared so that the prefix does not carry over into later tests.
  g_hdr_str[0] = '\0';
}

TEST(SpadmServices, JoinArgsAndDelay) {
  Argv a({"getsysinfo", "-d", "-A"});
  char out[300];
  spadm_join_args(a.argc(), a.argv(), out);
  // Each word is followed by a space, the last one too.
  EXPECT_STREQ(out, "getsysinfo -d -A ");
  // Joined, these words would take 260 characters. The 300-byte buffer could hold that, so the
  // refusal comes from the function's own limit; it is not told the buffer's size.
  std::string big(250, 'x');
  Argv b({"cmd", big, "tail"});
  spadm_join_args(b.argc(), b.argv(), out);
  EXPECT_STREQ(out, "!?");  // refused by the controller, never cut
  // A negative delay returns 16; zero is valid and returns 0.
  EXPECT_EQ(spadm_delay(-1), 16);
  EXPECT_EQ(spadm_delay(0), 0);
}

TEST(SpadmHelp, GeneralListAndLimitations) {
  g_verbo = 3;
  // With no card type set, the list keeps commands of all the card kinds and notes their limits on
  // a second line.
  card_type = 0;
  std::string out = Captured([] { spadm_general_help(false); });
  EXPECT_NE(out.find(" help             -- display usage statement for a specified subcommand\n"), std::string::npos);
  EXPECT_NE(out.find(" setqeltime       -- set the time on the Qel\n                     (not valid on PUMO 4)\n"),
            std::string::npos);
  EXPECT_NE(out.find(" getled           -- display the LED settings on a module\n                     (WOX/MC only)\n"),
            std::string::npos);
  EXPECT_NE(out.find(" getsensors       -- display QEL sensor readings and information\n                     "
                     "(PUMO 3 only)\n"),
            std::string::npos);
  // These two commands are left out of the general list.
  EXPECT_EQ(out.find("p3debug"), std::string::npos);
  EXPECT_EQ(out.find("setsvctag"), std::string::npos);
  EXPECT_NE(out.find(" kovadi -r<QEL IP address> -i <QEL command and options>\n"), std::string::npos);
  size_t listed = 0;
  // Counts entries by their " -- " separator, so a new listed command, or a description containing
  // that separator, changes the total.
  for (size_t at = out.find(" -- "); at != std::string::npos; at = out.find(" -- ", at + 1)) ++listed;
  EXPECT_EQ(listed, 45u);
}

TEST(SpadmHelp, UsageWrapsAndListsDescriptions) {
  g_verbo = 3;
  card_type = 0;
  Argv a({"help", "getsel"});
  std::string out = Captured([&] { EXPECT_EQ(spadm_help(a.argc(), a.argv()), 0); });
  EXPECT_NE(out.find("getsel -- display total number of entries in the system event log\n"), std::string::npos);
  // "kovadi getsel " is 14 wide: past 69 the line goes on under the first option.
  EXPECT_NE(out.find("\nUsage:\n\nkovadi getsel [-E] [-R] [-A] [-i] [-c<count>] [-s<count>] [-v] [-V] \n"
                     "              [-m] \n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" -m : display SEL records 24 lines at a time\n"), std::string::npos);
  // On a Wox/MC the chassis option of getsysinfo is offered, elsewhere not.
  Argv b({"help", "getsysinfo"});
  // The same request is made under two card types to show that the usage text depends on card_type
  // at the time of the call.
  card_type = kCardPumo3;
  out = Captured([&] { spadm_help(b.argc(), b.argv()); });
  EXPECT_EQ(out.find("[-c]"), std::string::npos);
  card_type = kCardWoxMc;
  out = Captured([&] { spadm_help(b.argc(), b.argv()); });
  EXPECT_NE(out.find("[-c]"), std::string::npos);
  card_type = 0;
  Argv c({"help", "allowEnDisRem"});
  out = Captured([&] { spadm_help(c.argc(), c.argv()); });
  // Here the limitation starts at the left margin, while the general list indents it under the
  // description.
  EXPECT_NE(out.find("allowEnDisRem -- enable/disable the remote console\n(not valid on PUMO 4)\n"), std::string::npos);
}

// The return value and result say different things: 2 is returned when the arguments are refused,
// and 0 when the probe was carried out, with its outcome in result.
TEST(SpadmProbe, RefusalsNeedNoNetwork) {
  const kovadixtInterfaceRecord* r = getKovadixtInterface(kKovadixtSignature);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(getKovadixtInterface(0), nullptr);
  // Starts at a value no check expects, so the first comparison with 2 proves that the probe wrote
  // it.
  uint32_t result = 9;
  Argv noRemote({"kovadi", "getsysinfo"});
  EXPECT_EQ(r->probe(noRemote.argc(), noRemote.argv(), &result), 2);
  EXPECT_EQ(result, 2u);
  Argv tooLong({"kovadi", "-r", "1234567890123456789012", "getsysinfo"});  // 22 characters
  EXPECT_EQ(r->probe(tooLong.argc(), tooLong.argv(), &result), 2);
  EXPECT_EQ(result, 2u);
  Argv hidden({"kovadi", "-u", "x", "-r", "10.0.0.1"});  // -r after another option's value is not seen
  EXPECT_EQ(r->probe(hidden.argc(), hidden.argv(), &result), 2);
  // The whole word has 7 characters, but the port is split off first and leaves the host "ab". The
  // call returns 0 because the arguments themselves were fine.
  Argv shortHost({"kovadi", "-r", "ab:1234", "x"});  // the library refuses hosts under 7 characters
  EXPECT_EQ(r->probe(shortHost.argc(), shortHost.argv(), &result), 0);
  EXPECT_EQ(result, 2u);
  // With a count of 1 the probe must return before it touches the vector, which is null here.
  EXPECT_EQ(r->probe(1, nullptr, &result), 2);
  // The probe prints nothing, whatever it met.
  Argv illegal({"kovadi", "-z", "-r", "ab"});
  std::string out = Captured([&] { r->probe(illegal.argc(), illegal.argv(), &result); });
  EXPECT_EQ(out, "");
}

TEST(SpadmMain, OptionRefusalsBeforeAnyConnection) {
  // Seeing this text proves that the option values were accepted, because the check for
  // credentials comes after the options are read.
  static constexpr char kNoCredentials[] = "ERROR: -r option requires -u and either -p or -i to be specified\n";
  // Rows come in pairs around a limit: 21 and 22 characters for -r, 255 and 256 for -u and -p, 159
  // and 160 for -L. Ports above 65535 are refused, and so are a sign or a space before the digits,
  // which the C library's number parsing would accept.
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {
      {{"kovadi", "-r", "127.0.0.1:", "-u", "root", "-p", "x"}, "kovadi:ERROR: -r port number invalid\n"},
      {{"kovadi", "-r", "127.0.0.1:70000", "-u", "root", "-p", "x"}, "kovadi:ERROR: -r port number invalid\n"},
      {{"kovadi", "-r", "1234567890123456789012"}, "kovadi:ERROR: -r argument too long\n"},
      {{"kovadi", "-l", "8"}, "kovadi:ERROR: Invalid argument.Valid logging levels are from 1 to 7 \n"},
      {{"kovadi", "-t", "zz"}, "kovadi:ERROR: -t opt argument.\n"},
      {{"kovadi", "-L", "file"}, "kovadi:ERROR: missing filename\n"},
      {{"kovadi", "-u", std::string(256, 'u')}, "kovadi:ERROR: -u argument too long\n"},
      {{"kovadi", "-p", std::string(256, 'p')}, "kovadi:ERROR: -p argument too long\n"},
      {{"kovadi", "-r", "127.0.0.1:+1", "-u", "root", "-p", "x"}, "kovadi:ERROR: -r port number invalid\n"},
      {{"kovadi", "-r", "127.0.0.1: 1", "-u", "root", "-p", "x"}, "kovadi:ERROR: -r port number invalid\n"},
      {{"kovadi", "-L", std::string(160, 'f'), "-r", "h"}, "kovadi:ERROR: -L file name too long\n"},
      {{"kovadi", "-v", "8"}, "kovadi:ERROR: -v opt argument.\n"},
      {{"kovadi", "-b"}, ""},
      // Each value at its limit is taken: the run goes on to the missing credentials.
      {{"kovadi", "-r", std::string(21, '1')}, kNoCredentials},
      {{"kovadi", "-r", "127.0.0.1:65535"}, kNoCredentials},
      {{"kovadi", "-r", "h", "-u", std::string(255, 'u')}, kNoCredentials},
      {{"kovadi", "-r", "h", "-p", std::string(255, 'p')}, kNoCredentials},
      {{"kovadi", "-l", "7", "-v", "7", "-r", "h"}, kNoCredentials},
      {{"kovadi", "-L", std::string(159, 'f'), "-r", "h"}, kNoCredentials},
  };
  for (const Case& k : cases) {
    // Argv takes its own copy of the words, so a run that writes into its arguments cannot alter
    // the table.
    Argv a(k.args);
    int rc = 0;
    std::string out = Captured([&] { rc = spadm_main(a.argc(), a.argv()); });
    EXPECT_EQ(rc, 255) << k.args[1];
    EXPECT_NE(out.find(k.text), std::string::npos) << out;
  }
  // The subcommand is given in capitals and is still recognised.
  Argv v({"kovadi", "VERSION"});
  std::string out = Captured([&] { EXPECT_EQ(spadm_main(v.argc(), v.argv()), 0); });
  EXPECT_NE(out.find("KOVADI version"), std::string::npos);
}

// Builders return the packet's length, or 0 when it does not fit or the data is too long. Opcode
// and block number are laid out low byte first.
TEST(TftpPacket, Layouts) {
  uint8_t p[kTftpMaxPacket];
  EXPECT_EQ(TftpBuildRequest(kTftpReadRequest, "", p, sizeof p), 9u);  // an empty name still makes 9 bytes
  EXPECT_EQ(std::memcmp(p, "\x01\x00\x00octet\x00", 9), 0);
  // Two bytes of opcode, "f" and its zero, then "octet" and its zero: 2 + 2 + 6 = 10.
  ASSERT_EQ(TftpBuildRequest(kTftpWriteRequest, "f", p, sizeof p), 10u);
  // The literal is split before "f" because f is a hexadecimal digit and would otherwise be read
  // as part of the \x00 escape.
  EXPECT_EQ(std::memcmp(p, "\x02\x00" "f\x00octet\x00", 10), 0);
  const uint8_t d[3] = {7, 8, 9};
  ASSERT_EQ(TftpBuildData(0x0102, d, 3, p, sizeof p), 7u);
  // Block 0x0102 appears as 02 01, followed by the data: 4 + 3 = 7 bytes.
  EXPECT_EQ(std::memcmp(p, "\x03\x00\x02\x01\x07\x08\x09", 7), 0);
  EXPECT_EQ(TftpBuildData(1, d, kTftpBlockSize + 1, p, sizeof p), 0u);
  // A whole block, and the room it needs: the block and four bytes.
  std::vector<uint8_t> block(kTftpBlockSize, 0x5A);
  ASSERT_GE(sizeof p, kTftpBlockSize + 4);
  EXPECT_EQ(TftpBuildData(9, block.data(), kTftpBlockSize, p, kTftpBlockSize + 4), kTftpBlockSize + 4);
  EXPECT_EQ(p[kTftpBlockSize + 3], 0x5A);
  // This and the next checks use a buffer of exactly the needed size and then one byte less, where
  // the builder must return 0.
  EXPECT_EQ(TftpBuildData(9, d, 3, p, 7), 7u);
  EXPECT_EQ(TftpBuildData(9, d, 3, p, 6), 0u);
  EXPECT_EQ(TftpBuildRequest(kTftpWriteRequest, "f", p, 10), 10u);
  EXPECT_EQ(TftpBuildRequest(kTftpWriteRequest, "f", p, 9), 0u);
  EXPECT_EQ(TftpBuildAck(1, p, 4), 4u);
  EXPECT_EQ(TftpBuildAck(1, p, 3), 0u);
  ASSERT_EQ(TftpBuildAck(0x0304, p, sizeof p), 4u);
  TftpPacket parsed;
  ASSERT_TRUE(TftpParse(p, 4, &parsed));
  EXPECT_EQ(parsed.opcode, kTftpAck);
  EXPECT_EQ(parsed.number, 0x0304);
  // Three bytes cannot hold both the opcode and the block number.
  EXPECT_FALSE(TftpParse(p, 3, &parsed));
}

TEST(XmlText, TagsAndCommandLimits) {
  char out[16];
  EXPECT_EQ(xmlTcpGetTagValue("<RC>0x0</RC>", out, sizeof out, "<RC>", "</RC>"), 0u);
  EXPECT_STREQ(out, "0x0");
  EXPECT_EQ(xmlTcpGetTagValue("<RC>0x0", out, sizeof out, "<RC>", "</RC>"), 512u);
  // The value has 16 characters and needs a 17th byte for its end, so it is refused and not cut to
  // fit the 16-byte buffer.
  EXPECT_EQ(xmlTcpGetTagValue("<RC>0123456789abcdef</RC>", out, sizeof out, "<RC>", "</RC>"), 512u);
  EXPECT_EQ(xmlTcpGetTagValue("<RC></RC>", out, 0, "<RC>", "</RC>"), 512u);
  char escaped[64];
  xmlTcpConvertSpecialCharacters("a<b&c", escaped, sizeof escaped);
  EXPECT_STREQ(escaped, "a&lt;b&amp;c");
  char plain[64];
  // Takes no size for the output. Each entity shrinks to one character and an "&" that starts none
  // is kept, so the result is never longer than the input.
  xmlTcpRestoreSpecialCharacters("x&lt;&gt;&quot;&apos;&amp;&y", plain);
  EXPECT_STREQ(plain, "x<>\"'&&y");
  // Commands refused before anything is sent: empty, 512 characters, or an
  // escaped form too long for the request.
  char answer[64];
  uint32_t status = 0;
  EXPECT_EQ(xmlTcpObjectName(3, "", answer, sizeof answer, &status), 514u);
  // A refused command still sets the status, so the caller does not read a stale value.
  EXPECT_EQ(status, uint32_t(-1));
  EXPECT_EQ(xmlTcpObjectName(3, std::string(512, 'a').c_str(), answer, sizeof answer, &status), 514u);
  // 511 characters pass the checks and fail only at the write (no session here).
  EXPECT_EQ(xmlTcpObjectName(3, std::string(511, 'a').c_str(), answer, sizeof answer, &status), kLibqelWriteFailed);
  // 220 characters are within the plain limit, but each "<" becomes the four of "&lt;", which
  // makes 880.
  EXPECT_EQ(xmlTcpObjectName(3, std::string(220, '<').c_str(), answer, sizeof answer, &status), 514u);
  EXPECT_EQ(xmlTcpObjectIdSet(3, 1, 1, 0, std::string(250, 'v').c_str(), &status), 514u);
  // The request holds 847 bytes of escaped command, each character at its
  // escaped length; one byte more is refused.
  struct Room {
    char c;
    size_t count;  // of c; "a"s fill the room to 847 bytes
    size_t fill;
  };
  // For example 211 * 4 + 3 for "<", 169 * 5 + 2 for "&" and 141 * 6 + 1 for the quote marks each
  // make 847.
  for (const Room& r : {Room{'<', 211, 3}, Room{'>', 211, 3}, Room{'&', 169, 2}, Room{'"', 141, 1}, Room{'\'', 141, 1}}) {
    SCOPED_TRACE(r.c);
    const std::string fits = std::string(r.count, r.c) + std::string(r.fill, 'a');
    EXPECT_EQ(xmlTcpObjectName(3, fits.c_str(), answer, sizeof answer, &status), kLibqelWriteFailed);
    EXPECT_EQ(xmlTcpObjectName(3, (fits + "a").c_str(), answer, sizeof answer, &status), 514u);
  }
  // setoid -G1 -O1 "value": a value of 238 characters makes 255, one more 256.
  EXPECT_EQ(xmlTcpObjectIdSet(3, 1, 1, 0, std::string(238, 'v').c_str(), &status), kLibqelWriteFailed);
  EXPECT_EQ(xmlTcpObjectIdSet(3, 1, 1, 0, std::string(239, 'v').c_str(), &status), 514u);
}

// Text after the digits is ignored, base 0 picks octal or hexadecimal from the prefix, and -1
// wraps. A number too big for 32 bits becomes 0xFFFFFFFF and is not reduced to its low bits.
TEST(OSCommonNumber, LikeTheCLibrary) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"0x140005", 16, true, 0x140005}, {"140005", 16, true, 0x140005}, {"5", 16, true, 5},
      {"  12abc", 10, true, 12},        {"010", 0, true, 8},            {"0x10", 0, true, 16},
      {"99999999999", 10, true, 0xFFFFFFFF}, {"-1", 10, true, 0xFFFFFFFF}, {"zz", 16, false, 0},
      {"", 10, false, 0},
  };
  for (const Case& k : cases) {
    uint32_t v = 0;
    EXPECT_EQ(OSCommonParseUnsigned(k.text, k.base, &v), k.ok) << k.text;
    // The value is compared only where parsing succeeded; a refusal makes no promise about it.
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
  uint32_t v = 0;
  // Unlike OSCommonParseUnsigned, which takes "12abc" as 12, this one refuses leftover characters.
  EXPECT_FALSE(OSCommonParseWhole("12x", 10, &v));
  EXPECT_TRUE(OSCommonParseWhole("65535", 10, &v));
}

TEST(DownloadFileTest, WholeThenRenamedOrNothing) {
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/legacydlXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/target";
  std::ofstream(path) << "old";
  {
    // The inner block matters: leaving it destroys f, and that is when an uncommitted download is
    // thrown away.
    DownloadFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    ASSERT_TRUE(f.Write("new data", 8));
    // Not committed: the old file stays and the temporary one goes.
  }
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "old");
  {
    DownloadFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    ASSERT_TRUE(f.Write("new data", 8));
    ASSERT_TRUE(f.Commit());
  }
  std::ifstream in2(path);
  std::stringstream ss2;
  ss2 << in2.rdbuf();
  EXPECT_EQ(ss2.str(), "new data");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The committed file is private to its owner, whatever mode the replaced one had.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  DownloadFile d;
  EXPECT_FALSE(d.Open(dir.c_str()));  // a directory never takes the file
  // One entry means that target alone is left and no temporary file stayed behind.
  EXPECT_EQ(std::system(("test $(ls " + dir + " | wc -l) -eq 1").c_str()), 0);
  std::system(("rm -rf " + dir).c_str());
}

// Renaming over a FIFO would replace it with a plain file, so Open has to refuse before anything
// is written.
TEST(DownloadFileTest, NeverReplacesADeviceOrFifo) {
  char tmpl[] = "/tmp/legacydlXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DownloadFile f;
  EXPECT_FALSE(f.Open(fifo.c_str()));
  EXPECT_EQ(f.Error(), EINVAL);
  struct stat st {};
  // Checks the path itself after the refusal: it must still be a FIFO.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The FIFO is the single entry, so the refused Open left no temporary file either.
  EXPECT_EQ(std::system(("test $(ls " + dir + " | wc -l) -eq 1").c_str()), 0);
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
