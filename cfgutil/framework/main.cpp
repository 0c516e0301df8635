#include "common/secret_args.h"
#include "cvcmd.h"

int main(int argc, char** argv) {
  if (argc <= 0) return 1;
  // The run reads its own copy; the argument text loses its passwords first.
  qel::ArgCopy words(argc, argv);
  CVCmdWipeSecretParams(argc, argv);
  return CVCmdExitStatus(CVCmdRun(argc, words.argv()));
}
