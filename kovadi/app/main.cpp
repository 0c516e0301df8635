// Process entry of kovadi.
#include "app/entry.h"
#include "frontend/output.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "remote/remote_main.h"

int main(int argc, char** argv) {
  KovadiOSInit();
  int rc;
  if (argc == 2 && StrEqual(argv[1], "version")) {
    KovadiPrintVersion();
    rc = 0;
  } else {
    TraceSetMask(0);
    bool notRemote = false;
    rc = RemoteKovadiMain(argc, argv, &notRemote);
    if (notRemote) rc = KovadiRunLocal(argc, argv);
  }
  KovadiOSUninit();
  return rc;
}
