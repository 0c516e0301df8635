// Typed functions of the application network function (0x06).
#include <vector>

#include "exports_common.h"

using namespace qelsim;

namespace {
constexpr uint8_t kApp = 0x06;

// Builds a request whose data is `head` followed by `n` bytes of `tail`. A null tail adds nothing
// whatever `n` says; otherwise the tail must have `n` readable bytes.
SimRequest WithBytes(uint8_t command, std::initializer_list<uint8_t> head, const uint8_t* tail, size_t n) {
  SimRequest rq = Request(kApp, command, head);
  if (tail != nullptr) rq.data.insert(rq.data.end(), tail, tail + n);
  return rq;
}
}  // namespace

extern "C" {

// As in the other calls here, lun and timeout go into the argument text only; the request bytes do
// not depend on them. The 8 is the answer length asked of TypedGet.
ZQHIPM_API uint8_t* ZQHIPMGetWatchdogTimer(uint8_t lun, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetWatchdogTimer", Args({{"lun", lun}, {"timeout", timeout}}), Request(kApp, 0x25, {}),
                  8, status);
}

// The slave address becomes the request's responder, where the other functions keep the default
// kBmcAddress. The channel appears in the argument text only.
ZQHIPM_API uint8_t* ZQHIPMGetDeviceID(uint8_t slaveAddress, uint8_t channel, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetDeviceID", Args({{"sa", slaveAddress}, {"ch", channel}, {"timeout", timeout}}),
                  Request(kApp, 0x01, {}, slaveAddress), 15, status);
}

ZQHIPM_API uint32_t ZQHIPMGetIPMIVersion(uint8_t* major, uint8_t* minor) {
  uint32_t status = 0;
  uint8_t* id = TypedGet("ZQHIPMGetIPMIVersion", "", Request(kApp, 0x01, {}), 15, &status);
  // No answer counts as a failure even if the status is 0, so 1 is returned then. major and minor
  // are left untouched.
  if (id == nullptr) return status != 0 ? status : 1;
  // Device ID byte 4: bits 3:0 major, bits 7:4 minor version.
  if (major != nullptr) *major = id[4] & 0x0F;
  // The version is stored with its digits swapped: 0x51 means 1.5, with major 1 from the low half
  // and minor 5 from the high half.
  if (minor != nullptr) *minor = id[4] >> 4;
  // The answer of TypedGet belongs to this function, so it is released once both halves have been
  // read.
  SimFreeAnswer(id);
  return 0;
}

ZQHIPM_API uint8_t* ZQHIPMGetUserName(uint8_t lun, uint8_t userId, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetUserName", Args({{"lun", lun}, {"uid", userId}, {"timeout", timeout}}),
                  Request(kApp, 0x46, {userId}), 16, status);
}

// name16 must have 16 readable bytes, so the caller pads a shorter name. With a null pointer the
// request carries the user ID alone.
ZQHIPM_API uint32_t ZQHIPMSetUserName(uint8_t lun, uint8_t userId, const uint8_t* name16, uint32_t timeout) {
  return TypedSet("ZQHIPMSetUserName", Args({{"lun", lun}, {"uid", userId}, {"timeout", timeout}}),
                  WithBytes(0x45, {userId}, name16, 16));
}

// Operations that need no password can pass null, which sends just the user ID and the operation.
// The argument text records the length but not the password bytes.
ZQHIPM_API uint32_t ZQHIPMSetUserPassword(uint8_t lun, uint8_t userId, uint8_t operation, uint8_t length,
                                          const uint8_t* password, uint32_t timeout) {
  return TypedSet("ZQHIPMSetUserPassword",
                  Args({{"lun", lun}, {"uid", userId}, {"op", operation}, {"len", length}, {"timeout", timeout}}),
                  WithBytes(0x47, {userId, operation}, password, length));
}

ZQHIPM_API uint8_t* ZQHIPMGetUserAccessInfo(uint8_t lun, uint8_t channel, uint8_t userId, uint32_t* status,
                                            uint32_t timeout) {
  return TypedGet("ZQHIPMGetUserAccessInfo",
                  Args({{"lun", lun}, {"ch", channel}, {"uid", userId}, {"timeout", timeout}}),
                  Request(kApp, 0x44, {channel, userId}), 4, status);
}

// The first byte arrives already packed with flags and channel and is sent as given, hence its
// plain label "byte1" in the argument text. The user ID comes second and the limits third.
ZQHIPM_API uint32_t ZQHIPMSetUserAccessInfo(uint8_t lun, uint8_t flagsAndChannel, uint8_t userId, uint8_t limits,
                                            uint32_t timeout) {
  return TypedSet("ZQHIPMSetUserAccessInfo",
                  Args({{"lun", lun}, {"byte1", flagsAndChannel}, {"uid", userId}, {"limits", limits},
                        {"timeout", timeout}}),
                  Request(kApp, 0x43, {flagsAndChannel, userId, limits}));
}

// accessType is sent unchanged, so the caller must already have the selection in the bits where
// the command expects it. The answer is two bytes, the access settings and the privilege limit.
ZQHIPM_API uint8_t* ZQHIPMGetChannelAccessInfo(uint8_t lun, uint8_t channel, uint8_t accessType, uint32_t* status,
                                               uint32_t timeout) {
  return TypedGet("ZQHIPMGetChannelAccessInfo",
                  Args({{"lun", lun}, {"ch", channel}, {"type", accessType}, {"timeout", timeout}}),
                  Request(kApp, 0x41, {channel, accessType}), 2, status);
}

ZQHIPM_API uint8_t* ZQHIPMGetChannelInfo(uint8_t lun, uint8_t channel, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetChannelInfo", Args({{"lun", lun}, {"ch", channel}, {"timeout", timeout}}),
                  Request(kApp, 0x42, {channel}), 9, status);
}

ZQHIPM_API uint8_t* ZQHIPMGetSystemGUID(uint8_t lun, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetSystemGUID", Args({{"lun", lun}, {"timeout", timeout}}), Request(kApp, 0x37, {}), 16,
                  status);
}

// access and privilege are complete request bytes, and nothing is shifted or masked here. The
// caller has to include the bits that choose which stored settings are changed.
ZQHIPM_API uint32_t ZQHIPMSetChannelAccessInfo(uint8_t lun, uint8_t channel, uint8_t access, uint8_t privilege,
                                               uint32_t timeout) {
  return TypedSet("ZQHIPMSetChannelAccessInfo",
                  Args({{"lun", lun}, {"ch", channel}, {"access", access}, {"priv", privilege}, {"timeout", timeout}}),
                  Request(kApp, 0x40, {channel, access, privilege}));
}

// `extra` follows the index for lookups that need more than an index, such as 0xFF with a
// four-byte session ID. `length` is the answer size the caller expects, as it varies with the
// session.
ZQHIPM_API uint8_t* ZQHIPMGetSessionInfo(uint8_t lun, uint8_t sessionIndex, const uint8_t* extra,
                                         uint8_t extraLength, uint32_t* status, uint8_t length, uint32_t timeout) {
  return TypedGet("ZQHIPMGetSessionInfo",
                  Args({{"lun", lun}, {"index", sessionIndex}, {"extralen", extraLength}, {"len", length},
                        {"timeout", timeout}}),
                  WithBytes(0x3D, {sessionIndex}, extra, extra ? extraLength : 0), length, status);
}

ZQHIPM_API uint8_t* ZQHIPMGetSystemInfoParameter(uint8_t lun, uint8_t revisionOnly, uint8_t parameter, uint8_t set,
                                                 uint8_t block, uint8_t length, uint32_t* status, uint32_t timeout) {
  // Any nonzero revisionOnly becomes bit 7 of the first byte: revisionOnly 1, parameter 2, set 0
  // and block 0 are sent as 80 02 00 00. The answer length comes from the caller because
  // parameters differ in size.
  return TypedGet("ZQHIPMGetSystemInfoParameter",
                  Args({{"lun", lun}, {"revonly", revisionOnly}, {"param", parameter}, {"set", set},
                        {"block", block}, {"len", length}, {"timeout", timeout}}),
                  Request(kApp, 0x59, {uint8_t(revisionOnly ? 0x80 : 0), parameter, set, block}), length, status);
}

// The request is the parameter number followed by `length` bytes of data, so a set selector, where
// the parameter has one, must be the first byte of `data`.
ZQHIPM_API uint32_t ZQHIPMSetSystemInfoParameter(uint8_t lun, uint8_t parameter, uint8_t length, const uint8_t* data,
                                                 uint32_t timeout) {
  return TypedSet("ZQHIPMSetSystemInfoParameter",
                  Args({{"lun", lun}, {"param", parameter}, {"len", length}, {"timeout", timeout}}),
                  WithBytes(0x58, {parameter}, data, length));
}

ZQHIPM_API uint8_t* ZQHIPMSetChannelSecurityKeys(uint8_t channel, uint8_t operation, uint8_t keyId,
                                                 const uint8_t* key, uint8_t length, uint32_t* status,
                                                 uint32_t timeout) {
  // One command both reads and sets keys, and this flag decides the shape of both directions. With
  // operation 1 and a 20-byte key the request has 23 bytes and the answer 1; with operation 0 and
  // length 20 the request has 3 bytes and the answer 20. Operation 1 without a key takes the
  // second shape.
  const bool set = operation == 1 && key != nullptr;
  return TypedGet("ZQHIPMSetChannelSecurityKeys",
                  Args({{"ch", channel}, {"op", operation}, {"keyid", keyId}, {"len", length}, {"timeout", timeout}}),
                  WithBytes(0x56, {channel, operation, keyId}, set ? key : nullptr, set ? length : 0),
                  set ? 1 : length, status);
}

ZQHIPM_API uint8_t* ZQHIPMGetUserPayloadAccessData(uint8_t channel, uint8_t userId, uint32_t* status,
                                                   uint32_t timeout) {
  return TypedGet("ZQHIPMGetUserPayloadAccessData", Args({{"ch", channel}, {"uid", userId}, {"timeout", timeout}}),
                  Request(kApp, 0x4D, {channel, userId}), 4, status);
}

// Operation and user ID share one byte that the caller has packed. payload4 must have four
// readable bytes, which makes a request of six; a null pointer leaves two.
ZQHIPM_API uint32_t ZQHIPMSetUserPayloadAccessData(uint8_t channel, uint8_t operationAndUser,
                                                   const uint8_t* payload4, uint32_t timeout) {
  return TypedSet("ZQHIPMSetUserPayloadAccessData",
                  Args({{"ch", channel}, {"opuid", operationAndUser}, {"timeout", timeout}}),
                  WithBytes(0x4C, {channel, operationAndUser}, payload4, 4));
}

}  // extern "C"
