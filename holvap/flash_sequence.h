// One complete update of the controller over an IPMI session on USB.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "libipmi.h"

namespace holvap {

// Results of FlashFirmware.
inline constexpr int kFlashSuccess = 0;
inline constexpr int kFlashNoDevice = -1;
inline constexpr int kFlashUpdateFailed = -2;
inline constexpr int kFlashNotRecognized = -3;
inline constexpr int kFlashRevisionCheckFailed = -4;
inline constexpr int kFlashAttachFailed = -5;
inline constexpr int kFlashHardwareIncompatible = -6;

// The flash parameter record: request of InitFlash, then its answer.
extern std::array<uint8_t, LIBIPMI_FLASH_PARAMS_SIZE> gFlashParams;

int FlashFirmware();
// Why the last FlashFirmware failed (empty after a success).
const std::string& FlashFailure();
// Takes the controller out of flash mode: 3 tries; 0 or -1.
int ResetCard(IPMI20_SESSION_T* session);

}  // namespace holvap
