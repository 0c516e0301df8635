// The property layer's frame: start and stop with the controller-access
// table, the pass-through wrappers and the module checks.
#pragma once

#include <cstdint>

#include "property/syscore_access.h"
#include "property/syscore_status.h"

// The controller-access table, NULL outside SyscoreInit..SyscoreUninit.
extern QelIpmi* g_pQelIpmi;
// The zeroed start block handed to the access layer.
extern uint8_t* g_pSyscoreInitBlock;

SyscoreStatus SyscoreInit();
SyscoreStatus SyscoreUninit();
// Translation of the access layer's start status.
SyscoreStatus SyscoreTranslateInitStatus(uint32_t qelIpmiStatus);

// 0 when the pass-through middleware is available, 1 when absent or unknown.
int SyscoreKcsPtCheckMw();
// The same question told apart: 0 available, 1 absent, 11 when the question
// itself failed (so nothing is known).
SyscoreStatus SyscoreKcsPtMiddleware();
// Non-zero when the add-in management module is present.
int SyscoreIsOvlekPresent();
// The pass-through wrappers return the access layer's status unchanged.
uint32_t SyscoreKcsPtProcessCmd(const char* request, char* reply, uint32_t replyLength);
uint32_t SyscoreKcsPtTransferFile(const uint8_t* data, uint32_t fileType, uint32_t length, void* unused);
// The file fills at most capacity - 1 bytes and is terminated.
uint32_t SyscoreKcsPtReceiveFile(uint8_t* buffer, uint32_t fileType, uint32_t capacity);
uint32_t SyscoreKcsPtSetDebug();
