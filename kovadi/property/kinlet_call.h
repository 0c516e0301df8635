// One SD-card operation through the controller-access table: false when the
// table or slot is missing or the operation fails.
#pragma once

#include "access/qelipmi.h"
#include "property/syscore.h"

template <typename Slot, typename... Args>
bool KinletCall(Slot QelIpmi::*slot, Args... args) {
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr) return false;
  return (g_pQelIpmi->*slot)(g_pQelIpmi, args...) == 0;
}

// The same, giving the operation's own status (11 without a table).
template <typename Slot, typename... Args>
uint32_t KinletCallStatus(Slot QelIpmi::*slot, Args... args) {
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr) return 11;
  return (g_pQelIpmi->*slot)(g_pQelIpmi, args...);
}

// The presence step of the size getters: true to go on to the size. Else the
// answer is complete in `result`: 11 when the question failed, or 0 with the
// value "0" and the word for a refusal, or 0 with the word 0x10000 (card not
// present) and the buffer as it was.
bool KinletCardPresentStep(char* buffer, uint16_t length, uint32_t* status, int* result);
