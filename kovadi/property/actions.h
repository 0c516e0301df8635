// The controller's methods: resets, test alerts, the ASR screen and the core
// dump, the session list and close, and the firmware update over TFTP with
// its status report and rollback.
#pragma once

#include <cstddef>
#include <cstdint>

// One output entry of the session list: six terminated texts of 41 bytes
// (user name, session type, address, login time, in-use text, session id).
constexpr size_t kSessionEntryText = 41;
constexpr size_t kSessionEntrySize = 6 * kSessionEntryText;
constexpr uint16_t kSessionListMinimum = 32;
constexpr uint32_t kCoredumpMinimum = 65535;

// Update status codes of the status report and the rollback.
constexpr uint32_t kFwStatusPreparing = 0, kFwStatusInProgress = 4, kFwStatusComplete = 5, kFwStatusFailed = 6,
                   kFwStatusNone = 7, kFwStatusUnknown = 8, kFwStatusResetting = 9, kFwStatusChecksum = 10,
                   kFwStatusReady = 11, kFwStatusTftpSilent = 12, kFwStatusHardware = 13;

int QelReset();
int QelResetConfiguration();
int QelGetSessionInfo(const char* userName, void* sessions, uint16_t* count);
int QelCloseSsn(uint32_t kind, const char* value, uint32_t* answer);
int QelGetCoredump(char* buffer, uint32_t length);
int QelDeleteCoredump();
int QelClearAsrScreen();
int QelGetProcessInfo(char* buffer, uint32_t length);
int QelGetBuildLog(char* buffer, uint32_t length);
int QelTestEmail(uint8_t alert);
int QelTestTrap(uint8_t destination);
int QelInitFirmwareUpdate(uint32_t type, uint32_t sid);
int QelUpdateFirmware(const char* fileName);
int QelCancelFirmwareUpdate(uint32_t reasonCode);
int QelUpdateFirmwareFromTftp(const char* address, const char* path, uint32_t sid);
int QelGetFirmwareUpdateStatus(uint32_t* state, uint32_t* percent);
int QelGetFirmwareUpdateRollback(uint32_t* state, uint32_t* percent);
int QelUninitFirmwareUpdate();
int QelUpdateEDID();

// Starts a run afresh: the update state machine back to its first state.
void QelResetFirmwareUpdateState();
