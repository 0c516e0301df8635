// SNMP switches kept in a state file named by ZQECFL_STATE (default
// /var/lib/zqecfl/state), lines of name=value:
//   os_snmp=0|1   the operating system's SNMP support is installed (else 300)
//   agent=0|1     the Corvane SNMP agent is installed (else 301)
//   snmp=0|1      the agent is enabled
//   sets=0|1      SNMP Set requests are allowed
//   shown=0|1     the commands are to report their result
//   fail=N        every call returns N
// A missing file means os_snmp=1, agent=1, snmp=0, sets=0, shown=1. The
// file's folder is held to the rule of platform/state/state_folder.h: in a
// refused one every call returns 1.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "platform/state/state_folder.h"
#include "zqecfl.h"

namespace {

using State = std::map<std::string, long>;

constexpr int32_t kFolderRefused = 1;

std::string StatePath() { return standin::SettingOf(standin::kZqecflFolder); }

bool Usable(bool again = false) { return standin::FolderUsable(standin::kZqecflFolder, again); }

State Load() {
  State s{{"os_snmp", 1}, {"agent", 1}, {"snmp", 0}, {"sets", 0}, {"shown", 1}, {"fail", 0}};
  std::string text;
  standin::ReadStateText(StatePath(), &text);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    s[line.substr(0, eq)] = std::strtol(line.c_str() + eq + 1, nullptr, 10);
  }
  return s;
}

bool Save(const State& s) {
  std::ostringstream out;
  for (const auto& [k, v] : s) out << k << "=" << v << "\n";
  return Usable(true) && standin::ReplaceStateText(StatePath(), out.str());
}

// The status that stops a call before it does anything, or 0.
int32_t Gate(const State& s, bool force) {
  if (s.at("fail")) return int32_t(s.at("fail"));
  if (!s.at("os_snmp")) return ECFL_STATUS_OS_SNMP_NOT_INSTALLED;
  if (!s.at("agent") && !force) return ECFL_STATUS_AGENT_NOT_INSTALLED;
  return ECFL_STATUS_SUCCESS;
}

// A refused folder's failure is shown, as by a missing state file.
int32_t Refused(int16_t* shown) {
  if (shown) *shown = 1;
  return kFolderRefused;
}

int32_t Switch(const char* name, long on, int16_t* shown, bool force) {
  if (!Usable()) return Refused(shown);
  State s = Load();
  if (shown) *shown = int16_t(s.at("shown") ? 1 : 0);
  int32_t g = Gate(s, force);
  if (g) return g;
  s[name] = on;
  if (force) s["agent"] = 1;
  return Save(s) ? ECFL_STATUS_SUCCESS : 1;
}

}  // namespace

extern "C" {

int32_t ECFLEnableSNMP(int16_t* shown) { return Switch("snmp", 1, shown, false); }
int32_t ECFLDisableSNMP(int16_t* shown) { return Switch("snmp", 0, shown, false); }

int32_t ECFLGetSNMPStatus(int16_t* shown, int16_t* enabled) {
  if (!Usable()) return Refused(shown);
  State s = Load();
  if (shown) *shown = int16_t(s.at("shown") ? 1 : 0);
  int32_t g = Gate(s, false);
  if (g) return g;
  if (enabled) *enabled = int16_t(s.at("snmp") ? 1 : 0);
  return ECFL_STATUS_SUCCESS;
}

int32_t ECFLEnableSNMPSets(int32_t force) { return Switch("sets", 1, nullptr, force != 0); }
int32_t ECFLDisableSNMPSets(int32_t force) { return Switch("sets", 0, nullptr, force != 0); }

int32_t ECFLGetSNMPSetsStatus(int32_t force, int16_t* enabled) {
  if (!Usable()) return kFolderRefused;
  State s = Load();
  int32_t g = Gate(s, force != 0);
  if (g) return g;
  if (enabled) *enabled = int16_t(s.at("sets") ? 1 : 0);
  return ECFL_STATUS_SUCCESS;
}

}  // extern "C"
