// qeldump: the answers of several controller commands collected under
// banners, on the screen or in one file written whole.
#include <memory>
#include <new>
#include <string>

#include "base/cfgtempfile.h"
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_logs.h"
#include "legacy/transport/download_file.h"

namespace {

// Runs a fixed series of controller commands and writes each answer below a banner. spadm_qeldump
// picks the destination, allocates one answer buffer for the whole run and calls DumpOne for each
// command through its step lambda; DumpOne writes through Sink. A failed command does not stop the
// series, and the first nonzero code becomes the result. A failed write sets the shared lost flag,
// and the file is then not committed.
constexpr const char* kDumpCommands[] = {"getsysinfo", "coredump", "memmap", "netstat", "getssninfo"};
constexpr const char* kPumo3Command = "getp3sensors";
static_assert(sizeof kDumpCommands / sizeof kDumpCommands[0] == 5, "five sections on every controller");

std::string Banner(const char* title) {
  return std::string("\n/*******************************************************************\n*   ") + title +
         "\n********************************************************************/\n";
}

// The dump's destination: the screen, or a temporary file renamed when whole.
class Sink {
 public:
  explicit Sink(DownloadFile* file) : file_(file) {}
  // A null file_ selects the screen, where output counts as written, so lost can be set only in a
  // file run.
  bool Put(const std::string& text) {
    if (!file_) {
      spadm_print(kSpadmOut, text.c_str());
      return true;
    }
    return file_->Write(text.data(), text.size());
  }

 private:
  DownloadFile* file_;
};

int DumpOne(Sink* sink, const char* command, char* answer, bool* lost) {
  if (!sink->Put(Banner(command))) {
    spadm_printf(kSpadmErr, "%s ERROR: could not write header for \"%s\" command\n", g_hdr, command);
    *lost = true;
    return kSpadmRefused;
  }
  // The buffer is shared by the series, so it is emptied first; otherwise a command that fails
  // without an answer would repeat the previous section.
  answer[0] = '\0';
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, answer, &status);
  // The buffer has kSpadmAnswerSize + 1 bytes, so this index is in bounds and an answer of the
  // full size keeps its last character.
  answer[kSpadmAnswerSize] = '\0';
  if (rc != 0) spadm_put_transport_text(rc);
  if (!sink->Put(answer)) {
    spadm_printf(kSpadmErr, "%s ERROR: writing dump file.\n", g_hdr);
    *lost = true;
    return kSpadmRefused;
  }
  if (rc != 0) {
    spadm_print(kSpadmErr, answer);
    return rc;
  }
  return int(status);
}

}  // namespace

int spadm_qeldump(int argc, char** argv) {
  const char* path = nullptr;
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "f:")) != -1) {
    if (c != 'f') return kSpadmRefused;
    // The last name given receives the dump.
    path = spadm::optarg;
  }
  DownloadFile file;
  if (path && !file.Open(path)) {
    if (!file.RefusedLink().empty())
      spadm_printf(kSpadmErr, "%s\n", CfgLinkRefusalText(file.RefusedLink()).c_str());
    else
      spadm_printf(kSpadmErr, "%s ERROR: cannot open file \"%s\"\n", g_hdr, path);
    return kSpadmRefused;
  }
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize + 1]());
  if (!answer) return kSpadmRefused;
  Sink sink(path ? &file : nullptr);
  int result = 0;
  bool lost = !sink.Put(Banner("\n*   qeldump command\n*"));
  auto step = [&](const char* command) {
    const int rc = DumpOne(&sink, command, answer.get(), &lost);
    // Every section is collected; the first failure is the result.
    if (result == 0) result = rc;
  };
  for (const char* command : kDumpCommands) step(command);
  if (card_type == kCardPumo3) step(kPumo3Command);
  // A lost write skips Commit and replaces the collected result. A command that merely failed
  // still leaves a committed file, with its code returned below.
  if (path && (lost || !file.Commit())) {
    spadm_printf(kSpadmErr, "%s ERROR: writing dump file.\n", g_hdr);
    return kSpadmRefused;
  }
  return result;
}
