/*
 * Decides whether a scripted fault takes a call, and which one. Script lines become rules in file
 * order; the first rule that matches the function name or the request bytes gives the fault and
 * loses one count. With the simulated controller the counts live in the script file, which is
 * rewritten under the state lock. With a real controller each process counts down its own copy in
 * memory and leaves the file as it is.
 */
#include "sim_faults.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

#include "sim_state.h"

namespace qelsim {
namespace {

constexpr const char* kFaultFile = "faults";

struct KindName {
  const char* name;
  FaultKind kind;
  bool needsValue;
  uint32_t defaultValue;
};

// The default serves only kinds whose argument may be left out: a bare "timeout" yields status 3,
// while Parse refuses a bare "cc".
constexpr KindName kKinds[] = {
    {"timeout", FaultKind::kTimeout, false, 3},
    {"cc", FaultKind::kCompletionCode, true, 0},
    {"ioctl", FaultKind::kIoctl, true, 0},
    {"bqv", FaultKind::kBqv, true, 0},
    {"result", FaultKind::kResult, true, 0},
    {"null", FaultKind::kNull, false, 0},
    {"short", FaultKind::kShort, true, 0},
    {"pass", FaultKind::kPass, false, 0},
};

// Base 0 takes decimal, 0x hex and leading-zero octal, so "010" is 8. Trailing text such as "12x"
// fails because end stops before the terminator.
bool ParseNumber(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFul) return false;
  *value = uint32_t(v);
  return true;
}

// After a successful Parse, count is at least 1 and kind points into the static kKinds, so copies
// of a rule stay valid.
struct Rule {
  std::string target;
  uint32_t count = 0;
  const KindName* kind = nullptr;
  uint32_t value = 0;
  std::string rest;  // kind and argument as written
};

bool Parse(const std::string& line, Rule* rule, std::string* error) {
  std::istringstream in(line);
  std::string count, kind, arg, extra;
  in >> rule->target >> count >> kind >> arg >> extra;
  if (rule->target.empty() || kind.empty()) {
    *error = "expected: TARGET COUNT KIND [ARG]";
    return false;
  }
  if (!ParseNumber(count, &rule->count) || rule->count == 0) {
    *error = "COUNT must be a positive number";
    return false;
  }
  for (const KindName& k : kKinds) {
    if (kind == k.name) rule->kind = &k;
  }
  if (rule->kind == nullptr) {
    *error = "unknown fault kind: " + kind;
    return false;
  }
  rule->value = rule->kind->defaultValue;
  if (rule->kind->needsValue && arg.empty()) {
    *error = "fault kind " + kind + " needs a value";
    return false;
  }
  // An argument also overrides the default of a kind that needs none: "timeout 5" gives 5.
  if (!arg.empty() && !ParseNumber(arg, &rule->value)) {
    *error = "bad value: " + arg;
    return false;
  }
  if (!extra.empty()) {
    *error = "unexpected text: " + extra;
    return false;
  }
  rule->rest = arg.empty() ? kind : kind + " " + arg;
  return true;
}

bool Matches(const std::string& target, const FaultSubject& s) {
  if (target == "*") return true;
  if (target == s.function) return true;
  // Calls that send no request carry netFn -1, so only "*" or the function name can match them.
  if (s.netFn < 0) return false;
  unsigned nf = 0, cmd = 0, sub = 0;
  char tail = 0;
  // The numbers are hex even without 0x. The extra %c raises n to 4 when text follows the third
  // number, which rejects the target; "6/52/1" gives 3 and also needs a first data byte of 1.
  int n = std::sscanf(target.c_str(), "%x/%x/%x%c", &nf, &cmd, &sub, &tail);
  if (n == 2) return int(nf) == s.netFn && int(cmd) == s.command;
  if (n == 3) return int(nf) == s.netFn && int(cmd) == s.command && !s.data.empty() && s.data[0] == sub;
  return false;
}

// The rules of a script, and the first one that takes a call (its count
// used once; a spent rule removed).
std::vector<Rule> ParseScript(const std::string& text) {
  std::vector<Rule> rules;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Rule rule;
    std::string error;
    // qelsim refuses malformed rules; a hand-written one is dropped.
    if (Parse(line, &rule, &error)) rules.push_back(rule);
  }
  return rules;
}

// Script order matters, as one call uses one rule: "f 2 pass" before "f 1 timeout" lets two calls
// of f through and times out the third.
std::optional<Fault> Use(std::vector<Rule>& rules, const FaultSubject& subject) {
  for (size_t i = 0; i < rules.size(); ++i) {
    Rule& rule = rules[i];
    if (!Matches(rule.target, subject)) continue;
    // Copied before the erase below, which invalidates the reference.
    Fault taken{rule.kind->kind, rule.value, rule.target + " " + rule.rest};
    if (--rule.count == 0) rules.erase(rules.begin() + long(i));
    return taken;
  }
  return std::nullopt;
}

// The script as read at the first call of the process (per state folder).
struct RunScript {
  std::mutex mutex;
  bool read = false;
  std::string path;
  std::vector<Rule> rules;
};
RunScript g_runScript;

std::optional<Fault> TakeOncePerRun(const std::string& path, const FaultSubject& subject) {
  std::lock_guard<std::mutex> guard(g_runScript.mutex);
  // A new path loads that folder's script with full counts.
  if (!g_runScript.read || g_runScript.path != path) {
    std::string text;
    ReadStateFile(path, &text);
    g_runScript.rules = ParseScript(text);
    g_runScript.path = path;
    g_runScript.read = true;
  }
  if (g_runScript.rules.empty()) return std::nullopt;
  return Use(g_runScript.rules, subject);
}

}  // namespace

bool ParseFaultRule(const std::string& line, std::string* error) {
  Rule rule;
  return Parse(line, &rule, error);
}

std::optional<Fault> TakeFault(const FaultSubject& subject, bool oncePerRun) {
  const std::string path = StatePath(kFaultFile);
  if (oncePerRun) return TakeOncePerRun(path, subject);
  // The rules as last read, read again when the state's files changed.
  static std::mutex mutex;
  static std::string cachedPath;
  static uint64_t cachedChanges = 0;
  static bool cached = false;
  static std::vector<Rule> rules;
  {
    std::lock_guard<std::mutex> guard(mutex);
    // Taken before the read, so a change landing during it makes the next call read again.
    const uint64_t changes = StateChanges();
    if (!cached || changes != cachedChanges || cachedPath != path) {
      struct stat st {};
      std::string text;
      if (stat(path.c_str(), &st) == 0 && st.st_size > 0) ReadStateFile(path, &text);
      rules = ParseScript(text);
      cachedPath = path;
      cachedChanges = changes;
      cached = true;
    }
    bool any = false;
    // Only looks; no count is spent here. The mutex is released before the state lock is taken,
    // since SimRun arrives already holding that lock and the opposite order could deadlock.
    for (const Rule& rule : rules) any = any || Matches(rule.target, subject);
    if (!any) return std::nullopt;
  }
  // A rule takes this call: use it up in the script itself, which other
  // processes may have changed meanwhile (the state lock first, as for
  // every other caller).
  StateLock lock;
  std::lock_guard<std::mutex> guard(mutex);
  std::string text;
  ReadStateFile(path, &text);
  rules = ParseScript(text);
  // Finds nothing if another process has spent the rule since the look above; the file then stays
  // untouched.
  std::optional<Fault> taken = Use(rules, subject);
  if (taken) {
    std::string kept;
    // With "* 2 cc 0xC3", the first use writes back "* 1 cc 0xC3" and the second drops the line.
    // Lines that did not parse are dropped too.
    for (const Rule& rule : rules) kept += rule.target + " " + std::to_string(rule.count) + " " + rule.rest + "\n";
    WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kept.data()), kept.size()));
  }
  cachedPath = path;
  cachedChanges = StateChanges();
  cached = true;
  return taken;
}

}  // namespace qelsim
