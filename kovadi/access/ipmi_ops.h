// The frame shared by the standard IPMI operations of the table (users,
// serial channel, serial over LAN): entry trace, argument check, the
// failure trace of the operation's return code.
#pragma once

#include "access/qelipmi.h"
#include "access/quib.h"

struct QelOpContext {
  QelIpmiPrivateData* data = nullptr;
  const QuibFunctionTable* quib = nullptr;
};

// Traces the entry line; false (nothing sent) for a table that is not started.
inline bool QelOpBegin(const char* name, QelIpmi* table, QelOpContext* context) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  if (table == nullptr || table->pPrivateData == nullptr || table->pPrivateData->quib == nullptr) return false;
  context->data = table->pPrivateData;
  context->quib = context->data->quib;
  return true;
}

// The operation's result, traced with its text when it is a failure.
inline QelIpmiStatus QelOpReturn(const char* name, QelIpmiStatus status) {
  if (status != QELIPMI_SUCCESS) QELIPMI_TRACE_RETURN(name, status);
  return status;
}
