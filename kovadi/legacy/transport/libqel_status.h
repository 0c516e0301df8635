// Result codes of the older transport library: 0 success, 512 to 569 failures.
#pragma once

#include <cstdint>

using LibqelStatus = uint32_t;

constexpr LibqelStatus kLibqelSuccess = 0;
constexpr LibqelStatus kLibqelUnknownFailure = 512;
constexpr LibqelStatus kLibqelNotInitialized = 513;
constexpr LibqelStatus kLibqelInvalidParameter = 514;
constexpr LibqelStatus kLibqelInvalidTransport = 517;
constexpr LibqelStatus kLibqelNoMemory = 519;
constexpr LibqelStatus kLibqelConnectFailed = 520;
constexpr LibqelStatus kLibqelReadFailed = 521;
constexpr LibqelStatus kLibqelWriteFailed = 522;
constexpr LibqelStatus kLibqelInvalidMessageId = 523;
constexpr LibqelStatus kLibqelInvalidMessageType = 524;
constexpr LibqelStatus kLibqelInvalidResponse = 525;
constexpr LibqelStatus kLibqelBufferTooSmall = 526;
constexpr LibqelStatus kLibqelAuthenticationFailed = 527;
constexpr LibqelStatus kLibqelChapInvalid = 528;
constexpr LibqelStatus kLibqelChapBufferTooSmall = 529;
constexpr LibqelStatus kLibqelTimeout = 530;
constexpr LibqelStatus kLibqelNotBuilt = 557;
constexpr LibqelStatus kLibqelControllerResetting = 569;
