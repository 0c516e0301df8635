// Helpers of the sorpen network tests: a temporary directory, test
// certificates made with openssl, and peer processes stopped by pid.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace sorpen_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a program (argument vector, no shell); its exit status, or -1.
int Run(const std::vector<std::string>& argv, const std::string& outputFile = "/dev/null");

// In dir: ca.pem/ca.key (a test CA), server.pem/server.key (from the CA, for
// 127.0.0.1 and localhost), self.pem/self.key (self-signed, same names),
// other.pem/other.key (from the CA, for other.example only). Aborts the test
// program when openssl fails.
void MakeCertificates(const std::string& dir);

// A child process whose first output line names its ports ("name=port ...",
// or "ACCEPT host:port" from openssl s_server). Stopped by its pid.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  uint16_t port(const std::string& name) const;
  // Waits for the peer to end by itself (up to seconds); its exit status or -1.
  int wait(int seconds);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::map<std::string, uint16_t> ports_;
};

// The command line that runs the Python controller peer.
std::vector<std::string> ZvmpPeer(const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);

}  // namespace sorpen_test
