// The engine's dump and certificate handlers called directly against the
// SPCMP peer: qeldump's file appears only whole, mode 0600, and a failed run
// never reads as success; a local run checks the firmware version first.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_ctl.h"
#include "legacy/engine/spadm_logs.h"
#include "legacy/transport/libqel_interface.h"
#include "legacy_peers.h"

using legacy_test::Peer;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// text search in the caller.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The words are taken by value because a handler gets writable char pointers; they stay alive
// until it returns. The closing null pointer follows the argv convention and is not counted in
// argc.
int Call(SpadmHandler handler, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return handler(int(words.size()), argv.data());
}

class SpcmpSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/qeldumpXXXXXX";
    dir_ = mkdtemp(tmpl);
    // The constructor waits for the peer's "ready", so the session below is not set up before the
    // peer has started. The address must match info.host.
    peer_ = std::make_unique<Peer>("spcmp_controller.py", std::vector<std::string>{"--host", "127.0.1.5"});
    LibqelSessionInfo info{};
    info.firstWord = 3;
    info.sessionKind = kLibqelSessionSpcmpTcp;
    info.authenticationKind = 3;
    std::strcpy(info.host, "127.0.1.5");
    std::strcpy(info.user, "root");
    std::strcpy(info.password, "calvin");
    info.port = -1;
    ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
    ASSERT_EQ(libqelInit(), 0u);
    // card_type and g_bRemote are globals that outlive a test; TearDown puts both back to 0 so
    // that the next test does not inherit them.
    card_type = kCardPumo3;
  }
  void TearDown() override {
    // peer_ is a member and is destroyed only after TearDown, so the session is closed while the
    // peer still runs, unless the test stopped it itself.
    libqelUninit();
    card_type = 0;
    g_bRemote = 0;
    std::string cmd = "rm -rf " + dir_;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // Looks for two fixed names only, so a file under another name goes unseen here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const char* n : {"dump", "other"}) {
      struct stat st {};
      if (stat((dir_ + "/" + n).c_str(), &st) == 0) names.push_back(n);
    }
    return names;
  }
  std::string dir_;
  std::unique_ptr<Peer> peer_;
};

using Qeldump = SpcmpSession;
using LocalCertificates = SpcmpSession;

TEST_F(Qeldump, LastNamedFileGetsEverySection) {
  const std::string file = dir_ + "/dump";
  // Two -f options are given on purpose: the later one must win and the earlier name must not be
  // created.
  ASSERT_EQ(Call(spadm_qeldump, {"qeldump", "-f", dir_ + "/other", "-f", file}), 0);
  const std::string text = Read(file);
  for (const char* name : {"qeldump command", "getsysinfo", "coredump", "memmap", "netstat", "getssninfo",
                           "getp3sensors"})
    EXPECT_NE(text.find(std::string("\n*   ") + name), std::string::npos) << name;
  EXPECT_NE(text.find("QEL Information:\nFirmware Version = 3.10\n"), std::string::npos);
  EXPECT_NE(text.find("Sensor 1: 35 C\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the last name is written; no temporary file is left.
  EXPECT_EQ(Entries(), std::vector<std::string>{"dump"});
  // Counts the directory's listing, which catches a leftover under a name Entries does not look
  // for.
  EXPECT_EQ(std::system(("test $(ls " + dir_ + " | wc -l) -eq 1").c_str()), 0);
}

TEST_F(Qeldump, FileThatCannotBeMadeIsRefused) {
  testing::internal::CaptureStdout();
  // The parent directory does not exist, so the output file cannot be created, and the handler
  // must say so with the full path.
  EXPECT_EQ(Call(spadm_qeldump, {"qeldump", "-f", dir_ + "/no/such/dump"}), kSpadmRefused);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: cannot open file \"" + dir_ + "/no/such/dump\"\n"), std::string::npos) << out;
  // An unknown option gives the same code as the file that cannot be made.
  EXPECT_EQ(Call(spadm_qeldump, {"qeldump", "-x"}), kSpadmRefused);
}

TEST_F(Qeldump, UnreachableControllerIsAFailure) {
  const std::string file = dir_ + "/dump";
  { std::ofstream(file) << "previous dump\n"; }
  // Destroying the peer kills it and waits for its end, so from here on nothing answers at the
  // address the session was set up for.
  peer_.reset();
  testing::internal::CaptureStdout();
  EXPECT_NE(Call(spadm_qeldump, {"qeldump", "-f", file}), 0);
  // Ends the capture; the text is dropped because only the return code and the file matter here.
  testing::internal::GetCapturedStdout();
  // The run is reported failed; the file holds the sections and their errors.
  const std::string text = Read(file);
  EXPECT_NE(text.find("\n*   getssninfo\n"), std::string::npos);
  // The old content must be gone even though the run failed: the new file replaces it and is not
  // appended.
  EXPECT_EQ(text.find("previous dump"), std::string::npos);
}

TEST_F(LocalCertificates, FirmwareVersionIsCheckedFirst) {
  g_bRemote = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Call(spadm_sslcsrgen, {"sslcsrgen", "-s"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0x0\r\n");
  const std::string journal = peer_->Journal();
  // "p3debug propget FIRMWARE_REVISION" in the frame before the command's.
  const size_t asked = journal.find("7033646562756720");
  // The version query is found by its bytes in hex, 70 33 64 and so on for "p3debug ", while the
  // command itself is journalled as a readable line.
  const size_t sent = journal.find("\"line\": \"sslcsrgen -s\"");
  EXPECT_NE(asked, std::string::npos);
  // find gives npos, the largest size_t, for a missing text. Without this check a command that was
  // never sent would still satisfy the order test below.
  EXPECT_NE(sent, std::string::npos);
  EXPECT_LT(asked, sent);
  // A remote run on this (Pumo 3) controller is refused before any request.
  g_bRemote = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Call(spadm_sslcertdownload, {"sslcertdownload"}), kSpadmRefused);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not supported remotely"), std::string::npos);
  // The journal is compared with the copy taken before the remote call, so one more request of
  // whatever kind would show.
  EXPECT_EQ(peer_->Journal(), journal);
}

struct VersionCase {
  const char* have;
  const char* want;
  int sign;
};

// A missing part counts as zero, so "2" equals "2.0", and an empty version is below "2.0". "2.10"
// against "2.9" is the case a plain text comparison would get wrong, since 10 is above 9 but '1'
// sorts before '9'.
constexpr VersionCase kVersions[] = {
    {"3.10", "2.0", 1}, {"10.0", "2.0", 1}, {"2.0", "2.0", 0},  {"2", "2.0", 0},   {"2.0.1", "2.0", 1},
    {"1.99", "2.0", -1}, {"1.9", "2.0", -1}, {"", "2.0", -1},    {"2.10", "2.9", 1},
};

TEST(VersionCompare, DottedNumbersCompareAsNumbers) {
  for (const VersionCase& c : kVersions) {
    const int got = spadm_compare_versions(c.have, c.want);
    // Brings the result down to -1, 0 or 1, so only its sign is tested: a result of 8 gives 1 - 0
    // = 1, and -8 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.have << " vs " << c.want;
  }
}

}  // namespace
