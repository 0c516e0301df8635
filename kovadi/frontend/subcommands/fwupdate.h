// The firmware update status query, shared by fwupdate and qelreset.
#pragma once

#include <cstdint>

#include "frontend/dispatch.h"

// Reads the controller's update status: 0 read, 2 bad arguments (text
// buffer shorter than 64 bytes), 9 access denied, 1 the method failed or
// its answer lacks a key. The status word is written once it was read, the
// percentage only for status 4; the text is the status's own.
int KovadiFwupdateGetStatus(KovadiContext* context, uint32_t* status, uint32_t* percent, char* text,
                            uint32_t length);
// True for the statuses of an update under way (0, 4, 9, 11).
bool KovadiFwupdateBusy(uint32_t status);
// fwupdate -p -u: the flasher on "<directory>/firmimg.ujt" (modular kind)
// or "<directory>/firmimg.d6"; 0 when the flasher succeeded, else 1.
int KovadiFwupdateLocalImage(KovadiContext* context, const char* directory);
