// Status of every controller-access operation and the texts of IPMI
// completion codes used in the layer's failure traces.
#pragma once

#include <cstdint>

#include "base/trace.h"

using QelIpmiStatus = uint32_t;

constexpr QelIpmiStatus QELIPMI_SUCCESS = 0;
constexpr QelIpmiStatus QELIPMI_INIT_FAILED = 1;
constexpr QelIpmiStatus QELIPMI_NO_MEMORY = 2;
constexpr QelIpmiStatus QELIPMI_LIBRARY_FAILED = 3;
constexpr QelIpmiStatus QELIPMI_INVALID_PARAM = 4;
constexpr QelIpmiStatus QELIPMI_BUFFER_TOO_SMALL = 5;
constexpr QelIpmiStatus QELIPMI_NOT_PRESENT = 6;
constexpr QelIpmiStatus QELIPMI_IPMI_NOT_READY = 7;
constexpr QelIpmiStatus QELIPMI_NOT_READY = 8;
constexpr QelIpmiStatus QELIPMI_RESERVATION_FAILED = 9;
constexpr QelIpmiStatus QELIPMI_BAD_LENGTH = 10;
constexpr QelIpmiStatus QELIPMI_COMMAND_FAILED = 11;
constexpr QelIpmiStatus QELIPMI_UNKNOWN_VALUE = 12;
constexpr QelIpmiStatus QELIPMI_BAD_DATA_FORMAT = 13;
constexpr QelIpmiStatus QELIPMI_SEL_CONVERSION_FAILED = 14;
constexpr QelIpmiStatus QELIPMI_FUNCTION_FAILED = 15;
constexpr QelIpmiStatus QELIPMI_SD_ABSENT = 17;
constexpr QelIpmiStatus QELIPMI_OBJECT_ABSENT = 18;

// Completion codes of IPMI requests travel as 0x1000 plus the code.
constexpr uint32_t QELIPMI_COMPLETION_CODE_BASE = 0x1000;

const char* getQelIpmiStatusText(int status);
const char* getIpmiCompletionCodeText(unsigned int code);

// "ERROR: file [line]: \nQelIpmi::<name> Return Code: <status> -- <text>"
#define QELIPMI_TRACE_RETURN(name, status)                                                         \
  QEL_TRACE_ERROR("\nQelIpmi::%s Return Code: %u -- %s\n\n", name, unsigned(status), \
                  getQelIpmiStatusText(int(status)))
// The same for the operations that send the controller's own requests.
#define QELEXT_TRACE_RETURN(name, status)                                                          \
  QEL_TRACE_ERROR("\nQelExt::%s return code: %u -- %s\n\n", name, unsigned(status), \
                  getQelIpmiStatusText(int(status)))

// What the controller answered the last request that reached it. A refusal
// that says the controller does not implement the request sets the mark:
// completion code 0xC1 (invalid command) for any request, and for a
// configuration parameter request 0x80 (parameter not supported) or 0xCC
// (invalid data field: how some controllers refuse a parameter they lack).
// Any other answer, success included, clears it. The object model reads it
// to tell a property this controller does not serve from one that failed.
enum class QelRequestKind : bool { kCommand, kParameter };
void QelIpmiNoteAnswer(uint32_t status, QelRequestKind kind);
bool QelIpmiLastRefusedAsUnimplemented();
void QelIpmiClearLastAnswer();
// Whether the controller refused a request for privilege (completion code
// 0xD4) since the last clear: the object model reads it to report a change
// that failed on such a refusal as refused for privilege.
bool QelIpmiRefusedForPrivilege();
void QelIpmiClearRefusedForPrivilege();

// The operation's result, traced with its text when it is a failure.
inline QelIpmiStatus QelOpReturn(const char* name, QelIpmiStatus status) {
  if (status != QELIPMI_SUCCESS) QELIPMI_TRACE_RETURN(name, status);
  return status;
}
