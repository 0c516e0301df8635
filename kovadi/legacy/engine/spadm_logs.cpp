// getqellog and getsel: the controller's logs read page by page, and the
// helpers the log and dump commands share.
#include "legacy/engine/spadm_ctl.h"
#include "legacy/engine/spadm_logs.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "frontend/terminal.h"
#include "legacy/engine/spadm.h"
#include "legacy/os/oscommon_number.h"

namespace {

// Prints two controller logs piece by piece. Both commands gather their options into a LogOptions
// whose text becomes the command prefix, then add a start and a count for each request and send it
// through spadm_send_checked, which hands back only answers with a zero status. getqellog follows
// the next-record number in each answer's trailer, while getsel first asks for the entry total and
// walks a skip value towards it. With -i both leave through InfoOnly before any paging starts.
constexpr int kPageLines = 24;
constexpr int kPageRawRecords = 12;
// These three count back from the end of a getqellog answer: the last 55 characters are cut before
// printing, the next record is parsed from 44 before the end and the count from 30 before it. Both
// numbers lie inside the trailer, so one size check against kTrailer covers all the reads.
constexpr size_t kTrailer = 55;
constexpr size_t kTrailerNext = 44;
constexpr size_t kTrailerCount = 30;
// The two buffer sizes are only shown in the -V line; the answers themselves are read into buffers
// based on kSpadmAnswerSize.
constexpr int kQelLogBuffer = 4096;
constexpr int kSelBuffer = 4095;
constexpr size_t kCommandRoom = 300;

struct LogOptions {
  std::string appended;
  // Needed beside count because "-c 0" must be refused, while no -c at all means no limit.
  bool countGiven = false;
  int count = 0;
  uint32_t start = 0;
  int verbosity = 0;
  bool paging = false;
  bool info = false;
  bool noHeaders = false;
  bool raw = false;
  bool delayGiven = false;
};

// A count as typed: a number with base prefixes, or a negative one.
bool ParseCount(const char* text, int* count) {
  // The minus is taken off here because spadm_parse_number refuses signs. "-5" therefore parses as
  // -5 and fails later on the test for at least 1, while "--5" fails here.
  const bool negative = text[0] == '-';
  uint32_t value = 0;
  if (!spadm_parse_number(negative ? text + 1 : text, &value) || value > 0x7FFFFFFF) return false;
  *count = negative ? -int(value) : int(value);
  return true;
}

int InvalidCount() {
  spadm_printf(kSpadmErr, "%s ERROR: Invalid record count [-c], must be >= 1\n", g_hdr);
  return kSpadmRefused;
}

// -i alone sends the text and prints the answer; with other words it is refused.
int InfoOnly(int argc, const std::string& text) {
  if (argc != 2) {
    spadm_printf(kSpadmErr, "%s ERROR: INVALID ARGUMENT\n", g_hdr);
    return kSpadmRefused;
  }
  // The buffer is zeroed, so it holds an empty string if the send writes nothing.
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(text.c_str(), answer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  return spadm_print_result(status, answer.get());
}

// The last run of decimal digits of text: its value, and where it starts.
bool LastNumber(const std::string& text, int* value, size_t* at) {
  // Two backward scans: past everything after the last digit, then over the digits. "Total 42\n"
  // gives the value 42 at offset 6.
  size_t end = text.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return false;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  uint32_t n = 0;
  if (!OSCommonParseUnsigned(text.substr(begin, end - begin).c_str(), 10, &n) || n > 0x7FFFFFFF) return false;
  *value = int(n);
  *at = begin;
  return true;
}

int NoEntryCount() {
  spadm_printf(kSpadmErr, "%s ERROR: can't get number of log entry.\n", g_hdr);
  return kSpadmRefused;
}

int BadTrailer() {
  spadm_printf(kSpadmErr, "%s ERROR: the QEL log answer has no record trailer\n", g_hdr);
  return kSpadmRefused;
}

}  // namespace

bool spadm_parse_number(const char* text, uint32_t* value) {
  // The null and empty tests must come before the sign tests, which read the first character.
  return text && *text && *text != '-' && *text != '+' && OSCommonParseWhole(text, 0, value);
}

int spadm_read_family(uint32_t* family) {
  char value[80] = "";
  uint32_t status = 0;
  const LibqelInterfaceRecord* lib = spadm_ctl_lib();
  // One byte less than the buffer is offered, so the zero at its end survives and the text stays
  // terminated. A missing library record takes the same error path as a failed read.
  const LibqelStatus rc =
      lib ? lib->libqelObjectIdGet(g_zubType, 1, 2, 0, value, sizeof value - 1, &status) : kLibqelUnknownFailure;
  if (rc != kLibqelSuccess || status != 0) {
    spadm_printf(kSpadmErr, "%s ERROR: objectIdGet failure for pfTypeStr RC = %d\n", g_hdr,
                 int(rc != kLibqelSuccess ? rc : status));
    return kSpadmRefused;
  }
  *family = 0;
  OSCommonParseUnsigned(value, 16, family);
  return 0;
}

bool spadm_more() {
  // One key answers; the end of input stops the listing as "q" does.
  const char c = KovadiReadKey([] { spadm_print(kSpadmOut, "[more]"); });
  if (c == 'q' || c == 'Q') {
    // The blanks wipe the six characters of "[more]"; when the listing goes on, the next page
    // overwrites them instead.
    spadm_print(kSpadmOut, "\r       ");
    return false;
  }
  spadm_print(kSpadmOut, "\r");
  return true;
}

void spadm_put_transport_text(int code) {
  char text[320] = "";
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (lib) lib->libqelGetErrorString(uint32_t(code), text, sizeof text);
  spadm_print(kSpadmErr, text);
  spadm_print(kSpadmErr, "\n");
}

int spadm_send_checked(const char* command, std::string* answer) {
  // The extra byte keeps a completely filled answer terminated.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSpadmAnswerSize + 1]());
  if (!buffer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, buffer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  buffer[kSpadmAnswerSize] = '\0';
  // Both failure paths have already printed their message, so callers only pass the code on.
  // *answer changes on success only.
  if (status != 0) return spadm_print_result(status, buffer.get());
  answer->assign(buffer.get());
  return 0;
}

int spadm_getqellog(int argc, char** argv) {
  uint32_t family = 0;
  if (spadm_read_family(&family) != 0) return kSpadmRefused;
  LogOptions o;
  // The family decides the prefix, which is why it is read before the options: 4 gets the plain
  // command, any other value adds -R.
  o.appended = family == kSpadmFamilyWox ? "getpumolog " : "getpumolog  -R ";
  // The main routine has already run this scanner over the whole command line, so its state must
  // be reset before the command's own words are scanned.
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "Ac:s:Z:vVim")) != -1) {
    switch (c) {
      case 'A': o.appended += " -A "; o.noHeaders = true; break;
      case 'Z': o.appended += " -Z "; o.appended += spadm::optarg; break;
      case 'i': o.appended += " -i "; o.info = true; break;
      case 'c':
        o.countGiven = true;
        if (!ParseCount(spadm::optarg, &o.count)) return InvalidCount();
        break;
      case 's':
        if (!spadm_parse_number(spadm::optarg, &o.start)) {
          spadm_printf(kSpadmErr, "%s ERROR: invalid start record [-s]\n", g_hdr);
          return kSpadmRefused;
        }
        break;
      case 'v': o.verbosity = 1; break;
      case 'V': o.verbosity = 2; break;
      case 'm': o.paging = true; break;
      default: return kSpadmRefused;
    }
  }
  // Checked after the scan, so with several -c options the last one decides.
  if (o.countGiven && o.count < 1) return InvalidCount();
  if (o.info) return InfoOnly(argc, o.appended);
  if (o.verbosity == 2)
    spadm_printf(kSpadmOut, "nRecs=%d, startrec=%d, noHeaders=%d, bufSz=%d \r\n", 0, int(o.start),
                 o.noHeaders ? 1 : 0, kQelLogBuffer);
  uint32_t start = o.start;
  int64_t total = 0;
  int left = o.count;
  for (int piece = 0;; ++piece) {
    // The repeat test below catches only a record that points to itself; this cap also ends a
    // longer cycle.
    if (piece == kSpadmMaxPieces) {
      spadm_printf(kSpadmErr, "%s ERROR: the QEL log does not end\n", g_hdr);
      return kSpadmRefused;
    }
    // 0 asks without a limit. With paging a request is a full page unless fewer records are still
    // wanted: "-c 50 -m" asks for 24, 24 and 2 when each request is filled.
    int ask = o.countGiven ? left : 0;
    if (o.paging && !(o.countGiven && left >= 1 && left <= kPageLines)) ask = kPageLines;
    char command[kCommandRoom];
    // A command that does not fit is refused rather than sent cut short.
    const int n = std::snprintf(command, sizeof command, "%s-s 0x%x -c %d -v", o.appended.c_str(), start, ask);
    if (n < 0 || size_t(n) >= sizeof command) {
      spadm_printf(kSpadmErr, "%s ERROR: INVALID ARGUMENT\n", g_hdr);
      return kSpadmRefused;
    }
    std::string answer;
    if (int rc = spadm_send_checked(command, &answer)) return rc;
    // The trailer gives where the next request starts and how many came.
    if (answer.size() < kTrailer) return BadTrailer();
    uint32_t next = 0;
    uint32_t returned = 0;
    if (!OSCommonParseUnsigned(answer.c_str() + answer.size() - kTrailerNext, 0, &next) ||
        !OSCommonParseUnsigned(answer.c_str() + answer.size() - kTrailerCount, 0, &returned))
      return BadTrailer();
    answer.resize(answer.size() - kTrailer);
    spadm_print(kSpadmOut, answer.c_str());
    // The text of an empty answer has been printed by now, and start still holds the record that
    // was asked for.
    if (returned == 0) break;
    // A count is asked for whenever one was given (ask is then 1 or more).
    if (ask > 0 && returned > uint32_t(ask)) {
      spadm_printf(kSpadmErr, "%s ERROR: the QEL returned %u records, %d were asked for\n", g_hdr, returned, ask);
      return kSpadmRefused;
    }
    total += returned;
    if (o.countGiven) {
      left -= int(returned);
      // start takes the next record even though the listing ends, so that NEXTRECORD tells where a
      // later -s can go on.
      if (left == 0) {
        start = next;
        break;
      }
    }
    // A next record of 0 marks the end of the log.
    if (next == 0) {
      start = 0;
      break;
    }
    if (next == start) {
      spadm_printf(kSpadmErr, "%s ERROR: the QEL repeated record 0x%x\n", g_hdr, next);
      return kSpadmRefused;
    }
    start = next;
    // start has already moved, so after "q" NEXTRECORD names the first record not yet shown.
    if (o.paging && !spadm_more()) break;
  }
  if (o.verbosity) {
    spadm_printf(kSpadmOut, "NEXTRECORD=0x%08x\r\n", start);
    spadm_printf(kSpadmOut, "%lld records returned.\r\n", (long long)total);
  }
  return 0;
}

int spadm_getsel(int argc, char** argv) {
  LogOptions o;
  o.appended = "getsel ";
  int skip = 0;
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "Ac:d:s:vVimER")) != -1) {
    switch (c) {
      case 'A': o.appended += " -A "; o.noHeaders = true; break;
      case 'E': o.appended += " -E "; o.raw = true; break;
      case 'R': o.appended += " -R "; break;
      case 'i': o.appended += " -i "; o.info = true; break;
      case 'c':
        o.countGiven = true;
        if (!ParseCount(spadm::optarg, &o.count)) return InvalidCount();
        break;
      case 's': {
        uint32_t value = 0;
        // The skip is kept as an int, hence the upper bound.
        if (!spadm_parse_number(spadm::optarg, &value) || value > 0x7FFFFFFF) {
          spadm_printf(kSpadmErr, "%s ERROR: number of records specified to skip invalid\n", g_hdr);
          return kSpadmRefused;
        }
        skip = int(value);
        break;
      }
      case 'v': o.verbosity = 1; break;
      case 'V': o.verbosity = 2; break;
      case 'm': o.paging = true; break;
      // The value is ignored; the note after the scan appears once however often -d is given.
      case 'd': o.delayGiven = true; break;
      default: return kSpadmRefused;
    }
  }
  if (o.delayGiven) spadm_print(kSpadmOut, "NOTE: -d option is no longer valid\n");
  if (o.countGiven && o.count < 1) return InvalidCount();
  if (o.info) return InfoOnly(argc, o.appended);
  if (o.verbosity == 2)
    spadm_printf(kSpadmOut, "nRecs=%d, nSkip=%d, noHeaders=%d, bufSz=%d \r\n", o.count, skip, o.noHeaders ? 1 : 0,
                 kSelBuffer);
  std::string answer;
  // This asks for the number of entries whatever options were given; the last number in the answer
  // is taken as the total.
  if (int rc = spadm_send_checked("getsel -i", &answer)) return rc;
  int entries = 0;
  size_t at = 0;
  if (!LastNumber(answer, &entries, &at)) return NoEntryCount();
  if (entries == 0) {
    spadm_print(kSpadmOut, "No SEL records to display\n");
    return 0;
  }
  // At least one entry must remain: with 10 entries the largest skip is 9.
  if (skip >= entries) {
    spadm_printf(kSpadmErr, "%s ERROR: number of records specified to skip invalid\n", g_hdr);
    return kSpadmRefused;
  }
  int left = entries - skip;
  // The count can only shorten the listing: 100 entries, a skip of 90 and "-c 50" leave 10.
  if (o.countGiven && o.count < left) left = o.count;
  int64_t total = 0;
  for (int piece = 0; left > 0; ++piece) {
    if (piece == kSpadmMaxPieces) {
      spadm_printf(kSpadmErr, "%s ERROR: the SEL does not end\n", g_hdr);
      return kSpadmRefused;
    }
    // Without paging the whole rest is asked for at once. With it, 30 remaining entries go as 24
    // and 6, or as 12, 12 and 6 with -E.
    int ask = left;
    if (o.paging) {
      if (o.raw && left >= kPageRawRecords + 1) ask = kPageRawRecords;
      else if (!o.raw && left >= kPageLines + 1) ask = kPageLines;
    }
    char command[kCommandRoom];
    const int n = std::snprintf(command, sizeof command, "%s-s %d -c %d -v", o.appended.c_str(), skip, ask);
    if (n < 0 || size_t(n) >= sizeof command) return kSpadmRefused;
    if (int rc = spadm_send_checked(command, &answer)) return rc;
    int returned = 0;
    // The last number is how many records came; the answer is cut where that number starts, so
    // neither it nor anything after it is printed.
    if (!LastNumber(answer, &returned, &at)) return NoEntryCount();
    answer.resize(at);
    spadm_print(kSpadmOut, answer.c_str());
    if (returned == 0) {
      // Nothing came although records remain: the listing would never end.
      spadm_printf(kSpadmErr, "%s ERROR: the QEL returned no SEL records from %d\n", g_hdr, skip);
      return kSpadmRefused;
    }
    total += returned;
    // Clamped at 0, so an answer with more records than remain simply ends the listing.
    left = returned >= left ? 0 : left - returned;
    // Only a listing that goes on moves the skip, which then stays below the entries.
    if (left > 0) skip += returned;
    if (o.paging && left > 0 && !spadm_more()) break;
  }
  if (o.verbosity) spadm_printf(kSpadmOut, "%lld records returned.\r\n", (long long)total);
  return 0;
}
