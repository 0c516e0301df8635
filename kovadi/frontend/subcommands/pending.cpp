// Subcommands whose work is not built yet: each says so and fails, and its
// help printer says the same, so no row pretends to work.
#include "frontend/output.h"
#include "frontend/subcommands.h"

namespace {
int NotBuilt(char** argv) {
  KovadiPrintError("The %s subcommand is not built yet.", argv && argv[0] ? argv[0] : "requested");
  return 11;
}
int HelpNotBuilt(const char* word) {
  KovadiPrint("Help for the %s subcommand is not built yet.", word);
  return 0;
}
}  // namespace

int KovadiArp(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiArpHelp(KovadiContext*) { return HelpNotBuilt("arp"); }
int KovadiGetniccfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetniccfgHelp(KovadiContext*) { return HelpNotBuilt("getniccfg"); }
int KovadiIfconfig(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiIfconfigHelp(KovadiContext*) { return HelpNotBuilt("ifconfig"); }
int KovadiNetstat(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiNetstatHelp(KovadiContext*) { return HelpNotBuilt("netstat"); }
int KovadiPing(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiPingHelp(KovadiContext*) { return HelpNotBuilt("ping"); }
int KovadiSetniccfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSetniccfgHelp(KovadiContext*) { return HelpNotBuilt("setniccfg"); }
