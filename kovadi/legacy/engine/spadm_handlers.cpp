// The pass-through handler, and the engine's own commands not built yet.
#include <memory>
#include <new>

#include "legacy/engine/spadm.h"

int spadm_passthru(int argc, char** argv) {
  char command[300];
  spadm_join_args(argc, argv, command);
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, answer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  return spadm_print_result(status, answer.get());
}

int spadm_not_built(int argc, char** argv) {
  spadm_printf(kSpadmErr, "%s ERROR: %s is not built yet\n", g_hdr, argc > 0 ? argv[0] : "this command");
  return kSpadmRefused;
}
