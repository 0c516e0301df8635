// Output and error streams with optional timestamps, and the accumulated
// error messages of the framework.
#include <cstring>
#include <ctime>

#include "common/report_output.h"
#include "common/user_file.h"
#include "cvcmd.h"

namespace {

// A stream that is closed but named is opened for appending for one write.
// A failed write is said once and fails the run (common/report_output.h).
class StreamFor {
 public:
  StreamFor(CVCmdContext* ctx, bool toError) {
    stream_ = toError ? ctx->pErrStream : ctx->pOutStream;
    FILE* standard = toError ? stderr : stdout;
    const char* name = toError ? ctx->errFileName : ctx->outFileName;
    if (name[0]) name_ = name;
    if (stream_) {
      if (stream_ == standard) name_ = nullptr;
      return;
    }
    if (name_) stream_ = owned_ = qel::FopenForWriting(name_, true, 0600);
    if (!stream_) {
      stream_ = standard;
      name_ = nullptr;
    }
  }
  ~StreamFor() {
    if (owned_) qel::CloseReport(owned_, name_);
  }
  StreamFor(const StreamFor&) = delete;
  StreamFor& operator=(const StreamFor&) = delete;
  FILE* get() const { return stream_; }
  // The file's name; nullptr for a standard stream.
  const char* name() const { return name_; }

 private:
  FILE* stream_ = nullptr;
  FILE* owned_ = nullptr;
  const char* name_ = nullptr;
};

}  // namespace

int32_t CVCmdVPrint(CVCmdContext* ctx, bool toError, uint32_t level, const char* format, va_list ap) {
  if (!ctx || !format) return -2;
  void* save = nullptr;
  SMSetExportContext(&save, SMGetExportContext());
  StreamFor stream(ctx, toError);
  int32_t written = 0;
  if (level & ctx->flags & CVCMD_TS_MASK) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    char stamp[32] = "";
    if (localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &tm);
    written += std::fprintf(stream.get(), "[%.24s] ", stamp);
  }
  int n = std::vfprintf(stream.get(), format, ap);
  written = n < 0 ? n : written + n;
  // Standard error is not checked: it is where a failure is said.
  if (toError && !stream.name()) std::fflush(stream.get());
  else qel::CheckReport(stream.get(), stream.name());
  SMResetExportContext(save);
  return written;
}

int32_t CVCmdPrintf(CVCmdContext* ctx, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = CVCmdVPrint(ctx, false, CVCMD_LEVEL_DEFAULT, format, ap);
  va_end(ap);
  return n;
}

int32_t CVCmdPrintErrorf(CVCmdContext* ctx, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = CVCmdVPrint(ctx, true, CVCMD_LEVEL_DEFAULT, format, ap);
  va_end(ap);
  return n;
}

void CVCmdControlAddErrorMssgf(CVCmdContext* ctx, const char* format, ...) {
  if (!ctx || !format || std::strlen(format) > 127) return;
  char buf[256];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n <= 0) return;
  if (n > 255) {
    CVCmdPrintErrorf(ctx, "CVCmdControlAddErrorMssgf: ERROR: buffer overflow with size (%d)\nMessage format is (%s)\n",
                     n, format);
    return;
  }
  SMSSUTF8StrNCatUTF8Str(&ctx->errorText, buf, uint32_t(n));
}

void CVCmdPrintErrors(CVCmdContext* ctx) {
  if (!ctx || !ctx->errorText.pStr) return;
  for (uint32_t pos = 0; pos < ctx->errorText.length;) {
    const char* msg = ctx->errorText.pStr + pos;
    CVCmdPrintf(ctx, "Error! %s\n", msg);
    pos += uint32_t(std::strlen(msg)) + 1;
  }
}
