// Certificate signing request: the subject the controller puts into the next
// request (OEM_VORN_CSR's properties) and the generation, its status and the
// download of the request text.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const char szCsrKeySize[64];
extern const PropertyTableEntry oemCsrPropertyTable[9];

// Generation status codes of the controller.
constexpr uint32_t kCsrStatusGenerated = 0;
constexpr uint32_t kCsrStatusInProgress = 12;
constexpr uint32_t kCsrStatusFailed = 13;
constexpr uint32_t kCsrStatusNone = 14;
// A message buffer must be longer than this; a download buffer at least 65535 bytes.
constexpr uint32_t kCsrMessageMinimum = 64;
constexpr uint32_t kCsrDownloadMinimum = 65535;

int CsrGenerate();
int CsrGetStatus(uint32_t* status);
int CsrGetStatusMessage(char* buffer, uint32_t length);
int CsrDownload(char* buffer, uint32_t* length);
// The message of a status code.
const char* CsrStatusMessage(uint32_t status);
