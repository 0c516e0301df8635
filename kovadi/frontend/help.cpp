// The subcommand list and the help subcommand.
#include <initializer_list>

#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/syscore.h"

namespace {

constexpr char kNotSupportedNote[] =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.";

// Rows that only exist with the add-in management module.
bool NeedsAddInModule(const char* name) {
  for (const char* n : {"kinletpartition", "kinletsd", "vmdisconnect", "vmkey"})
    if (StrEqualNoCase(name, n)) return true;
  return false;
}

}  // namespace

int KovadiListSubcommands(KovadiContext* context) {
  // With no table chosen yet the loop does not run and nothing is listed.
  for (const KovadiCommandEntry* row = pCommandTableTemp; row && row->name; ++row) {
    if (!KovadiRowAllowed(*row, context->interfaceMode)) continue;
    if (StrEqualNoCase(row->name, "help")) {
      KovadiPrint(" %-22s -- %s", "help [subcommand]", row->description);
    } else if (NeedsAddInModule(row->name) && !SyscoreIsOvlekPresent()) {
      // The row is left out of the list only; the dispatcher does not make this check when the
      // subcommand is run.
      QEL_TRACE_DEBUG("%s is not listed: the add-in module is absent\n", row->name);
    } else {
      KovadiPrint(" %-22s -- %s", row->name, row->description);
    }
  }
  return 0;
}

int KovadiHelp(KovadiContext* context, int argc, char** argv) {
  // argc includes the word help itself, so 1 means no subcommand was named and 2 means one was.
  // Every path returns 1, even after printing help, so the dispatcher follows with its BMC check.
  if (argc == 1) {
    KovadiPrint("\n");
    KovadiListSubcommands(context);
    KovadiPrint("\n");
    return 1;
  }
  if (argc > 2) {
    KovadiPrintError("Invalid syntax. Too many options specified.");
    return 1;
  }
  for (const KovadiCommandEntry* row = pCommandTableTemp; row && row->name; ++row) {
    // Only the controller kind is tested here, not the interface mode, so help can still be shown
    // for a subcommand that this interface refuses.
    if (!KovadiRowKindAllowed(*row) || !StrEqual(row->name, argv[1])) continue;
    // A row without a printer ends in the same error as an unknown name.
    if (!row->helpPrinter) break;
    row->helpPrinter(context);
    // For arp, 0x3000003a and local mode 0x1 share no bit, so the NOTE follows its usage text.
    if ((context->interfaceMode & row->interfaceMask) == 0) {
      KovadiPrint("%s", "");
      KovadiPrint("%s", kNotSupportedNote);
      KovadiPrint("%s", "");
    }
    return 1;
  }
  KovadiPrintError("Invalid subcommand specified.");
  return 1;
}

int KovadiHelpHelp(KovadiContext*) {
  KovadiPrint("help -- %s", "display usage summary for a subcommand");
  KovadiPrint("\nUsage:\n");
  KovadiPrint("kovadi help <subcommand>\n");
  return 0;
}
