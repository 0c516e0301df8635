#include "cvcmd.h"

int main(int argc, char** argv) {
  if (argc <= 0) return 1;
  return CVCmdExitStatus(CVCmdRun(argc, argv));
}
