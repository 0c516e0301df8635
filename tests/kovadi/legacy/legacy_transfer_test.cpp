// File transfers of the older transports against their peers, each test in
// network and mount namespaces of its own: TFTP in type-7 frames through the
// message-handler peer, TFTP over HTTPS through the XML controller peer, and
// FTP against pyftpdlib, read back with Python's ftplib.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <tuple>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/transport/libqel_interface.h"
#include "legacy_peers.h"

using legacy_test::Peer;
using legacy_test::Source;

namespace {

constexpr const char* kDebianPython = "/usr/bin/python3";

std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

void Put(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// "" when equal, else where the two differ (no dump of binary data).
std::string Diff(const std::string& want, const std::string& got) {
  if (want == got) return "";
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  return "sizes " + std::to_string(want.size()) + " / " + std::to_string(got.size()) + ", first difference at " +
         std::to_string(i);
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0;
}

int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

// Python's ftplib against the FTP peer (ftp_check.py ARGS...), started
// without a shell: the checkout's path may hold any character. Its exit
// status, -1 when it did not run or end normally.
int FtpCheck(std::vector<std::string> args) {
  args.insert(args.begin(), {"python3", Source("tests/kovadi/legacy/ftp_check.py")});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens a remote session of the kind on the host.
// The session record of user root; set, not yet opened.
void SetSession(uint32_t kind, const char* host, const char* password, int32_t port = -1, const char* user = "root") {
  LibqelSessionInfo info{};
  info.firstWord = 3;
  info.sessionKind = kind;
  info.authenticationKind = 3;
  std::snprintf(info.host, sizeof info.host, "%s", host);
  std::snprintf(info.user, sizeof info.user, "%s", user);
  std::snprintf(info.password, sizeof info.password, "%s", password);
  info.port = port;
  ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
}

void OpenSession(uint32_t kind, const char* host, const char* password, int32_t port = -1) {
  SetSession(kind, host, password, port);
  ASSERT_EQ(libqelInit(), 0u);
}

const size_t kSizes[] = {0, 10, 2047, 2048, 4096, 5000, 300 * 1024};

// A temporary folder for the files on both sides.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/legacyxferXXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_EQ(mkdir((dir_ + "/remote").c_str(), 0755), 0);
  }
  void TearDown() override {
    libqelUninit();
    Shell("rm -rf " + dir_);
  }
  std::string Local(const std::string& name) const { return dir_ + "/" + name; }
  std::string Remote(const std::string& name) const { return dir_ + "/remote/" + name; }

  // Uploads, checks the peer's copy, downloads it again and checks ours.
  void RoundTrip(size_t size, const std::function<std::string(const std::string&)>& peerCopy) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string name = "file" + std::to_string(size) + ".bin";
    const std::string data = Bytes(size, unsigned(size) + 7);
    Put(Local(name), data);
    ASSERT_EQ(libqelPutFile(3, Local(name).c_str(), name.c_str()), 0u);
    EXPECT_EQ(Diff(data, peerCopy(name)), "");
    const std::string back = Local("back-" + name);
    Put(back, "old contents");
    chmod(back.c_str(), 0644);
    ASSERT_EQ(libqelGetFile(3, back.c_str(), name.c_str()), 0u);
    EXPECT_EQ(Diff(data, Get(back)), "");
    EXPECT_EQ(Mode(back), 0600u);
  }

  // A failed download leaves the file that was there.
  void FailedGetKeepsFile(LibqelStatus expected, const char* remote) {
    const std::string keep = Local("keep");
    Put(keep, "precious");
    EXPECT_EQ(libqelGetFile(3, keep.c_str(), remote), expected);
    EXPECT_EQ(Get(keep), "precious");
    EXPECT_EQ(Shell("ls " + dir_ + " | grep -q 'keep\\.'"), 256) << "temporary file left behind";
  }

  // An upload's source that is no regular file (a FIFO without a writer,
  // a device, a folder) is refused before anything is sent.
  void NoFileSourceIsRefused(LibqelStatus expected) {
    ASSERT_EQ(mkfifo(Local("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Local("folder").c_str(), 0700), 0);
    for (const std::string& source : {Local("fifo"), std::string("/dev/null"), Local("folder")}) {
      SCOPED_TRACE(source);
      EXPECT_EQ(libqelPutFile(3, source.c_str(), "sent"), expected);
      EXPECT_EQ(access(Remote("sent").c_str(), F_OK), -1);
    }
  }

  std::string dir_;
};

// --- TFTP in type-7 frames through the message-handler service --------------

class LocalTransfer : public Transfer {
 protected:
  void SetUp() override {
    Transfer::SetUp();
    peer_ = std::make_unique<Peer>("message_handler.py", std::vector<std::string>{"--files", dir_ + "/remote"});
    ASSERT_EQ(libqelSetTransport(kLibqelTransportPipe), 0u);
    ASSERT_EQ(libqelInit(), 0u);
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << peer_->Journal().substr(0, 3000);
    Transfer::TearDown();
  }
  std::unique_ptr<Peer> peer_;
};

TEST_F(LocalTransfer, FilesArriveWhole) {
  for (size_t size : kSizes) RoundTrip(size, [&](const std::string& n) { return Get(Remote(n)); });
  // A file of whole blocks ends with an empty block, so the peer saw its end.
  const auto blocks = peer_->Lines("\"event\": \"tftp-block\", \"block\": 3, \"length\": 0");
  EXPECT_EQ(blocks.size(), 1u);  // the 4096-byte file
  // Every frame of a transfer carries one sequence number.
  const auto frames = peer_->Lines("\"first\": 112");
  ASSERT_FALSE(frames.empty());
  EXPECT_NE(frames[0].find("\"seq\": 0,"), std::string::npos);
}

TEST_F(LocalTransfer, MissingRemoteFileFails) { FailedGetKeepsFile(kLibqelTftpReadFailed, "nosuch"); }

TEST_F(LocalTransfer, NoFileSourceIsRefused) { NoFileSourceIsRefused(kLibqelLocalOpenFailed); }

TEST_F(LocalTransfer, MissingLocalFileFails) {
  EXPECT_EQ(libqelPutFile(3, Local("absent").c_str(), "x"), kLibqelLocalOpenFailed);
  EXPECT_EQ(libqelGetFile(3, (dir_ + "/no/such/dir/f").c_str(), "x"), kLibqelLocalOpenFailed);
}

TEST(LocalTransferFaults, AcknowledgementsFallingBehindEndTheWrite) {
  char tmpl[] = "/tmp/legacyxferXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  Peer peer("message_handler.py", {"--files", dir, "--fault", "ack-behind"});
  ASSERT_EQ(libqelSetTransport(kLibqelTransportPipe), 0u);
  ASSERT_EQ(libqelInit(), 0u);
  Put(dir + "/f", Bytes(100, 1));
  // Block 1 acknowledged as block 0 again and again: bounded resends, then 532.
  EXPECT_EQ(libqelPutFile(3, (dir + "/f").c_str(), "f"), kLibqelTftpWriteFailed);
  EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 1u + 1u + size_t(6));  // request, block, resends
  libqelUninit();
  Shell("rm -rf " + dir);
}

// --- TFTP over HTTPS through the XML controller --------------------------------

class HttpsTransfer : public Transfer {
 protected:
  // Port 443 is the one a session without a port of its own connects to.
  void Start(const std::string& fault = "none", bool open = true, int port = 8443) {
    ASSERT_EQ(Shell("cd " + dir_ +
                    " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2"
                    " -subj /CN=127.0.1.7 -addext subjectAltName=IP:127.0.1.7 >/dev/null 2>&1"),
              0);
    peer_ = std::make_unique<Peer>(
        "xml_controller.py", std::vector<std::string>{"--host", "127.0.1.7", "--port", std::to_string(port), "--cert",
                                                      dir_ + "/c.pem", "--key", dir_ + "/k.pem", "--files",
                                                      dir_ + "/remote", "--password", "pa%ss", "--fault", fault});
    if (open) OpenSession(kLibqelSessionXmlHttps, "127.0.1.7", "pa%ss", port == 443 ? -1 : port);
  }
  void TearDown() override {
    if (HasFailure() && peer_) std::cerr << peer_->Journal().substr(0, 4000);
    Transfer::TearDown();
  }
  std::unique_ptr<Peer> peer_;
};

TEST_F(HttpsTransfer, FilesArriveWhole) {
  Start();
  for (size_t size : kSizes) RoundTrip(size, [&](const std::string& n) { return Get(Remote(n)); });
  // The password travels with its '%' doubled, and the file packets as octet streams.
  EXPECT_EQ(peer_->Lines("user=root&passwd=pa%%ss").size(), 1u);
  const auto posts = peer_->Lines("/cgi/tftp_process");
  ASSERT_FALSE(posts.empty());
  EXPECT_NE(posts[0].find("[\"Content-Type\", \"application/octet-stream\"]"), std::string::npos);
  // A 2048-byte file is block 1 of 2048 bytes and then block 2 without data.
  EXPECT_EQ(peer_->Lines("\"event\": \"tftp-block\", \"block\": 2, \"length\": 0").size(), 1u);
}

TEST_F(HttpsTransfer, NoFileSourceIsRefused) { NoFileSourceIsRefused(kLibqelLocalOpenFailed); }

TEST_F(HttpsTransfer, BadReplyChecksumIsAFailure) {
  Start("bad-checksum");
  FailedGetKeepsFile(kLibqelTftpReadFailed, "any");
}

TEST_F(HttpsTransfer, ErrorPacketIsAFailure) {
  Start("error-mid-read");
  Put(Remote("big"), Bytes(5000, 3));
  FailedGetKeepsFile(kLibqelTftpReadFailed, "big");
  FailedGetKeepsFile(kLibqelTftpReadFailed, "nosuch");
}

TEST_F(HttpsTransfer, AcknowledgementBehindIsResentBoundedly) {
  Start("ack-behind");
  Put(Local("f"), Bytes(10, 2));
  EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), kLibqelTftpWriteFailed);
  EXPECT_EQ(peer_->Lines("/cgi/tftp_process").size(), 1u + 1u + size_t(6));  // request, block, resends
}

// --- FTP, server named by the controller ---------------------------------------

class FtpTransfer : public Transfer {
 protected:
  void Start(const std::string& base = "127.0.2.1", std::vector<std::string> ftpArgs = {},
             const std::string& password = "ftppass", const std::string& ftpHost = "127.0.2.2") {
    Put(dir_ + "/objects.json", "{\"16.2.0\": \"" + base + "\", \"16.6.0\": \"ftpuser\", \"16.7.0\": \"0\", " +
                                    "\"16.8.0\": \"" + password + "\"}");
    spcmp_ = std::make_unique<Peer>("spcmp_controller.py", std::vector<std::string>{
                                                               "--host", "127.0.1.5", "--objects", dir_ + "/objects.json"});
    std::vector<std::string> args = {"--host", ftpHost, "--root", dir_ + "/remote"};
    args.insert(args.end(), ftpArgs.begin(), ftpArgs.end());
    ftp_ = std::make_unique<Peer>("ftp_server.py", args, kDebianPython);
    OpenSession(kLibqelSessionSpcmpTcp, "127.0.1.5", "calvin");
  }
  // What the FTP server holds under the name, fetched with Python's ftplib.
  std::string ReadBack(const std::string& name) {
    const std::string out = Local("ftplib-" + name);
    if (FtpCheck({"get", "127.0.2.2", "ftpuser", "ftppass", name, out}) != 0) return "<ftplib failed>";
    return Get(out);
  }
  std::unique_ptr<Peer> spcmp_;
  std::unique_ptr<Peer> ftp_;
};

TEST_F(FtpTransfer, FilesArriveWhole) {
  Start();
  for (size_t size : kSizes) RoundTrip(size, [&](const std::string& n) { return ReadBack(n); });
}

TEST_F(FtpTransfer, FileStoredByFtplibIsDownloaded) {
  Start();
  const std::string data = Bytes(70000, 9);
  Put(Local("src"), data);
  ASSERT_EQ(FtpCheck({"put", "127.0.2.2", "ftpuser", "ftppass", Local("src"), "placed.bin"}), 0);
  ASSERT_EQ(libqelGetFile(3, Local("got").c_str(), "placed.bin"), 0u);
  EXPECT_EQ(Diff(data, Get(Local("got"))), "");
  EXPECT_EQ(Mode(Local("got")), 0600u);
}

TEST_F(FtpTransfer, MissingRemoteFileFails) {
  Start();
  FailedGetKeepsFile(kLibqelFileGetFailed, "nosuch");
}

TEST_F(FtpTransfer, NoFileSourceIsRefused) {
  Start();
  NoFileSourceIsRefused(kLibqelFilePutFailed);
}

TEST_F(FtpTransfer, WrongPasswordFails) {
  Start("127.0.2.1", {}, "wrong");
  Put(Local("f"), "data");
  EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), kLibqelFilePutFailed);
}

TEST_F(FtpTransfer, PassiveReplyNamingAnotherHostIsRefused) {
  Start("127.0.2.1", {"--mode", "no-port", "--masquerade", "10.9.9.9"});
  Put(Local("f"), "data");
  EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), kLibqelFilePutFailed);
  EXPECT_EQ(Get(Remote("f")), "");
}

TEST_F(FtpTransfer, PassiveReplyNamingThePeerIsFollowed) {
  Start("127.0.2.1", {"--mode", "no-port", "--masquerade", "127.0.2.2"});
  Put(Local("f"), "data");
  EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), 0u);
  EXPECT_EQ(ReadBack("f"), "data");
}

TEST_F(FtpTransfer, ReplyLineLongerThanTheBufferFailsAtOnce) {
  Start("127.0.2.1", {"--mode", "endless-line"});
  Put(Local("f"), "data");
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), kLibqelFilePutFailed);
  // Reading on would take the whole mebibyte and then the reply time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// The server is the base address plus one: a base ending in 253 names .254,
// one ending in 254 is refused (a server waits at .255 all the same).
TEST_F(FtpTransfer, ServerAddressBaseEndingIn253AndIn254) {
  for (const auto& [base, server, expected] : {std::tuple{"127.0.2.253", "127.0.2.254", kLibqelSuccess},
                                                std::tuple{"127.0.2.254", "127.0.2.255", kLibqelFilePutFailed}}) {
    SCOPED_TRACE(base);
    libqelUninit();
    spcmp_.reset();
    ftp_.reset();
    Start(base, {}, "ftppass", server);
    Put(Local("f"), "data");
    EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), expected);
    EXPECT_EQ(Get(Remote("f")), expected == kLibqelSuccess ? "data" : "");
    std::remove(Remote("f").c_str());
  }
}

// A reply holds at most 256 lines after its first one, and a line at most
// 4,095 bytes before its line feed ("220-", the banner and "\r").
TEST_F(FtpTransfer, GreetingAtItsLimitsAndOnePast) {
  for (const auto& [option, value, expected] : {std::tuple{"--greeting-lines", "256", kLibqelSuccess},
                                                 std::tuple{"--greeting-lines", "257", kLibqelFilePutFailed},
                                                 std::tuple{"--banner-width", "4090", kLibqelSuccess},
                                                 std::tuple{"--banner-width", "4091", kLibqelFilePutFailed}}) {
    SCOPED_TRACE(std::string(option) + " " + value);
    libqelUninit();
    spcmp_.reset();
    ftp_.reset();
    Start("127.0.2.1", {option, value});
    Put(Local("f"), "data");
    EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), expected);
    EXPECT_EQ(Get(Remote("f")), expected == kLibqelSuccess ? "data" : "");
    std::remove(Remote("f").c_str());
  }
}

// The kind is the low byte of the ZUB type: 3 and 0x103 go to the server,
// 0x13 and 0x83 are refused before any connection.
TEST_F(FtpTransfer, ZubTypeIsItsLowByte) {
  Start();
  Put(Local("f"), "data");
  for (const auto& [type, expected] : {std::pair{0x103u, kLibqelSuccess}, std::pair{0x13u, kLibqelFilePutFailed},
                                       std::pair{0x83u, kLibqelFilePutFailed}}) {
    SCOPED_TRACE(type);
    std::remove(Remote("f").c_str());
    EXPECT_EQ(libqelPutFile(type, Local("f").c_str(), "f"), expected);
    EXPECT_EQ(Get(Remote("f")), expected == kLibqelSuccess ? "data" : "");
  }
}

TEST_F(FtpTransfer, ServerAddressBaseIsChecked) {
  for (const char* base : {"127.0.2.254", "127.0.2.0", "nodots"}) {
    SCOPED_TRACE(base);
    libqelUninit();
    spcmp_.reset();
    ftp_.reset();
    Start(base);
    Put(Local("f"), "data");
    EXPECT_EQ(libqelPutFile(3, Local("f").c_str(), "f"), kLibqelFilePutFailed);
  }
}

}  // namespace

namespace {
// An answer body of 8,192 bytes is read; one of 8,193 is refused whole.
TEST_F(HttpsTransfer, AnswerBodyOf8192BytesAndOneMore) {
  for (const auto& [length, result] : {std::pair{8192, kLibqelSuccess}, std::pair{8193, kLibqelHttpFailed}}) {
    SCOPED_TRACE(length);
    Start("body-" + std::to_string(length));
    std::vector<char> text(8192, 'x');
    uint32_t status = 7;
    EXPECT_EQ(libqelObjectName(3, "getniccfg", text.data(), uint32_t(text.size()), &status), result);
    if (result == kLibqelSuccess) {
      EXPECT_EQ(status, 0u);
      // The body less "<RC>0x0</RC><CMDOUTPUT>" and "</CMDOUTPUT>": 8,157 characters.
      const std::string output = "NIC Enabled = 1\nIP Address = 192.168.0.120\n";
      EXPECT_EQ(std::string(text.data()), output + std::string(8157 - output.size(), ' '));
    }
    libqelUninit();
    peer_.reset();
  }
}

// A proxy's refusal (403, 407) is a code of its own, tried three times; other
// statuses are not.
TEST_F(HttpsTransfer, ProxyRefusalsAtLogin) {
  for (const auto& [status, proxy] : {std::pair{403, true}, std::pair{407, true}, std::pair{408, false}}) {
    SCOPED_TRACE(status);
    Start("status-" + std::to_string(status), false);
    SetSession(kLibqelSessionXmlHttps, "127.0.1.7", "pa%ss", 8443);
    const LibqelStatus rc = libqelInit();
    if (proxy) {
      EXPECT_EQ(rc, kLibqelProxyRefused);
      EXPECT_EQ(peer_->Lines("/cgi/login_rkovadi").size(), 3u);
    } else {
      EXPECT_NE(rc, kLibqelProxyRefused);
      EXPECT_NE(rc, kLibqelSuccess);
    }
    libqelUninit();
    peer_.reset();
  }
}

// The login form, each '%' doubled, holds 1,023 bytes: "user=" 255 '%'s
// "&passwd=" 250 '%'s goes out, one more byte does not.
TEST_F(HttpsTransfer, LoginFormAtItsRoomAndOnePast) {
  for (const auto& [password, sent] : {std::pair{std::string(250, '%'), true},
                                       std::pair{std::string(250, '%') + "a", false}}) {
    SCOPED_TRACE(password.size());
    Start("none", false);
    SetSession(kLibqelSessionXmlHttps, "127.0.1.7", password.c_str(), 8443, std::string(255, '%').c_str());
    EXPECT_EQ(libqelInit(), sent ? kLibqelAuthenticationFailed : kLibqelLoginFailed);
    EXPECT_EQ(peer_->Lines("/cgi/login_rkovadi").size(), sent ? 1u : 0u);
    libqelUninit();
    peer_.reset();
  }
}

// A host of six characters is no address; one of seven is tried (and, in
// this namespace, cannot be reached).
TEST(HttpsSession, HostOfSevenCharactersIsTried) {
  for (const auto& [host, rc] : {std::pair{"1.2.3.", kLibqelInvalidParameter}, std::pair{"1.2.3.4", kLibqelConnectFailed}}) {
    SCOPED_TRACE(host);
    SetSession(kLibqelSessionXmlHttps, host, "pw", 8443);
    EXPECT_EQ(libqelInit(), rc);
    libqelUninit();
  }
}

TEST_F(HttpsTransfer, SessionWithoutAPortUses443) {
  Start("none", true, 443);
  char out[64];
  uint32_t status = 7;
  ASSERT_EQ(libqelObjectIdGet(3, 1, 2, 0, out, sizeof out, &status), 0u);
  EXPECT_STREQ(out, "5");
  EXPECT_EQ(peer_->Lines("user=root&passwd=pa%%ss").size(), 1u);
}

// Commands and object reads in the Hvr envelope, on the same logged-in session.
TEST_F(HttpsTransfer, CommandsAndObjects) {
  Start();
  char out[64];
  uint32_t status = 7;
  ASSERT_EQ(libqelObjectIdGet(3, 1, 2, 0, out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_STREQ(out, "5");
  char text[4096];
  ASSERT_EQ(libqelObjectName(3, "getniccfg", text, sizeof text, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_STREQ(text, "NIC Enabled = 1\nIP Address = 192.168.0.120\n");
  // Output as long as the buffer is cut one character short, for its end.
  const std::string full = "NIC Enabled = 1\nIP Address = 192.168.0.120\n";
  std::vector<char> exact(full.size());
  ASSERT_EQ(libqelObjectName(3, "getniccfg", exact.data(), uint32_t(exact.size()), &status), 0u);
  EXPECT_EQ(std::string(exact.data()), full.substr(0, full.size() - 1));
  // The value is written between double quotes, the command escaped.
  ASSERT_EQ(libqelObjectIdSet(3, 4, 1, 2, "a<b&c", &status), 0u);
  EXPECT_EQ(peer_->Lines("<CMDINPUT>setoid -G4 -O1 -i2 &quot;a&lt;b&amp;c&quot;</CMDINPUT>").size(), 1u);
  // An object the controller does not have: its status comes back as the result.
  EXPECT_EQ(libqelObjectIdGet(3, 9, 9, 0, out, sizeof out, &status), 0xFEu);
  // Output too long for the caller's buffer.
  EXPECT_EQ(libqelObjectIdGet(3, 1, 2, 0, out, 1, &status), kLibqelBufferTooSmall);
  // Codes 99 and 0x14000C end the session; the one below 99 is a status.
  EXPECT_EQ(libqelObjectName(3, "status 98", text, sizeof text, &status), kLibqelSuccess);
  EXPECT_EQ(status, 98u);
  EXPECT_EQ(libqelObjectName(3, "status 99", text, sizeof text, &status), kLibqelLoginRefused);
  EXPECT_EQ(libqelObjectName(3, "status 1310732", text, sizeof text, &status), kLibqelLoginRefused);
}
}  // namespace
