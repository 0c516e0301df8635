// Splitting a command line into words with the Windows quoting rules: the
// first word is the program name in double quotes.
#include <cstring>
#include <string>

#include "cvcmd.h"

namespace {

// Collects words; with no output buffers it only counts.
class WordSink {
 public:
  WordSink(char** argv, char* chars) : argv_(argv), chars_(chars) {}
  void Begin() {
    if (argv_) argv_[count_] = chars_ + used_;
  }
  void Put(char c) {
    if (chars_) chars_[used_] = c;
    ++used_;
  }
  void End() {
    Put('\0');
    ++count_;
  }
  int32_t count() const { return count_; }
  uint32_t used() const { return used_; }

 private:
  char** argv_;
  char* chars_;
  int32_t count_ = 0;
  uint32_t used_ = 0;
};

}  // namespace

int32_t CVCmdSplitCommandLine(const char* text, char** argv, char* chars, uint32_t* charCount) {
  if (!text) return 0;
  WordSink sink(argv, chars);
  const char* p = text;
  // The program name runs to the closing quote; the separator after it is skipped.
  if (*p == '"') {
    ++p;
    sink.Begin();
    while (*p && *p != '"') sink.Put(*p++);
    if (*p == '"') ++p;
    if (*p) ++p;
    sink.End();
  }
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    sink.Begin();
    bool inQuotes = false;
    while (*p && (inQuotes || (*p != ' ' && *p != '\t'))) {
      size_t n = 0;
      while (p[n] == '\\') ++n;
      if (p[n] != '"') {
        if (n == 0) {
          sink.Put(*p++);
        } else {
          for (size_t i = 0; i < n; ++i) sink.Put('\\');
          p += n;
        }
        continue;
      }
      for (size_t i = 0; i < n / 2; ++i) sink.Put('\\');
      p += n;  // at the quote
      if (n % 2 == 1) {
        sink.Put('"');
        ++p;
      } else if (inQuotes && p[1] == '"') {
        sink.Put('"');
        p += 2;
        inQuotes = !inQuotes;
      } else {
        ++p;
        inQuotes = !inQuotes;
      }
    }
    sink.End();
  }
  if (argv) argv[sink.count()] = nullptr;
  if (charCount) *charCount = sink.used();
  return sink.count();
}

char** CVCmdBuildArgv(const char* programName, const char* line, int32_t* argc) {
  std::string text = std::string("\"") + programName + "\" " + line;
  uint32_t chars = 0;
  int32_t count = CVCmdSplitCommandLine(text.c_str(), nullptr, nullptr, &chars);
  size_t pointers = sizeof(char*) * (size_t(count) + 1);
  char** argv = static_cast<char**>(SMAllocMem(uint32_t(pointers + chars)));
  if (!argv) return nullptr;
  CVCmdSplitCommandLine(text.c_str(), argv, reinterpret_cast<char*>(argv) + pointers, &chars);
  *argc = count;
  return argv;
}
