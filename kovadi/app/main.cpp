// Process entry of kovadi.
#include "app/entry.h"
#include "app/secret_words.h"
#include "common/report_output.h"
#include "common/secret_args.h"
#include "frontend/output.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "remote/remote_main.h"

int main(int argc, char** original) {
  KovadiOSInit();
  // The run reads its own copy of the words; the argument text loses its
  // secrets before the first connect or request.
  qel::ArgCopy words(argc, original);
  KovadiWipeSecretWords(argc, original);
  char** argv = words.argv();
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
  // Output that could not be written makes the run a failure.
  return qel::ReportExitCode(rc);
}
