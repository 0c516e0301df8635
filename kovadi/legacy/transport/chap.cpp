/*
 * Runs the MD5 challenge-response login on a connected SPCMP socket and, separately, probes a host
 * to tell which controller kind answers. ChapLogin sends the offer, reads the challenge, has
 * ChapDigest turn password and challenge into the answer, sends that and waits for the verdict.
 * The probe sends the same offer but looks just at the tail of what comes back. Both work in the
 * one file-wide buffer, so two calls must not overlap.
 */
#include "legacy/transport/chap.h"

#include <cstring>

#include "common/byteorder.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/md5.h"

namespace {

uint8_t chapBuffer[kChapBufferSize];

constexpr uint8_t kChapChallenge = 1;
constexpr uint8_t kChapResponse = 2;
constexpr uint8_t kChapSuccess = 3;
// A packet's length counts its 4-byte header, which is read into an array of its own, so a packet
// of 1028 bytes leaves a body of 1024 that just fits the buffer.
constexpr size_t kChapMaxPacket = kChapBufferSize + 4;
constexpr size_t kChapValueSizeLimit = 64;

LibqelStatus ReadFailure(int rc) { return rc == kCSocketTimeout ? kLibqelTimeout : kLibqelReadFailed; }

}  // namespace

bool ChapDigest(uint8_t identifier, const char* password, const uint8_t* challenge, size_t challengeLength,
                uint8_t digest[16]) {
  // The password enters the second hash as its own MD5, not as plain text: with a 16-byte
  // challenge that hash covers 1 + 16 + 16 = 33 bytes.
  uint8_t secret[kMd5DigestSize];
  Md5Context context;
  if (!Md5Init(&context) || !Md5Update(&context, password, std::strlen(password)) || !Md5Final(&context, secret))
    return false;
  return Md5Init(&context) && Md5Update(&context, &identifier, 1) && Md5Update(&context, secret, sizeof secret) &&
         Md5Update(&context, challenge, challengeLength) && Md5Final(&context, digest);
}

LibqelStatus ChapLogin(CSocket& socket, const char* user, const char* password) {
  if (!user || !password) return kLibqelInvalidParameter;
  if (socket.Write(kChapOffer, sizeof kChapOffer) != int(sizeof kChapOffer)) return kLibqelWriteFailed;

  uint8_t head[4];
  int rc = socket.ReadExact(head, sizeof head, kChapReadTimeoutMs);
  if (rc != int(sizeof head)) return ReadFailure(rc);
  if (head[0] != kChapChallenge) return kLibqelChapInvalid;
  const uint8_t identifier = head[1];
  const size_t length = qel::GetBe16(head + 2);
  // A bare header has no value-size byte to read; refusing it also keeps length - 4 above zero.
  if (length <= 4) return kLibqelChapInvalid;
  if (length > kChapMaxPacket) return kLibqelChapBufferTooSmall;
  rc = socket.ReadExact(chapBuffer, length - 4, kChapReadTimeoutMs);
  if (rc != int(length - 4)) return ReadFailure(rc);
  const size_t valueSize = chapBuffer[0];
  // The challenge must lie inside the packet.
  if (valueSize >= kChapValueSizeLimit || valueSize + 1 > length - 4) return kLibqelChapInvalid;
  uint8_t challenge[kChapValueSizeLimit];
  std::memcpy(challenge, chapBuffer + 1, valueSize);

  const size_t userLength = std::strlen(user);
  // 4 header bytes, 1 size byte and the 16-byte digest come before the user name, so "admin" gives
  // 26.
  const size_t responseLength = 21 + userLength;
  if (responseLength > kChapBufferSize) return kLibqelChapBufferTooSmall;
  uint8_t digest[kMd5DigestSize];
  if (!ChapDigest(identifier, password, challenge, valueSize, digest)) return kLibqelAuthenticationFailed;
  chapBuffer[0] = kChapResponse;
  chapBuffer[1] = identifier;
  qel::PutBe16(chapBuffer + 2, uint16_t(responseLength));
  chapBuffer[4] = kMd5DigestSize;
  std::memcpy(chapBuffer + 5, digest, sizeof digest);
  std::memcpy(chapBuffer + 21, user, userLength);
  rc = socket.Write(chapBuffer, responseLength);
  // Cleared before the result is checked, so the digest does not stay behind after a short write
  // either.
  std::memset(chapBuffer, 0, sizeof chapBuffer);
  if (rc != int(responseLength)) return kLibqelWriteFailed;

  rc = socket.ReadExact(head, sizeof head, kChapReadTimeoutMs);
  if (rc != int(sizeof head)) return ReadFailure(rc);
  if (head[0] != kChapSuccess) return kLibqelAuthenticationFailed;
  if (head[1] != identifier) return kLibqelChapInvalid;
  // A message in the Success packet is read and dropped, so it is not taken
  // for the start of the reply frame.
  const size_t successLength = qel::GetBe16(head + 2);
  if (successLength > 4) {
    if (successLength > kChapMaxPacket) return kLibqelChapInvalid;
    rc = socket.ReadExact(chapBuffer, successLength - 4, kChapReadTimeoutMs);
    if (rc != int(successLength - 4)) return ReadFailure(rc);
  }
  return kLibqelSuccess;
}

LibqelStatus libqelGetQelType(const char* host, uint32_t* type) {
  const size_t hostLength = host ? std::strlen(host) : 0;
  if (hostLength < 7 || hostLength > 21 || !type) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid Parameters Specified!\n");
    return kLibqelInvalidParameter;
  }
  *type = kQelTypeSpcmp;
  char address[22];
  std::memcpy(address, host, hostLength + 1);
  // A port in host is cut off; the probe connects to kSpcmpPort whatever was given.
  if (char* colon = std::strchr(address, ':')) *colon = '\0';
  CSocket socket;
  if (socket.Connect(address, kSpcmpPort, kSpcmpConnectTimeoutMs) != 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to connect to Pumo [%s]\n", host);
    return kLibqelConnectFailed;
  }
  std::memset(chapBuffer, 0, sizeof chapBuffer);
  if (socket.Write(kChapOffer, sizeof kChapOffer) != int(sizeof kChapOffer)) return kLibqelWriteFailed;
  // A single read decides: the banner must be the last 8 bytes received, so with 13 bytes the
  // comparison starts at offset 5. Without it the type stays kQelTypeSpcmp, stored before
  // connecting.
  int got = socket.Read(chapBuffer, sizeof chapBuffer, kProbeReadTimeoutMs);
  if (got <= 4) return got == kCSocketTimeout ? kLibqelTimeout : kLibqelReadFailed;
  constexpr char kBanner[] = "Pumo4_01";
  constexpr size_t kBannerLength = sizeof kBanner - 1;
  if (size_t(got) >= kBannerLength && std::memcmp(chapBuffer + got - kBannerLength, kBanner, kBannerLength) == 0)
    *type = kQelTypeXml;
  return kLibqelSuccess;
}
