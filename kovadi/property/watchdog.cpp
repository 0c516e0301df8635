// The host's operating-system watchdog: recovery action and countdowns.
#include "access/qelipmi.h"
#include "common/byteorder.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/system.h"

namespace {

// The same 65 bytes are demanded for each watchdog property, far more than the longest action,
// "Power Cycle", which needs 12.
constexpr uint16_t kMinimum = 65;

// The caller's buffer is checked before the controller is asked. Missing private data counts as a
// lower-layer failure, like a refused request.
SyscoreStatus Read(char* b, uint16_t n, uint8_t* timer) {
  if (b == nullptr || n < kMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->pPrivateData == nullptr ||
      g_pQelIpmi->getWatchdogTimer(g_pQelIpmi, timer) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

int Countdown(char* b, uint16_t n, size_t offset) {
  uint8_t timer[kWatchdogSize] = {};
  if (SyscoreStatus s = Read(b, n, timer); s != SYSCORE_SUCCESS) return s;
  // The count is a little-endian 16-bit number in tenths of a second. Integer division drops the
  // remainder, so 605 prints as "60".
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%u", unsigned(qel::GetLe16(timer + offset) / 10));
}

}  // namespace

int WatchdogGetRecoveryAction(char* b, uint16_t n) {
  uint8_t timer[kWatchdogSize] = {};
  if (SyscoreStatus s = Read(b, n, timer); s != SYSCORE_SUCCESS) return s;
  static constexpr const char* kActions[] = {"None", "Reboot", "Power Off", "Power Cycle"};
  // The test keeps the index inside the four names of kActions.
  if (timer[1] > 3) {
    QEL_TRACE_ASSERT();
    return SYSCORE_SUCCESS;
  }
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", kActions[timer[1]]);
}

// The two countdowns differ only in their offset: bytes 4 and 5, then bytes 6 and 7.
int WatchdogGetInitialCountdown(char* b, uint16_t n) { return Countdown(b, n, 4); }
int WatchdogGetPresentCountdown(char* b, uint16_t n) { return Countdown(b, n, 6); }

const PropertyTableEntry oemWatchdogPropertyTable[4] = {
    {"RecoveryAction", WatchdogGetRecoveryAction, nullptr},
    {"InitialCountdown", WatchdogGetInitialCountdown, nullptr},
    {"PresentCountdown", WatchdogGetPresentCountdown, nullptr},
    {nullptr, nullptr, nullptr},
};
