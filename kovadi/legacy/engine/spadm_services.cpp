// Services every handler uses to reach the controller.
#include <cstring>

#include "legacy/engine/spadm.h"
#include "legacy/os/oscommon_sys.h"

namespace {
// Stays null until a lookup succeeds, and later calls reuse the record found.
const LibqelInterfaceRecord* g_lib = nullptr;
constexpr int kJoinBudget = 255;
}  // namespace

const LibqelInterfaceRecord* spadm_lib() {
  if (!g_lib) g_lib = getLibqelInterface(kLibqelSignature);
  return g_lib;
}

// The return value tells how the transport went and *status carries the controller's own verdict,
// so callers check both. The answer buffer must hold at least kSpadmAnswerSize bytes.
int spadm_send_rec_cmd(const char* command, char* answer, uint32_t* status) {
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  return int(lib->libqelObjectName(3, command, answer, kSpadmAnswerSize, status));
}

int spadm_getfile(const char* localPath, const char* remoteName) {
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  const LibqelStatus rc = lib->libqelGetFile(3, localPath, remoteName);
  return rc == kLibqelSuccess ? 0 : spadm_print_error(rc);
}

int spadm_putfile(const char* localPath, const char* remoteName) {
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  const LibqelStatus rc = lib->libqelPutFile(3, localPath, remoteName);
  return rc == kLibqelSuccess ? 0 : spadm_print_error(rc);
}

int spadm_join_args(int count, char** words, char* destination) {
  destination[0] = '\0';
  int used = 0;
  bool spoiled = false;
  for (int i = 0; i < count; ++i) {
    // The trailing space counts too: "ab" and "cd" cost 3 each and give "ab cd " with used at 6.
    // With the closing null, the destination needs 256 bytes.
    const int cost = int(std::strlen(words[i])) + 1;
    if (spoiled || used + cost > kJoinBudget) {
      // A text the controller refuses, rather than a command cut short.
      std::strcpy(destination, "!?");
      spoiled = true;
      continue;
    }
    std::strcat(destination, words[i]);
    std::strcat(destination, " ");
    used += cost;
  }
  return 0;
}

int spadm_delay(int seconds) {
  // Refused before the cast, which would turn -1 into a wait of many days.
  if (seconds < 0) return 16;
  OSCommonSleep(uint32_t(seconds) * 1000u);
  return 0;
}
