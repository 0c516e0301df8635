// Output helpers, status messages, section titles and the version banner.
#include "frontend/output.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/objmgr_status.h"
#include "base/trace.h"
#include "common/report_output.h"

const char kKovadiVersion[] = "8.1.0";
const char kKovadiLocalConfigDisabledText[] =
    "Unable to perform requested operation. \n"
    "If the operation attempted was to configure PUMO, possible reason may be that \n"
    "Local Configuration using KOVADI is disabled.";

namespace {

constexpr size_t kPrintBufferSize = 65536;
constexpr char kErrorPrefix[] = "ERROR: ";
constexpr char kRule[] = "===============================================================================";
static_assert(sizeof kRule - 1 == 79);

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

// Formats into a heap buffer behind `prefix` and writes the bytes verbatim.
void WriteFormatted(std::FILE* stream, const char* prefix, bool newline, const char* format, va_list args) {
  Buffer buffer(static_cast<char*>(std::malloc(kPrintBufferSize)));
  if (!buffer) return;
  const int prefixLength = std::snprintf(buffer.get(), kPrintBufferSize, "%s", prefix);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer.get() + prefixLength, kPrintBufferSize - size_t(prefixLength), format, args);
  if (n >= 0 && size_t(prefixLength) + size_t(n) >= kPrintBufferSize) {
    // Longer than the usual buffer: take one that holds the whole text.
    const size_t size = size_t(prefixLength) + size_t(n) + 1;
    Buffer larger(static_cast<char*>(std::malloc(size)));
    if (larger) {
      std::snprintf(larger.get(), size, "%s", prefix);
      std::vsnprintf(larger.get() + prefixLength, size - size_t(prefixLength), format, again);
      buffer = std::move(larger);
    } else {
      n = -1;
    }
  }
  va_end(again);
  if (n >= 0) {
    std::fwrite(buffer.get(), 1, size_t(prefixLength) + size_t(n), stream);
    if (newline) std::fputc('\n', stream);
  }
}

// A terminal shows each line at once; a pipe or a file takes standard
// output in blocks.
bool LinesAtOnce() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// Flushes standard output; a failed write is noted.
void Flush() { qel::CheckReport(stdout); }

}  // namespace

// Everything written to standard output through the C library, this code's
// lines and the trace alike, goes through the one stream.
void KovadiOutputStart() { qel::ReportOutputStart("kovadi", kPrintBufferSize); }

int KovadiPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(stdout, "", true, format, args);
  va_end(args);
  if (LinesAtOnce()) Flush();
  return 1;
}

int KovadiPrintError(const char* format, ...) {
  // What standard output holds goes first, so that both keep their order
  // where they meet.
  Flush();
  va_list args;
  va_start(args, format);
  WriteFormatted(stderr, kErrorPrefix, true, format, args);
  va_end(args);
  std::fflush(stderr);
  return 1;
}

int KovadiPrintPartial(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(stdout, "", false, format, args);
  va_end(args);
  // Progress and prompts show at once, with the lines before them.
  Flush();
  return 1;
}

void KovadiFlushOutput() {}

int KovadiPrintStatus(uint32_t status) {
  switch (status) {
    case OBJMGR_OK:
      return 0;
    case OBJMGR_ACCESS_DENIED:
      KovadiPrintError("Insufficient user privileges to perform operation.");
      return 9;
    case OBJMGR_BAD_PARAMETER:
      KovadiPrintError("Invalid NIC IP address parameter specified.");
      return 1;
    default:
      KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
      return 1;
  }
}

void KovadiPrintSectionTitle(const char* title) {
  if (title == nullptr) return;
  KovadiPrint("%s", kRule);
  KovadiPrint(" %s", title);
  KovadiPrint("%s", kRule);
}

CfgSaveResult KovadiSaveWholeFile(const char* path, const void* data, size_t length, const char* cannotCreate,
                                  const char* cannotWrite) {
  std::string refusal;
  const CfgSaveResult saved = CfgSaveWholeFile(path, data, length, &refusal);
  switch (saved) {
    case CfgSaveResult::kOk: break;
    case CfgSaveResult::kLinkRefused: KovadiPrintError("%s", refusal.c_str()); break;
    case CfgSaveResult::kCannotCreate: KovadiPrintError("%s", cannotCreate); break;
    case CfgSaveResult::kCannotWrite: KovadiPrintError("%s", cannotWrite); break;
  }
  return saved;
}

int KovadiPrintVersion() {
  QEL_TRACE_DEBUG("Software Version\n");
  KovadiPrint("KOVADI version %s", kKovadiVersion);
  KovadiPrint("Copyright (c) the KOVADI authors.");
  KovadiPrint("All rights reserved.");
  return 0;
}

int KovadiVersion(KovadiContext* /*context*/, int argc, char** /*argv*/) {
  if (argc < 2) {
    KovadiPrint(" ");
    KovadiPrintVersion();
    KovadiPrint(" ");
  } else {
    KovadiPrintError("The specified subcommand does not take any options");
  }
  return 2;
}

int KovadiVersionHelp(KovadiContext* /*context*/) {
  KovadiPrint("version -- %s", "display the version info of KOVADI");
  KovadiPrint("\nUsage:\n");
  KovadiPrint("kovadi version\n");
  return 0;
}
