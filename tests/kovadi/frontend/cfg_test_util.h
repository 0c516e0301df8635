// Temporary directory and file helpers for the configuration-file tests.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Gives a test its own directory under /tmp and removes it with its files at the end of the scope.
// The two functions below write and read whole files in binary mode, so line ends stay as given.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kovadicfgXXXXXX";
    // mkdtemp fills in the X characters in place. If it fails, the path stays empty.
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    // unlink does not remove subdirectories, so tests should create only files here.
    for (const auto& name : Entries()) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
