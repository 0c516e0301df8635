// The pass-through handler: the command line goes to the controller as given.
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_ctl.h"

int spadm_passthru(int argc, char** argv) {
  char command[300];
  spadm_join_args(argc, argv, command);
  return spadm_send_print(command);
}

