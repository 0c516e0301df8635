/*
 * Supplies the network tests with a temporary directory, openssl certificates and child processes.
 * Run starts a program and waits for it, and MakeCertificates is a fixed series of such runs in
 * which later steps use files of earlier ones. Peer keeps its child running instead: it reads the
 * ports from the child's output before the constructor returns, and ends and reaps the child in
 * its destructor.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sorpen_test {

TempDir::TempDir() {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/sorpen-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // The overload with an error code reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// The pointers borrow the strings of argv, which must outlive the result. The closing null is how
// execvp finds the end.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

int Run(const std::vector<std::string>& argv, const std::string& outputFile) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args = Argv(argv);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit leaves the buffers and exit handlers copied from the
    // parent alone, and a program that cannot be started gives 127, not -1.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeCertificates(const std::string& dir) {
  auto check = [](int rc, const char* what) {
    if (rc != 0) {
      std::fprintf(stderr, "openssl failed: %s\n", what);
      std::abort();
    }
  };
  const std::string ecKey = "ec:" + dir + "/params.pem";
  check(Run({"openssl", "ecparam", "-name", "prime256v1", "-out", dir + "/params.pem"}), "ecparam");
  check(Run({"openssl", "req", "-x509", "-newkey", ecKey, "-nodes", "-keyout", dir + "/ca.key", "-out", dir + "/ca.pem",
             "-days", "2", "-subj", "/CN=Sorpen Test CA"}),
        "ca");
  check(Run({"openssl", "req", "-x509", "-newkey", ecKey, "-nodes", "-keyout", dir + "/self.key", "-out",
             dir + "/self.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
             "subjectAltName=IP:127.0.0.1,DNS:localhost"}),
        "self");
  struct Leaf {
    const char* name;
    const char* san;
  };
  for (Leaf leaf : {Leaf{"server", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                    Leaf{"other", "subjectAltName=DNS:other.example"}}) {
    const std::string base = dir + "/" + leaf.name;
    {
      // The block closes the stream, so the text is on file before openssl reads it in the signing
      // step.
      std::ofstream ext(base + ".ext");
      ext << leaf.san << "\n";
    }
    check(Run({"openssl", "req", "-newkey", ecKey, "-nodes", "-keyout", base + ".key", "-out", base + ".csr", "-subj",
               std::string("/CN=") + leaf.name}),
          "csr");
    check(Run({"openssl", "x509", "-req", "-in", base + ".csr", "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key",
               "-CAcreateserial", "-out", base + ".pem", "-days", "2", "-extfile", base + ".ext"}),
          "sign");
  }
}

Peer::Peer(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  int pipeFds[2];
  int inputFds[2];
  // Close-on-exec drops the pipe ends in the child when the program starts; the copies dup2 makes
  // on 0 and 1 do not inherit the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0 || pipe2(inputFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Standard input stays open until the peer is stopped (s_server ends at its end).
    dup2(inputFds[0], 0);
    dup2(pipeFds[1], 1);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args = Argv(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Without closing the parent's copy of the write end, a child that dies early would never show
  // as end of file below.
  close(pipeFds[1]);
  close(inputFds[0]);
  output_ = pipeFds[0];
  input_ = inputFds[1];
  // The first line names the ports; give a loaded machine time.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{output_, POLLIN, 0};
    // Wakes at least every 200 ms, so the deadline is checked even when the child prints nothing.
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (::read(output_, &c, 1) != 1) break;
    if (c == '\n') {
      if (line.rfind("ACCEPT ", 0) == 0) {
        ports_["accept"] = uint16_t(std::stoi(line.substr(line.rfind(':') + 1)));
        break;
      }
      if (line.find('=') != std::string::npos) {
        // A line such as "a=5000 b=5001" fills two entries. Lines of neither form are dropped, and
        // reading goes on.
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
          size_t eq = word.find('=');
          if (eq != std::string::npos) ports_[word.substr(0, eq)] = uint16_t(std::stoi(word.substr(eq + 1)));
        }
        break;
      }
      line.clear();
    } else {
      line += c;
    }
  }
  if (ports_.empty()) throw std::runtime_error("peer did not report its ports: " + argv[0]);
}

Peer::~Peer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
  if (input_ >= 0) close(input_);
}

uint16_t Peer::port(const std::string& name) const {
  auto it = ports_.find(name);
  if (it == ports_.end()) throw std::runtime_error("no port named " + name);
  return it->second;
}

int Peer::wait(int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The child is reaped and its number may be used again, so the destructor must not signal
      // it.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Also the result for a child ended by a signal, so -1 alone does not show that time ran out.
  return -1;
}

std::vector<std::string> ZvmpPeer(const std::vector<std::string>& args) {
  const char* src = std::getenv("QEL_SRC");
  std::string peers = std::string(src != nullptr ? src : SORPEN_TEST_SOURCE_ROOT) + "/tests/peers";
  std::vector<std::string> argv{"env", "PYTHONPATH=" + peers, "python3", "-m", "zvmp"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace sorpen_test
