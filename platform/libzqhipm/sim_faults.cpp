#include "sim_faults.h"

#include <cstdio>
#include <cstdlib>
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

bool ParseNumber(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFul) return false;
  *value = uint32_t(v);
  return true;
}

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
  if (s.netFn < 0) return false;
  unsigned nf = 0, cmd = 0, sub = 0;
  char tail = 0;
  int n = std::sscanf(target.c_str(), "%x/%x/%x%c", &nf, &cmd, &sub, &tail);
  if (n == 2) return int(nf) == s.netFn && int(cmd) == s.command;
  if (n == 3) return int(nf) == s.netFn && int(cmd) == s.command && !s.data.empty() && s.data[0] == sub;
  return false;
}

}  // namespace

bool ParseFaultRule(const std::string& line, std::string* error) {
  Rule rule;
  return Parse(line, &rule, error);
}

std::optional<Fault> TakeFault(const FaultSubject& subject) {
  StateLock lock;
  std::string path = StatePath(kFaultFile);
  std::string text;
  if (!ReadTextFile(path, &text) || text.empty()) return std::nullopt;
  std::istringstream in(text);
  std::string line, kept;
  std::optional<Fault> taken;
  while (std::getline(in, line)) {
    Rule rule;
    std::string error;
    if (!Parse(line, &rule, &error)) {
      continue;  // qelsim refuses malformed rules; a hand-written one is dropped
    }
    if (!taken && Matches(rule.target, subject)) {
      taken = Fault{rule.kind->kind, rule.value, rule.target + " " + rule.rest};
      if (--rule.count == 0) continue;
    }
    kept += rule.target + " " + std::to_string(rule.count) + " " + rule.rest + "\n";
  }
  if (taken) {
    WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kept.data()), kept.size()));
  }
  return taken;
}

}  // namespace qelsim
