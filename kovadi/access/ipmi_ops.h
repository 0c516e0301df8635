// The frame shared by the standard IPMI operations of the table (users,
// serial channel, serial over LAN, LAN channel, PEF): entry trace, argument
// check, the operation's channel, the failure trace of its return code.
#pragma once

#include <cstdint>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"

struct QelOpContext {
  QelIpmiPrivateData* data = nullptr;
  const QuibFunctionTable* quib = nullptr;
};

// The channel number an operation talks to (getLanChanNumb, getSerialChanNumb).
using QelChannelOf = QelIpmiStatus (*)(QelIpmiPrivateData* data, uint8_t* channel);

// The entry line: plain, or under the banner of the LAN and PEF operations.
enum class QelOpTrace : bool { kPlain, kBanner };

inline void QelOpTraceEntry(const char* name, QelOpTrace form = QelOpTrace::kPlain) {
  if (form == QelOpTrace::kBanner)
    QEL_TRACE_DEBUG("\n****************************************\nQelIpmi::%s\n\n", name);
  else
    QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
}

// Traces the entry line; false (nothing sent) for a table that is not started.
inline bool QelOpBegin(const char* name, QelIpmi* table, QelOpContext* context,
                       QelOpTrace form = QelOpTrace::kPlain) {
  QelOpTraceEntry(name, form);
  if (table == nullptr || table->pPrivateData == nullptr || table->pPrivateData->quib == nullptr) return false;
  context->data = table->pPrivateData;
  context->quib = context->data->quib;
  return true;
}

// A value refused before the table is looked at: the entry line and the failure.
inline QelIpmiStatus QelOpRefuse(const char* name, QelOpTrace form = QelOpTrace::kPlain) {
  QelOpTraceEntry(name, form);
  return QelOpReturn(name, QELIPMI_INVALID_PARAM);
}

// Entry with the argument check: QELIPMI_INVALID_PARAM for a table that is
// not started or arguments that are not `argumentsOk`.
inline QelIpmiStatus QelOpEnter(const char* name, QelIpmi* table, bool argumentsOk, QelOpContext* context,
                                QelOpTrace form = QelOpTrace::kPlain) {
  return QelOpBegin(name, table, context, form) && argumentsOk ? QELIPMI_SUCCESS : QELIPMI_INVALID_PARAM;
}

// The same, then the channel the operation talks to.
inline QelIpmiStatus QelOpEnterChannel(const char* name, QelIpmi* table, bool argumentsOk, QelChannelOf channelOf,
                                       QelOpContext* context, uint8_t* channel,
                                       QelOpTrace form = QelOpTrace::kPlain) {
  const QelIpmiStatus status = QelOpEnter(name, table, argumentsOk, context, form);
  return status != QELIPMI_SUCCESS ? status : channelOf(context->data, channel);
}

// Entry of a LAN or PEF operation: the banner, the checks and the LAN channel.
inline QelIpmiStatus QelOpEnterLan(const char* name, QelIpmi* table, bool argumentsOk, QelOpContext* context,
                                   uint8_t* channel) {
  return QelOpEnterChannel(name, table, argumentsOk, getLanChanNumb, context, channel, QelOpTrace::kBanner);
}
