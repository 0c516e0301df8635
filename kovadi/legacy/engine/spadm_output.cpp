// The engine's output sink, its log file and the printing of results.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

#include "base/cfgtempfile.h"
#include "common/report_output.h"
#include "common/user_file.h"
#include "common/secret_args.h"
#include "legacy/engine/spadm.h"

uint32_t g_verbo = 3;
uint32_t g_log = 0;
char g_logfile[160] = "kovadi.log";
char g_hdr_str[80] = "";
char* g_hdr = g_hdr_str;
char msg[256] = "";
FILE* g_fp = nullptr;

namespace {
constexpr char kRule[] = "*******************************************************\n";

void LogBanner(const char* lead, const char* what) {
  const time_t now = time(nullptr);
  char stamp[64];
  if (!ctime_r(&now, stamp)) std::snprintf(stamp, sizeof stamp, "?\n");
  std::fprintf(g_fp, "%s%s* kovadi log file %s at  %s%s", lead, kRule, what, stamp, kRule);
  qel::CheckReport(g_fp, g_logfile);
}

constexpr char kMask[] = "********";

// The text with the value of every "name=value" line whose name is a
// secret's replaced by the mask, line ends kept.
std::string MaskedForLog(const char* text) {
  std::string out(text);
  for (size_t line = 0; line < out.size();) {
    const size_t end = std::min(out.find('\n', line), out.size());
    const size_t eq = out.find('=', line);
    if (eq < end) {
      const size_t cr = out.rfind('\r', eq);
      const size_t start = cr != std::string::npos && cr >= line ? cr + 1 : line;
      std::string name = out.substr(start, eq - start);
      name.erase(0, name.find_first_not_of("# \t"));
      name.erase(name.find_last_not_of(" \t") + 1);
      if (qel::IsSecretObjectName(name)) {
        const size_t valueEnd = end > eq + 1 && out[end - 1] == '\r' ? end - 1 : end;
        out.replace(eq + 1, valueEnd - eq - 1, kMask);
        line = eq + 1 + std::strlen(kMask) + (end - valueEnd) + 1;
        continue;
      }
    }
    line = end + 1;
  }
  return out;
}
}  // namespace

int spadm_print(uint32_t cls, const char* text) {
  if (!text) return 0;
  // A failed write is said once and fails the run (common/report_output.h).
  if (cls & g_verbo) {
    std::fputs(text, stdout);
    qel::CheckReport(stdout);
  }
  if ((cls & g_log) && g_fp) {
    std::fputs(MaskedForLog(text).c_str(), g_fp);
    qel::CheckReport(g_fp, g_logfile);
  }
  return 0;
}

int spadm_printf(uint32_t cls, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return spadm_print(cls, text);
}

int spadm_start_log() {
  if (g_log == 0) return 0;
  // A new log file is private to its user; an existing one keeps its mode.
  // Only a regular file is appended to, through links the shared rule follows.
  std::string refused;
  g_fp = qel::FopenForWriting(g_logfile, true, 0600, &refused);
  if (!g_fp) {
    if (!refused.empty())
      spadm_printf(kSpadmErr, "%s\n", CfgLinkRefusalText(refused).c_str());
    else
      spadm_printf(kSpadmErr, "spadm: cannot open log file \"%s\"\n", g_logfile);
    return kSpadmRefused;
  }
  LogBanner("\n\n", "opened");
  return 0;
}

void spadm_stop_log() {
  if (!g_fp) return;
  LogBanner("\n", "closed");
  qel::CloseReport(g_fp, g_logfile);
  g_fp = nullptr;
}

int spadm_print_error(uint32_t code) {
  char text[256] = "";
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (lib && lib->libqelGetErrorString(code, text, sizeof text) == kLibqelSuccess && text[0]) {
    char line[400];
    std::snprintf(line, sizeof line, "%s ERROR - %s\n", g_hdr, text);
    if (std::strlen(line) > 75) std::snprintf(line, sizeof line, "%s ERROR \n%s\n", g_hdr, text);
    spadm_print(kSpadmErr, line);
  } else {
    spadm_printf(kSpadmOut, "%s Transport: ERROR: (RC=%d)\n", g_hdr, int(code));
  }
  return int(code);
}

int spadm_print_result(uint32_t status, const char* answer) {
  if (status != 0) {
    spadm_printf(kSpadmErr, "%s Firmware: ", g_hdr);
    spadm_print(kSpadmErr, answer);
  } else {
    spadm_print(kSpadmOut, answer);
  }
  return int(status);
}
