// Remote getsel, getqellog and gettracelog: the record count, then pages of
// ten records, optionally stopping every screenful for a key.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strutil.h"
#include "frontend/argtable.h"
#include "frontend/terminal.h"
#include "remote/remote_handlers.h"
#include "remote/subcommands/remote_subcommand.h"

namespace {

// One bit for each option given. Later checks use these bits, because the argument table exists
// only inside ParsePagerOptions.
constexpr uint32_t kFlagCount = 1, kFlagStart = 2, kFlagMore = 4, kFlagInfo = 8, kFlagA = 16, kFlagDelay = 32,
                   kFlagE = 64, kFlagR = 128, kFlagO = 256, kFlagServer = 512;
constexpr int kPageSize = 10;
constexpr int kScreenLines = 23;
// Lines of this length or more count as two on the screen: 79 characters take one line, 80 take
// two.
constexpr size_t kWideLine = 80;
// Pages are read whole: a cut page would lose records unseen.
constexpr size_t kPageOutput = kRemoteOutputLarge;
constexpr char kSyntaxError[] = "The syntax of the command specified is not correct.";
constexpr char kServerPrefix[] = "server-";

// A count or start of 0 means the option was not given; the parser refuses zero and negative
// values, so the two cases cannot be confused.
struct PagerOptions {
  uint32_t flags = 0;
  int count = 0;
  int start = 0;
  unsigned delay = 0;
  int server = 0;
};

// 0 and the options, else the exit code.
int ParsePagerOptions(int argc, char** argv, PagerOptions* o) {
  auto* c = arg_int0("c", "count", nullptr, "");
  auto* s = arg_int0("s", "start", nullptr, "");
  auto* more = arg_lit0(nullptr, "more", "");
  auto* i = arg_lit0("i", nullptr, "");
  auto* a = arg_lit0("A", nullptr, "");
  auto* d = arg_int0("d", "delay", nullptr, "");
  auto* e = arg_lit0("E", nullptr, "");
  auto* r = arg_lit0("R", nullptr, "");
  auto* out = arg_lit0("o", nullptr, "");
  auto* m = arg_str0("m", nullptr, "WORD", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{c, s, more, i, a, d, e, r, out, m, end};
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  struct Lit {
    int count;
    uint32_t flag;
  };
  const Lit lits[] = {{c->count, kFlagCount}, {s->count, kFlagStart}, {more->count, kFlagMore},
                      {i->count, kFlagInfo},  {a->count, kFlagA},     {d->count, kFlagDelay},
                      {e->count, kFlagE},     {r->count, kFlagR},     {out->count, kFlagO},
                      {m->count, kFlagServer}};
  for (const Lit& lit : lits)
    if (lit.count > 0) o->flags |= lit.flag;
  if (o->flags & kFlagCount) {
    o->count = c->ival[0];
    if (o->count <= 0) {
      KovadiPrintError("The number of records to display must be greater than zero.");
      return 2;
    }
  }
  if (o->flags & kFlagStart) {
    o->start = s->ival[0];
    if (o->start <= 0) {
      KovadiPrintError("The starting record must be greater than zero.");
      return 2;
    }
  }
  if (o->flags & kFlagDelay) o->delay = unsigned(d->ival[0]);
  if (o->flags & kFlagInfo) {
    const uint32_t others = o->flags & ~kFlagInfo;
    // -i may stand alone, with -A alone, or with -m and anything else. With "-i -c 5" others is 1
    // and the command is refused; with "-i -m server-2 -c 5" it is 513, which contains
    // kFlagServer, and it passes.
    if (others != 0 && others != kFlagA && !(others & kFlagServer)) {
      KovadiPrintError("%s", kSyntaxError);
      return 2;
    }
  }
  if (o->flags & kFlagServer) {
    const char* value = m->sval[0];
    if (std::strncmp(value, kServerPrefix, std::strlen(kServerPrefix)) != 0) {
      KovadiPrintError("Invalid -m option. Try --more or refer help for proper usage");
      return 2;
    }
    // The prefix was checked above, so the first '-' is the one that ends it: "server-3" gives 3.
    // The number, not the user's text, goes into later commands.
    o->server = std::atoi(std::strchr(value, '-') + 1);
  }
  return 0;
}

// Records are numbered in the page requests' "-s %d": no more can be shown.
constexpr int64_t kMaxRecords = INT32_MAX;
enum class CountRead { Ok, NoNumber, TooMany };

// The number the count query reports: after the first ':' or from the start.
CountRead ParseRecordCount(const std::string& output, int64_t* count) {
  const size_t colon = output.find(':');
  const char* text = output.c_str() + (colon == std::string::npos ? 0 : colon + 1);
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  const std::string digits(text, std::strspn(text, "0123456789"));
  if (digits.empty()) return CountRead::NoNumber;
  if (!StrIsUint32(digits.c_str())) return CountRead::TooMany;
  const uint32_t value = StrToUint32(digits.c_str());
  // A value can fit 32 unsigned bits and still be too large for a signed record number: 3000000000
  // is refused here because the limit is 2147483647.
  if (value > kMaxRecords) return CountRead::TooMany;
  *count = value;
  return CountRead::Ok;
}

// A page that holds nothing but blanks and line ends.
bool HasNoRecords(const std::string& page) {
  return page.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Prints a page by screens; false when the user quit.
bool PrintByScreens(const std::string& page, int* screenLines) {
  for (size_t at = 0, eol; (eol = page.find('\n', at)) != std::string::npos; at = eol + 1) {
    const std::string line = page.substr(at, eol - at);
    *screenLines += line.size() >= kWideLine ? 2 : 1;
    // The line is counted before it is printed, so the key is awaited ahead of the line that would
    // overflow the screen.
    if (*screenLines > kScreenLines) {
      const char key = KovadiReadKey([] { KovadiPrintPartial("[more]"); });
      RemotePrintLineEraser();
      if (key == 'q' || key == 'Q') return false;
      *screenLines = 0;
    }
    KovadiPrint("%s", line.c_str());
  }
  return true;
}

// Rebuilds the options that every page request repeats. -c and -s are missing because the paging
// loop works them out for each page, and --more because it concerns only the local screen.
std::string PassOnFlags(const PagerOptions& o) {
  std::string text;
  if (o.flags & kFlagA) text += " -A";
  if (o.flags & kFlagDelay) text += " -d " + std::to_string(o.delay);
  if (o.flags & kFlagE) text += " -E";
  if (o.flags & kFlagR) text += " -R";
  if (o.flags & kFlagO) text += " -o";
  if (o.flags & kFlagServer) text += " -m server-" + std::to_string(o.server);
  return text;
}

// Asks for the record count first, checks the requested range against it, and then fetches page
// after page until the last wanted record.
int RemoteKovadiGetLog(XmlHttpSession** session, int argc, char** argv) {
  if (session == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  PagerOptions o;
  if (int rc = ParsePagerOptions(argc, argv, &o)) return rc;
  const std::string word = argv[0];
  // The count is always asked for with -i, whatever the user gave. Only -m is added, because it
  // selects whose records are counted.
  std::string query = "kovadi " + word + " -i";
  if (o.flags & kFlagServer) query += " -m server-" + std::to_string(o.server);
  RemoteExecResult counted = RemoteExec(session, query, kPageOutput);
  if (counted.noMemory) {
    KovadiPrintError("Unable to allocate memory needed to perform operation.");
    return 1;
  }
  if (!counted.exchanged) return RemoteExchangeFailed();
  if (counted.code != 0) {
    RemotePrintOutput(counted);
    return 1;
  }
  int64_t records = 0;
  switch (ParseRecordCount(counted.output, &records)) {
    case CountRead::Ok: break;
    case CountRead::NoNumber:
      KovadiPrintError("Unable to read the number of records from the QEL.");
      return 1;
    case CountRead::TooMany:
      KovadiPrintError("The QEL reports more records than can be shown.");
      return 1;
  }
  // Runs before the test for an empty log, so -s on an empty log ends with this error and not with
  // the message below.
  if ((o.flags & kFlagStart) && records < o.start) {
    KovadiPrintError("Number of records specified exceeds number of records available.");
    return 1;
  }
  // The count query has served its checks by now; the user's own -i command is left to others to
  // run and print.
  if (o.flags & kFlagInfo) return kRemoteNotMine;
  if (records == 0) {
    KovadiPrint("There are no records available to display.");
    return 0;
  }
  // Every bound fits an int: the sums below cannot overflow in 64 bits.
  const int64_t first0 = o.start ? o.start : 1;
  const int64_t count = o.count ? o.count : records;
  // The last record is inclusive and is held to what exists: with 25 records, "-s 20 -c 10" would
  // end at 29 and is cut to 25.
  const int64_t last = std::min(records, first0 + count - 1);
  const std::string flags = PassOnFlags(o);
  // Kept outside the loop so that a screen can span two pages; ten records rarely end just where a
  // screen does.
  int screenLines = 0;
  for (int64_t first = first0; first <= last; first += kPageSize) {
    // The last page asks only for what is left. For "-s 8 -c 12" with 25 records, last is 19: the
    // first request is "-c 10 -s 8", the second "-c 2 -s 18", and the next start, 28, ends the
    // loop.
    const int64_t size = std::min<int64_t>(kPageSize, last - first + 1);
    const std::string command =
        "kovadi " + word + " -c " + std::to_string(size) + " -s " + std::to_string(first) + flags;
    RemoteExecResult page = RemoteExec(session, command, kPageOutput);
    if (!page.exchanged) return RemoteExchangeFailed();
    if (page.code != 0) {
      RemotePrintOutput(page);
      return 1;
    }
    // Asking on from an empty page would never end against such a controller.
    if (HasNoRecords(page.output)) {
      KovadiPrintError("The QEL returned no records from record %lld although %lld remain.", (long long)first,
                       (long long)(last - first + 1));
      return 1;
    }
    // Without --more the page goes out unchanged; with it, the page is split into lines that are
    // counted against the screen.
    if (!(o.flags & kFlagMore)) {
      KovadiPrintPartial("%s", page.output.c_str());
    } else if (!PrintByScreens(page.output, &screenLines)) {
      // Quitting at the prompt is a normal end, so the exit code is 0 and no further page is
      // requested.
      return 0;
    }
  }
  return 0;
}

// The name is compared before the session is looked at, so a command that is not this one gets
// kRemoteNotMine even with a null session. After a match, argv[0] itself becomes the word in every
// request.
int PagerFor(const char* name, XmlHttpSession** session, int argc, char** argv) {
  if (argc < 1 || argv == nullptr || std::strcmp(argv[0], name) != 0) return kRemoteNotMine;
  return RemoteKovadiGetLog(session, argc, argv);
}

}  // namespace

// The three logs share one pager and differ only in the word they match and send.
int RemoteKovadiGetsel(XmlHttpSession** s, int argc, char** argv) { return PagerFor("getsel", s, argc, argv); }
int RemoteKovadiGetqellog(XmlHttpSession** s, int argc, char** argv) { return PagerFor("getqellog", s, argc, argv); }
int RemoteKovadiGettracelog(XmlHttpSession** s, int argc, char** argv) {
  return PagerFor("gettracelog", s, argc, argv);
}
