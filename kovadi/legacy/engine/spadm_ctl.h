// The engine's own controller commands: alert tests, sensors, time, resets,
// server actions, the ASR screen, local authentication and host data.
#pragma once

#include "legacy/engine/spadm.h"

// Sends one command text and prints the answer; the transport code or the
// controller's status word.
int spadm_send_print(const char* command);
// Dotted versions compared part by part, each by its number and then its
// remaining text: negative, 0 or positive.
int spadm_compare_versions(const char* a, const char* b);
// 0 when the controller's firmware version is at least the given one.
int firmwareAtLeast(const char* version);
// The controller's firmware version into version; 0, or the code already
// printed (failure is the text shown when the controller gives nothing).
int spadm_firmware_version(const char* failure, char* version, size_t size);

// The transport record these commands call directly; a test may replace it
// (nullptr restores the library's own).
const LibqelInterfaceRecord* spadm_ctl_lib();
void spadm_ctl_use_lib(const LibqelInterfaceRecord* lib);

// Handlers of the command table.
int spadm_prefixed(int argc, char** argv);
int spadm_getqeltime(int argc, char** argv);
int spadm_allowendisrem(int argc, char** argv);
int spadm_testtrap(int argc, char** argv);
int spadm_qelreset(int argc, char** argv);
int spadm_serveraction(int argc, char** argv);
int spadm_setqeltime(int argc, char** argv);
int spadm_clearasrscreen(int argc, char** argv);
int spadm_localauthenable(int argc, char** argv);
int spadm_setqel(int argc, char** argv);
