// Address rules, media path classification and the values kept of the
// command line and of the interactive mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/interactive.h"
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
      // the shortest image names, and a drive letter only when it stands alone
      {".img", true, true, ".img"},            {".iso", false, true, ".iso"},
      {"a:\\x", true, false, "a:\\x"},         {"d:\\x", false, false, "d:\\x"},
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

// The user name keeps its first 31 characters, the password its first 19,
// and the password's text is wiped from the arguments.
TEST(MorbayOptions, CommandLineValuesAreCut) {
  struct Case {
    std::string user, password;
    std::string keptUser, keptPassword;
  };
  const Case cases[] = {
      {std::string(31, 'u'), std::string(19, 'p'), std::string(31, 'u'), std::string(19, 'p')},
      {std::string(32, 'u'), std::string(20, 'p'), std::string(31, 'u'), std::string(19, 'p')},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"morbay", "-r", "10.0.0.1", "-u", c.user, "-p", c.password, "-f", "x.img"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Settings s;
    const ParseResult r = ParseCommandLine(int(words.size()), argv.data(), &s);
    EXPECT_EQ(r.action, Action::kLogin) << r.text;
    EXPECT_EQ(s.g_usr_name, c.keptUser);
    EXPECT_EQ(s.g_passwd, c.keptPassword);
    EXPECT_EQ(words[6], std::string(c.password.size(), '\0')) << "the password stays in the arguments";
  }
}

// The interactive mode on the given input (the one second it waits after
// the password included); the exit code it gives.
int Interactive(const std::string& input, Settings* settings) {
  int fds[2];
  if (::pipe(fds) != 0) return -100;
  const bool written = ::write(fds[1], input.data(), input.size()) == ssize_t(input.size());
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  Console console;
  testing::internal::CaptureStdout();
  const int code = written ? RunInteractive(console, settings) : -100;
  testing::internal::GetCapturedStdout();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return code;
}

// The port, the user name and the password as the interactive mode keeps
// them; every case quits at the media menu (exit 1) or is refused (8).
TEST(MorbayOptions, InteractiveAnswers) {
  struct Case {
    std::string port, user, password;
    int code;
    int keptPort;
  };
  const Case cases[] = {
      {"", std::string(31, 'u'), std::string(20, 'p'), 1, 443},  // the default port
      {"65535", "admin", "pw", 1, 65535},
      {"0000065535", "admin", "pw", 1, 65535},                   // ten digits
      {"65536", "admin", "pw", 8, 0},
      {"443", std::string(32, 'u'), "pw", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + " " + std::to_string(c.user.size()));
    Settings s;
    const std::string input = "1\n10.0.0.1\n" + c.port + "\n" + c.user + "\n" + c.password + "\n4\n";
    ASSERT_EQ(Interactive(input, &s), c.code);
    if (c.code != 1) continue;
    EXPECT_EQ(s.m_ipaddr, "10.0.0.1");
    EXPECT_EQ(s.m_sslPortNum, c.keptPort);
    EXPECT_EQ(s.g_usr_name, c.user);
    EXPECT_EQ(s.g_passwd, c.password.substr(0, 19));
  }
}

}  // namespace
}  // namespace morbay
