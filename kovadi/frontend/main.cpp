// Process entry of kovadi.
#include "frontend/output.h"
#include "objmodel/strutil.h"

// Answers the single argument "version" with the banner; any other command line gets an error and
// exit code 1.
int main(int argc, char** argv) {
  if (argc == 2 && StrEqual(argv[1], "version")) return KovadiPrintVersion();
  KovadiPrintError("kovadi: only \"kovadi version\" is built yet; the local and remote subcommands are not built yet.");
  return 1;
}
