// The entry of lumvek and pardic.
#include <cstring>

#include "common/report_output.h"
#include "common/secret_args.h"
#include "cvcmd.h"

int main(int argc, char** argv) {
  if (argc <= 0) return 1;
  // The program's name as its usage line shows it.
  const char* slash = std::strrchr(argv[0], '/');
  qel::ReportOutputStart(slash ? slash + 1 : argv[0]);
  // The run reads its own copy; the argument text loses its passwords first.
  qel::ArgCopy words(argc, argv);
  CVCmdWipeSecretParams(argc, argv);
  // Output that could not be written makes the run a failure.
  return qel::ReportExitCode(CVCmdExitStatus(CVCmdRun(argc, words.argv())));
}
