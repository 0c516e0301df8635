// What the property layer's frame needs of the controller-access layer: the
// one place that names the access layer's start, stop and pass-through
// operations. The default binding (syscore_access_binding.cpp) connects them
// to the access layer; tests install their own.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;  // the controller-access table, defined by the access layer

// Number of slots of the controller-access table.
constexpr size_t kQelIpmiSlots = 304;
// Size of the zeroed start block handed to the access layer.
constexpr size_t kSyscoreInitBlockSize = 80;

// QelIpmiInit results the frame translates.
constexpr uint32_t kQelIpmiSuccess = 0;
constexpr uint32_t kQelIpmiNoMemory = 2;
constexpr uint32_t kQelIpmiLibraryFailed = 3;
constexpr uint32_t kQelIpmiInvalidParam = 4;
constexpr uint32_t kQelIpmiNotPresent = 6;
constexpr uint32_t kQelIpmiIpmiNotReady = 7;
constexpr uint32_t kQelIpmiCommandFailed = 11;

struct SyscoreAccessOps {
  size_t tableBytes;  // bytes of a QelIpmi table
  uint32_t (*init)(QelIpmi* table, void* block);
  uint32_t (*uninit)(QelIpmi* table);
  // Slot 299: the word is set to 0 when the middleware is ready.
  uint32_t (*kcsPtCheckMw)(QelIpmi* table, uint32_t* notReady);
  // Slot 300; the reply is bounded by its length and always terminated.
  uint32_t (*kcsPtProcessCmd)(QelIpmi* table, const char* request, char* reply, uint32_t replyLength);
  // Slots 301 and 302.
  uint32_t (*kcsPtTransferFile)(QelIpmi* table, const uint8_t* data, uint8_t fileType, uint32_t length);
  uint32_t (*kcsPtReceiveFile)(QelIpmi* table, uint8_t* buffer, uint8_t fileType, uint32_t capacity);
  // Slot 303.
  uint32_t (*kcsPtSetDebug)();
  int (*isOvlekPresent)(QelIpmi* table);
};

// The binding to the access layer.
const SyscoreAccessOps* SyscoreDefaultAccessOps();
// Installs another binding (nullptr restores the default).
void SyscoreSetAccessOps(const SyscoreAccessOps* ops);
