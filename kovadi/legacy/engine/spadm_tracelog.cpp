// gettracelog, coredump and clrqellog: texts the controller hands out in
// pieces that each name where the next one starts.
#include <cstring>
#include <string>

#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_logs.h"
#include "legacy/os/oscommon_number.h"

namespace {

constexpr char kMarker[] = "NEXTRECORD=";
constexpr int kPageLines = 24;
constexpr int kClearBudget = 255;

// Cuts the answer at the marker and reads the place after it; false when
// the answer holds no marker.
bool TakeMarker(std::string* answer, uint32_t* next) {
  const size_t at = answer->find(kMarker);
  if (at == std::string::npos) return false;
  *next = 0;
  OSCommonParseUnsigned(answer->c_str() + at + std::strlen(kMarker), 16, next);
  answer->resize(at);
  return true;
}

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text)
    if (c == '\n') ++lines;
  return lines;
}

// Keeps whole lines only (at most `most` when paging) and gives the number
// of characters left out, which the next request reads again.
size_t KeepLines(std::string* text, bool paging) {
  size_t keep = text->size();
  if (paging) {
    int seen = 0;
    for (size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\n' && ++seen == kPageLines) {
        keep = i + 1;
        break;
      }
    }
  }
  // A last line without its line feed comes again with the next piece,
  // unless the piece holds no line end at all.
  const size_t lastEnd = text->rfind('\n', keep == 0 ? 0 : keep - 1);
  if (lastEnd != std::string::npos && lastEnd + 1 < keep) keep = lastEnd + 1;
  const size_t dropped = text->size() - keep;
  text->resize(keep);
  return dropped;
}

}  // namespace

int spadm_gettracelog(int argc, char** argv) {
  bool counting = false;
  bool paging = false;
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "im")) != -1) {
    if (c == 'i') counting = true;
    else if (c == 'm') paging = true;
    else return kSpadmRefused;
  }
  if (counting && paging) {
    spadm_printf(kSpadmErr, "%s ERROR: INVALID ARGUMENT\n", g_hdr);
    return kSpadmRefused;
  }
  uint32_t family = 0;
  if (spadm_read_family(&family) != 0) return kSpadmRefused;
  const char* format = family == kSpadmFamilyWox ? "readsyslog 0x%x 4000" : "readsyslog -R 0x%x 4000";
  uint32_t offset = 0;
  int total = 0;
  int result = 0;
  for (int piece = 0;; ++piece) {
    if (piece == kSpadmMaxPieces) {
      spadm_printf(kSpadmErr, "%s ERROR: the trace log does not end\n", g_hdr);
      result = kSpadmRefused;
      break;
    }
    char command[64];
    std::snprintf(command, sizeof command, format, offset);
    std::string text;
    // A failure inside the listing is the command's result.
    if ((result = spadm_send_checked(command, &text)) != 0) break;
    uint32_t next = 0;
    if (!TakeMarker(&text, &next)) break;
    const size_t dropped = KeepLines(&text, paging);
    if (dropped > 0) next = next != 0 ? next - uint32_t(dropped) : offset + uint32_t(text.size());
    if (!counting) spadm_print(kSpadmOut, text.c_str());
    total += CountLines(text);
    if (next == 0 || next == offset) break;
    if (paging && !spadm_more()) break;
    offset = next;
  }
  if (counting) spadm_printf(kSpadmOut, "\r\nTotal Records: %d\r\n", total);
  return result;
}

int spadm_coredump(int, char**) {
  uint32_t offset = 0;
  for (int piece = 0; piece < kSpadmMaxPieces; ++piece) {
    char command[64];
    std::snprintf(command, sizeof command, "coredump  0x%x ", offset);
    std::string text;
    if (int rc = spadm_send_checked(command, &text)) return rc;
    uint32_t next = 0;
    const bool more = TakeMarker(&text, &next);
    spadm_print(kSpadmOut, text.c_str());
    if (!more || next == 0) return 0;
    if (next == offset) {
      spadm_printf(kSpadmErr, "%s ERROR: the QEL repeated coredump offset 0x%x\n", g_hdr, next);
      return kSpadmRefused;
    }
    offset = next;
  }
  spadm_printf(kSpadmErr, "%s ERROR: the coredump does not end\n", g_hdr);
  return kSpadmRefused;
}

int spadm_clrqellog(int argc, char** argv) {
  uint32_t family = 0;
  if (spadm_read_family(&family) != 0) return kSpadmRefused;
  std::string command = family == kSpadmFamilyWox ? "clearpumolog " : "clearpumolog  -R ";
  const size_t budget = kClearBudget - command.size();
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (words.size() + std::strlen(argv[i]) + 1 > budget) {
      // A text the controller refuses, rather than a command cut short.
      command = "!?";
      words.clear();
      break;
    }
    words += argv[i];
    words += ' ';
  }
  command += words;
  uint32_t status = 0;
  char buffer[kSpadmAnswerSize + 1] = "";
  const int rc = spadm_send_rec_cmd(command.c_str(), buffer, &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  buffer[kSpadmAnswerSize] = '\0';
  return spadm_print_result(status, buffer);
}
