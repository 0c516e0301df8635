// Starts the simulated older controller and message-handler service for a
// test and stops them by pid; reads their journals.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace legacy_test {

inline std::string Source(const std::string& rel) {
  const char* src = std::getenv("QEL_SRC");
  return std::string(src ? src : ".") + "/" + rel;
}

class Peer {
 public:
  // python names the interpreter: Debian's own for peers that need Debian modules.
  Peer(const std::string& script, std::vector<std::string> args, const std::string& python = "python3") {
    char tmpl[] = "/tmp/legacypeerXXXXXX";
    dir_ = mkdtemp(tmpl);
    journal_ = dir_ + "/journal";
    std::vector<std::string> all = {python, Source("tests/peers/legacy/" + script), "--journal", journal_,
                                    "--ready-file", dir_ + "/ready"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The peer runs on the real clock even when the test runs under faketime.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("FAKETIME", 0) == 0) continue;
      envText.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : envText) envp.push_back(v.data());
    envp.push_back(nullptr);
    // The peer says "ready" on its standard output; a blocking read waits
    // for it on the real clock, also under faketime.
    int ready[2];
    if (pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    EXPECT_EQ(posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char word[6] = {};
    size_t got = 0;
    while (got < 5) {
      ssize_t n = read(ready[0], word + got, 5 - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    close(ready[0]);
    if (std::string(word) != "ready") ADD_FAILURE() << "peer " << script << " did not start";
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::string cmd = "rm -rf " + dir_;
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  std::string Journal() const {
    std::ifstream f(journal_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Journal lines holding the text.
  std::vector<std::string> Lines(const std::string& with) const {
    std::vector<std::string> out;
    std::istringstream in(Journal());
    for (std::string line; std::getline(in, line);)
      if (line.find(with) != std::string::npos) out.push_back(line);
    return out;
  }
  // The journal lines holding the text once there are `count` of them: the
  // peer writes a connection's close after the client has gone on.
  std::vector<std::string> WaitLines(const std::string& with, size_t count) const {
    std::vector<std::string> lines = Lines(with);
    for (int i = 0; i < 500 && lines.size() < count; ++i) {
      usleep(10000);
      lines = Lines(with);
    }
    return lines;
  }
  const std::string& Dir() const { return dir_; }

 private:
  pid_t pid_ = -1;
  std::string dir_;
  std::string journal_;
};

// A test-name suffix from a fault name ("bad-checksum" -> "bad_checksum").
inline std::string FaultName(const char* fault) {
  std::string n = fault;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

}  // namespace legacy_test
