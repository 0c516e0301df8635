// Result codes of the older transport library: 0 success, 512 to 569 failures.
#pragma once

#include <cstdint>

using LibqelStatus = uint32_t;

// The only success value. The failure codes have gaps, 515, 516 and 518 among them, so a table
// indexed by code minus 512 would need empty entries.
constexpr LibqelStatus kLibqelSuccess = 0;
constexpr LibqelStatus kLibqelUnknownFailure = 512;
constexpr LibqelStatus kLibqelNotInitialized = 513;
constexpr LibqelStatus kLibqelInvalidParameter = 514;
constexpr LibqelStatus kLibqelInvalidTransport = 517;
constexpr LibqelStatus kLibqelNoMemory = 519;
constexpr LibqelStatus kLibqelConnectFailed = 520;
constexpr LibqelStatus kLibqelReadFailed = 521;
constexpr LibqelStatus kLibqelWriteFailed = 522;
// Given when byte 3 of a reply differs from the request's sequence number, so the frame answers
// some other request.
constexpr LibqelStatus kLibqelInvalidMessageId = 523;
constexpr LibqelStatus kLibqelInvalidMessageType = 524;
constexpr LibqelStatus kLibqelInvalidResponse = 525;
constexpr LibqelStatus kLibqelBufferTooSmall = 526;
// Over TCP this stands for every login failure except a read failure, a write failure or a
// timeout, which keep their own codes.
constexpr LibqelStatus kLibqelAuthenticationFailed = 527;
constexpr LibqelStatus kLibqelChapInvalid = 528;
constexpr LibqelStatus kLibqelChapBufferTooSmall = 529;
// Kept apart from kLibqelReadFailed so that a caller can tell a silent peer from a broken
// connection.
constexpr LibqelStatus kLibqelTimeout = 530;
constexpr LibqelStatus kLibqelLoginRefused = 531;
constexpr LibqelStatus kLibqelTftpWriteFailed = 532;
constexpr LibqelStatus kLibqelTftpReadFailed = 533;
constexpr LibqelStatus kLibqelLocalWriteFailed = 534;
constexpr LibqelStatus kLibqelLocalReadFailed = 535;
constexpr LibqelStatus kLibqelTftpWriteRequestFailed = 536;
constexpr LibqelStatus kLibqelLocalOpenFailed = 538;
constexpr LibqelStatus kLibqelLoginFailed = 549;
constexpr LibqelStatus kLibqelNoSession = 551;
constexpr LibqelStatus kLibqelFileGetFailed = 553;
constexpr LibqelStatus kLibqelFilePutFailed = 554;
constexpr LibqelStatus kLibqelSslLoadFailed = 556;
constexpr LibqelStatus kLibqelInvalidSession = 557;
constexpr LibqelStatus kLibqelInvalidSid = 558;
constexpr LibqelStatus kLibqelHttpFailed = 562;
constexpr LibqelStatus kLibqelProxyRefused = 564;
// The serial transport returns this when a status envelope reporting a reset arrives in place of a
// reply.
constexpr LibqelStatus kLibqelControllerResetting = 569;
