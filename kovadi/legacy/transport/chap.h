// CHAP login (MD5) on a connected SPCMP socket, and the probe that tells the
// older controller kinds apart by the banner of their SPCMP port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/sockets/csocket.h"
#include "legacy/transport/libqel_status.h"

constexpr uint8_t kChapOffer[5] = {0x03, 0x05, 0xC2, 0x23, 0x05};
constexpr size_t kChapBufferSize = 1024;
constexpr uint32_t kChapReadTimeoutMs = 10000;
constexpr uint32_t kProbeReadTimeoutMs = 5000;
constexpr uint32_t kSpcmpConnectTimeoutMs = 1000;
constexpr int kSpcmpPort = 5869;
constexpr int kSpcmpPlainPort = 5860;
constexpr uint32_t kQelTypeSpcmp = 3;
constexpr uint32_t kQelTypeXml = 4;

// 0 logged in; 527 refused; 528 or 529 a broken exchange; 521, 522 or 530
// when the connection failed, a write fell short or a read timed out.
LibqelStatus ChapLogin(CSocket& socket, const char* user, const char* password);

// The 16-byte response digest MD5(identifier, MD5(password), challenge).
bool ChapDigest(uint8_t identifier, const char* password, const uint8_t* challenge, size_t challengeLength,
                uint8_t digest[16]);

LibqelStatus libqelGetQelType(const char* host, uint32_t* type);
