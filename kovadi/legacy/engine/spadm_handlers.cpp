// The pass-through handler, and the engine's own commands not built yet.
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_ctl.h"

int spadm_passthru(int argc, char** argv) {
  char command[300];
  spadm_join_args(argc, argv, command);
  return spadm_send_print(command);
}

int spadm_not_built(int argc, char** argv) {
  spadm_printf(kSpadmErr, "%s ERROR: %s is not built yet\n", g_hdr, argc > 0 ? argv[0] : "this command");
  return kSpadmRefused;
}
