// Subcommands whose work is not built yet: each says so and fails, and its
// help printer says the same, so no row pretends to work.
#include "frontend/output.h"
#include "frontend/subcommands.h"

namespace {
// Gives a group of subcommands an entry point and a help printer that do no work. Each entry point
// ignores its context and argument count and hands argv to one shared function, which prints an
// error and yields 11. Each help printer passes its own word to a second shared function, which
// prints a notice and yields 0. No state is kept between calls.
int NotBuilt(char** argv) {
  // Both argv and its first entry are tested before use, so a null or empty vector prints "The
  // requested subcommand is not built yet."
  KovadiPrintError("The %s subcommand is not built yet.", argv && argv[0] ? argv[0] : "requested");
  return 11;
}
// The caller supplies the word because a help printer receives only the context and has no argv to
// take a name from. The result is 0, so asking for help does not count as a failure.
int HelpNotBuilt(const char* word) {
  KovadiPrint("Help for the %s subcommand is not built yet.", word);
  return 0;
}
}  // namespace

int KovadiClosessn(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiClosessnHelp(KovadiContext*) { return HelpNotBuilt("closessn"); }
int KovadiFwupdate(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiFwupdateHelp(KovadiContext*) { return HelpNotBuilt("fwupdate"); }
int KovadiGetqeltime(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetqeltimeHelp(KovadiContext*) { return HelpNotBuilt("getqeltime"); }
int KovadiGetssninfo(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetssninfoHelp(KovadiContext*) { return HelpNotBuilt("getssninfo"); }
int KovadiGetsvctag(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetsvctagHelp(KovadiContext*) { return HelpNotBuilt("getsvctag"); }
int KovadiGetsysinfo(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetsysinfoHelp(KovadiContext*) { return HelpNotBuilt("getsysinfo"); }
int KovadiQeldump(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiQeldumpHelp(KovadiContext*) { return HelpNotBuilt("qeldump"); }
int KovadiQelreset(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiQelresetHelp(KovadiContext*) { return HelpNotBuilt("qelreset"); }
int KovadiQelresetcfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiQelresetcfgHelp(KovadiContext*) { return HelpNotBuilt("qelresetcfg"); }
int KovadiServeraction(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiServeractionHelp(KovadiContext*) { return HelpNotBuilt("serveraction"); }
int KovadiSslcsrgen(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslcsrgenHelp(KovadiContext*) { return HelpNotBuilt("sslcsrgen"); }
int KovadiTestemail(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiTestemailHelp(KovadiContext*) { return HelpNotBuilt("testemail"); }
int KovadiTesttrap(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiTesttrapHelp(KovadiContext*) { return HelpNotBuilt("testtrap"); }
