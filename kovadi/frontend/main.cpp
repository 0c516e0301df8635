// Process entry of kovadi.
#include "frontend/output.h"
#include "objmodel/strutil.h"
#include "objmodel/trace.h"
#include "remote/remote_main.h"

int main(int argc, char** argv) {
  if (argc == 2 && StrEqual(argv[1], "version")) return KovadiPrintVersion();
  TraceSetEnable(0);
  int rc = RemoteKovadiMain(argc, argv);
  if (rc != kRemoteNotRemote) return rc;
  KovadiPrintError("kovadi: the local subcommands are not built yet; use -r for a remote controller.");
  return 1;
}
