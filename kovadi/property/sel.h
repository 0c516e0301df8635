// The event log's functions for the log providers: record count, one record
// as raw bytes and decoded text, and clearing the log.
#pragma once

#include <cstdint>

#include "property/syscore_status.h"

SyscoreStatus SelGetNumRecords(uint16_t* count);
// Record numbers count from 1.
SyscoreStatus SelGetRecords(uint16_t record, char* description, uint16_t descriptionLength, char* timestamp,
                            uint16_t timestampLength, uint8_t* severity, uint8_t* raw);
SyscoreStatus SelClear();
