// The controller log and the trace log as numbered records: the count, a
// run of records split from the log lines, and clearing the controller log.
#pragma once

#include <cstdint>

#include "property/syscore_status.h"

constexpr uint8_t kLogTypeTrace = 1;
constexpr uint8_t kLogTypeController = 2;

struct LogRecord {
  char Timestamp[64];
  char Source[64];
  char Severity[8];
  char Description[256];
};
static_assert(sizeof(LogRecord) == 392);

SyscoreStatus LogsGetNumRecords(uint8_t logType, uint16_t* count);
SyscoreStatus LogsClear(uint8_t logType);
// `count` holds the records wanted (and the array's room) on entry and the
// records stored on success. Record numbers count from 1.
SyscoreStatus LogsGetRecords(uint8_t logType, uint16_t first, uint16_t* count, LogRecord* records);
// Splits one log line into the record's time stamp, source and description;
// a field the line does not give stays empty, one too long is cut.
void LogsParseLine(const char* line, bool controllerLog, LogRecord* record);

SyscoreStatus QelLogGetRecords(uint16_t first, uint16_t* count, LogRecord* records);
SyscoreStatus QelLogGetNumRecords(uint16_t* count);
SyscoreStatus QelLogClear();
SyscoreStatus TraceLogGetRecords(uint16_t first, uint16_t* count, LogRecord* records);
SyscoreStatus TraceLogGetNumRecords(uint16_t* count);
SyscoreStatus TraceLogClear();
