// The transport against the simulated controller, for what no subcommand
// reaches yet: uploads, redirects and empty answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/xml_http.h"

// Runs the XML-over-HTTPS session functions against Python peer processes and checks their result
// codes, their output buffers and the journal each peer keeps. The fixture makes a temporary
// folder with a key and certificate, starts each peer from a JSON script that fixes its answers,
// and ends the peers afterwards. A test starts its peer first, because the session needs the port
// that the peer reports through a file. It then connects, makes its calls and frees the session.
// The environment declared here is handed on to each peer.
extern char** environ;

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// Reads the command's output to its end; pclose then waits for the command to finish, so files it
// makes are there when this returns. If popen fails the result is an empty string.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

class XmlHttpAgainstPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/xmlhttpXXXXXX";
    dir_ = mkdtemp(tmpl);
    Shell("cd " + dir_ +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2 -subj /CN=127.0.0.1 "
        ">/dev/null 2>&1");
    xmlHttpIgnoreCertErrors(0, 1);
  }
  void TearDown() override {
    // The peers go before their folder does, since they keep their journals in it. SIGKILL cannot
    // be ignored, so the blocking waitpid returns, and it also reaps the child.
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    Shell("rm -rf " + dir_);
  }

  // Starts a peer with the given script; returns its port.
  int StartPeer(const std::string& name, const std::string& script, const std::string& host = "127.0.0.1",
                int port = 0) {
    std::string scriptPath = dir_ + "/" + name + ".json";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the peer is spawned.
    std::ofstream(scriptPath) << script;
    // Named after the peer, so a name may be used once in a test: a port file left by an earlier
    // peer would be read as the new one's.
    std::string portFile = dir_ + "/" + name + ".port";
    std::string peer = Env("QEL_SRC", ".") + "/tests/peers/newer_controller.py";
    std::vector<std::string> args = {"python3",   peer,       "--cert",   dir_ + "/c.pem", "--key", dir_ + "/k.pem",
                                     "--script",  scriptPath, "--journal", dir_ + "/" + name + ".journal",
                                     "--port-file", portFile, "--host",   host,           "--port", std::to_string(port)};
    // posix_spawnp wants char pointers ended by a null. They point into the strings of args, which
    // must stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    pids_.push_back(pid);
    // Up to 300 tries 50 ms apart, about 15 seconds. A missing or still empty port file fails the
    // extraction and counts as not ready.
    for (int i = 0; i < 300; ++i) {
      std::ifstream f(portFile);
      int p = 0;
      if (f >> p) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "peer did not start";
    return 0;
  }

  std::string Journal(const std::string& name) {
    std::ifstream f(dir_ + "/" + name + ".journal");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // The caller owns the session and frees it with xmlHttpFree. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  XmlHttpSession* Connect(int port, const char* host = "127.0.0.1") {
    XmlHttpSession* s = xmlHttpNew();
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(xmlHttpConnect(s, host, uint16_t(port), 1000), XMLHTTP_OK);
    return s;
  }

  std::string dir_;
  std::vector<pid_t> pids_;
};

// Byte i is i * 7 + 3 modulo 256: 3, 10, 17 and so on. Size 0 still creates the file, and the path
// comes back so the call can be used in place.
std::string WriteFile(const std::string& path, size_t size) {
  std::ofstream f(path, std::ios::binary);
  for (size_t i = 0; i < size; ++i) f.put(char(i * 7 + 3));
  return path;
}

TEST_F(XmlHttpAgainstPeer, UploadChunkMarks) {
  // Chunks hold up to 49152 bytes. A file that fits in one is marked 0; otherwise the first is 1,
  // those between are 2 and the last is 3. So 100000 bytes go as 49152, 49152 and 1696, marked 1,
  // 2, 3.
  struct Case {
    size_t size;
    const char* marks;
  } cases[] = {{1, "[0]"}, {49152, "[0]"}, {49153, "[1, 3]"}, {98304, "[1, 3]"}, {100000, "[1, 2, 3]"}};
  int port = StartPeer("up", R"({"putfile_verdict": 0})");
  XmlHttpSession* s = Connect(port);
  // The session id is set by hand in place of a login; without one xmlHttpPutFile answers
  // XMLHTTP_NOT_LOGGED_IN.
  std::snprintf(s->sid, sizeof s->sid, "s1");
  for (const Case& c : cases) {
    std::string file = WriteFile(dir_ + "/f" + std::to_string(c.size), c.size);
    EXPECT_EQ(xmlHttpPutFile(s, file.c_str(), "slot"), XMLHTTP_OK) << c.size;
  }
  xmlHttpFree(s);
  // The journal holds one line per chunk; check the marks and lengths it saw.
  std::string j = Journal("up");
  std::vector<int> marks;
  std::istringstream lines(j);
  std::string line;
  while (std::getline(lines, line)) {
    auto at = line.find("\"body\": \"");
    if (at == std::string::npos) continue;
    // The body is journalled as hex, two digits a byte. The search text is 9 characters long, and
    // 72 digits pass over bytes 0 to 35.
    std::string hex = line.substr(at + 9 + 72, 2);  // byte 36
    marks.push_back(std::stoi(hex, nullptr, 16));
  }
  // The five uploads in order: 0 | 0 | 1 3 | 1 3 | 1 2 3, nine chunks in all.
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 1, 3, 1, 3, 1, 2, 3}));
}

TEST_F(XmlHttpAgainstPeer, UploadVerdictsAndEmptyFile) {
  int port = StartPeer("v1", R"({"putfile_verdict": 1})");
  XmlHttpSession* s = Connect(port);
  std::string file = WriteFile(dir_ + "/small", 10);
  EXPECT_EQ(xmlHttpPutFile(s, file.c_str(), "slot"), XMLHTTP_NOT_LOGGED_IN);
  std::snprintf(s->sid, sizeof s->sid, "s1");
  EXPECT_EQ(xmlHttpPutFile(s, file.c_str(), "slot"), XMLHTTP_UPLOAD_REFUSED);
  std::string empty = WriteFile(dir_ + "/empty", 0);
  EXPECT_EQ(xmlHttpPutFile(s, empty.c_str(), "slot"), XMLHTTP_FAILURE);
  EXPECT_EQ(xmlHttpPutFile(s, (dir_ + "/absent").c_str(), "slot"), XMLHTTP_FAILURE);
  // Only a regular file is sent: a FIFO nobody writes and a device are refused at once.
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(xmlHttpPutFile(s, fifo.c_str(), "slot"), XMLHTTP_FAILURE);
  EXPECT_EQ(xmlHttpPutFile(s, "/dev/zero", "slot"), XMLHTTP_FAILURE);
  xmlHttpFree(s);
  // A peer's verdict is fixed by its script, so another verdict needs another peer and a new
  // session.
  int port5 = StartPeer("v5", R"({"putfile_verdict": 5})");
  s = Connect(port5);
  std::snprintf(s->sid, sizeof s->sid, "s1");
  EXPECT_EQ(xmlHttpPutFile(s, file.c_str(), "slot"), XMLHTTP_UPLOAD_REFUSED_OTHER);
  xmlHttpFree(s);
}

TEST_F(XmlHttpAgainstPeer, EmptyAnswerIsNoUploadVerdict) {
  int port = StartPeer("e", R"({"status": {"/cgi-bin/putfile": {"code": 200, "body": ""}}})");
  XmlHttpSession* s = Connect(port);
  std::snprintf(s->sid, sizeof s->sid, "s1");
  // Filled beforehand so that the check for an empty string proves a terminator was written. cap
  // goes in as the capacity, 64, and comes back as the answer's length, 0.
  char answer[64] = "junk";
  size_t cap = sizeof answer;
  EXPECT_EQ(xmlHttpSendMessage(s, "POST", "/cgi-bin/putfile", "s1", "x", 1, answer, &cap), XMLHTTP_OK);
  EXPECT_EQ(cap, 0u);
  EXPECT_STREQ(answer, "");
  std::string file = WriteFile(dir_ + "/one", 1);
  // The same empty answer is a success for the transport but a failure for an upload, which needs
  // a verdict in the body.
  EXPECT_EQ(xmlHttpPutFile(s, file.c_str(), "slot"), XMLHTTP_FAILURE);
  xmlHttpFree(s);
}

// Addresses of every length up to the 15 characters of a dotted one.
TEST_F(XmlHttpAgainstPeer, RedirectReconnectsToTheNamedAddressOnTheSamePort) {
  for (const std::string host : {"127.0.0.2", "127.100.100.100"}) {
    SCOPED_TRACE(host);
    const std::string to = "b" + std::to_string(host.size()), from = "a" + std::to_string(host.size());
    // The target starts first, because the redirecting peer must listen on the very port the
    // target was given. Both can hold that port since their addresses differ.
    int port = StartPeer(to, "{}", host);
    StartPeer(from, R"({"status": {"/cgi-bin/discover": {"code": 302, "location": ")" + host + R"("}}})",
              "127.0.0.1", port);
    XmlHttpSession* s = Connect(port);
    DiscoverInfo info;
    EXPECT_EQ(xmlHttpDiscover(s, &info), XMLHTTP_OK);
    EXPECT_STREQ(info.endpointType, "Tovik");
    EXPECT_STREQ(s->host, host.c_str());
    EXPECT_NE(Journal(to).find("/cgi-bin/discover"), std::string::npos);
    xmlHttpFree(s);
  }
}

TEST_F(XmlHttpAgainstPeer, EndlessRedirectsStop) {
  // The location is the peer's own address, so following it brings the same 302 again.
  int port = StartPeer("loop", R"({"status": {"/cgi-bin/discover": {"code": 302, "location": "127.0.0.1"}}})");
  XmlHttpSession* s = Connect(port);
  DiscoverInfo info;
  EXPECT_EQ(xmlHttpDiscover(s, &info), XMLHTTP_FAILURE);
  // The first request and three redirects.
  const std::string journal = Journal("loop");
  size_t requests = 0;
  for (size_t at = journal.find("/cgi-bin/discover"); at != std::string::npos; at = journal.find("/cgi-bin/discover", at + 1))
    ++requests;
  EXPECT_EQ(requests, 4u);
  xmlHttpFree(s);
}

TEST_F(XmlHttpAgainstPeer, ContentLengthBeyondTheBufferFails) {
  // Lengths that wrap when the header length is added to them, and one just too big.
  const char* lengths[] = {"-1", "18446744073709551615", "18446744073709551000", "4294967295", "65536"};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    // 2^64 is 18446744073709551616, so adding a 700-byte header to 18446744073709551000 in 64 bits
    // would give 84, which looks as if it fits.
    const char* length = lengths[i];
    std::string script = std::string(R"({"status": {"/cgi-bin/discover": {"code": 200, "body": "<RC>0x0</RC>", )") +
                         R"("content_length": ")" + length + R"("}}})";
    int port = StartPeer("cl" + std::to_string(i), script);
    XmlHttpSession* s = Connect(port);
    DiscoverInfo info;
    EXPECT_EQ(xmlHttpDiscover(s, &info), XMLHTTP_FAILURE) << length;
    xmlHttpFree(s);
  }
}

TEST_F(XmlHttpAgainstPeer, ExecReturnCodes) {
  int port = StartPeer("x", R"({"exec": {
      "c1": {"rc": "0x14000C", "output": "ignored"},
      "c2": {"rc": "0x2", "cmdrc": "0x0", "output": "two"},
      "c3": {"rc": "0x2", "cmdrc": "0x5", "output": "five"},
      "c4": {"rc": "0x0"},
      "c5": {"cmdrc": "0x0"},
      "c6": {"rc": "0x0", "cmdrc": "0x100000000", "output": "six"},
      "c7": {"rc": "0x100000000"}}})");
  XmlHttpSession* s = Connect(port);
  // A cmdrc other than 0 becomes the code (c3 gives 5); when it is 0 the rc does (c2 gives 2).
  // With no rc at all the code is 1 (c5).
  struct Case {
    const char* cmd;
    int result;
    uint32_t code;
    const char* out;
  } cases[] = {
      {"c1", 0, 0x14000C, ""}, {"c2", 0, 2, "two"}, {"c3", 0, 5, "five"}, {"c4", 0, 0, ""}, {"c5", 0, 1, ""},
      // Codes beyond 32 bits saturate as a 32-bit reader takes them, never wrap to success.
      {"c6", 0, 0xFFFFFFFF, "six"}, {"c7", -1, 0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // Starts at a value no case expects, so a call that leaves the code unset is noticed.
    uint32_t code = 99;
    EXPECT_EQ(xmlHttpExec(s, c.cmd, out, sizeof out, &code), c.result) << c.cmd;
    EXPECT_EQ(code, c.code) << c.cmd;
    EXPECT_STREQ(out, c.out) << c.cmd;
  }
  // Output larger than the caller's buffer is cut at its capacity.
  char tiny[3];
  uint32_t code = 0;
  EXPECT_EQ(xmlHttpExec(s, "c2", tiny, sizeof tiny, &code), 0);
  EXPECT_STREQ(tiny, "tw");
  // A command whose escaped form cannot fit the body is refused, not cut.
  std::string huge(500, '<');
  // In XML "<" is written as four characters, so 500 of them grow to 2000.
  EXPECT_EQ(xmlHttpExec(s, huge.c_str(), tiny, sizeof tiny, &code), XMLHTTP_FAILURE);
  xmlHttpFree(s);
}

}  // namespace
