// The controller-access table QelIpmi: 304 slots in a fixed order (see
// qelipmi_slots.h), its private data, start-up and shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/actions.h"
#include "access/chassis.h"
#include "access/files.h"
#include "access/kcspt.h"
#include "access/logcache.h"
#include "access/oemhost.h"
#include "access/power.h"
#include "access/pef.h"
#include "access/qelipmi_slots.h"
#include "access/qelipmi_status.h"
#include "access/records_directory.h"
#include "access/records_security.h"
#include "access/records_service.h"
#include "access/sdcard.h"
#include "access/serial.h"
#include "access/sol.h"
#include "access/users.h"
#include "access/sel/sdr_sel.h"
#include "access/sshkeys.h"
#include "access/seltime.h"
#include "access/system.h"
#include "access/lan.h"
#include "access/records_network.h"

struct QelIpmi;
struct QuibFunctionTable;

// Operation types of the slots built so far.
using QelIpmiGetQelStatusFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* readiness);
using QelIpmiSetDebugFn = uint32_t (*)();
using QelIpmiGetSelTimeFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* seconds);

// Channel numbers found once per run by channel discovery.
struct QelIpmiChannelNumbers {
  uint32_t found;
  uint8_t ipmb;
  uint8_t lan;
  uint8_t serial;
  uint8_t present;
  uint8_t system;
};

constexpr size_t kQelIpmiConfigBlockSize = 80;

// The layer's private state; one zeroed allocation per table.
struct QelIpmiPrivateData {
  uint8_t* configCopy;  // the layer's own copy of the 80-byte block; never interpreted
  QuibFunctionTable* quib;
  uint32_t selCacheAttached;
  uint32_t sdrCacheAttached;
  QelIpmiChannelNumbers channels;
  // The feature caches of the record families follow here.
  QelServiceCaches serviceCaches;
  QelDirectoryCaches directoryCaches;
  QelSecurityCaches securityCaches;
  // Kept completion code of the SSH-key and session-close objects.
  uint32_t lastExtCfgCode;
  // The controller log and trace log caches.
  QelLogCache logCaches[2];
  QelNetworkCaches networkCaches;
};

struct QelIpmi {
#define QELIPMI_MEMBER_OP(slot, name, type) type name;
#define QELIPMI_MEMBER_EMPTY(slot) void* empty##slot;
#define QELIPMI_MEMBER_DATA(slot, name) QelIpmiPrivateData* name;
  QELIPMI_SLOTS(QELIPMI_MEMBER_OP, QELIPMI_MEMBER_EMPTY, QELIPMI_MEMBER_DATA)
#undef QELIPMI_MEMBER_OP
#undef QELIPMI_MEMBER_EMPTY
#undef QELIPMI_MEMBER_DATA
};

constexpr size_t kQelIpmiSlotCount = 304;
static_assert(sizeof(void (*)()) == sizeof(void*));
static_assert(sizeof(QelIpmi) == kQelIpmiSlotCount * sizeof(void*));

// The slot's name (nullptr for an empty slot).
const char* QelIpmiSlotName(size_t slot);
// The slot's content as an address (nullptr when empty).
const void* QelIpmiSlotValue(const QelIpmi* table, size_t slot);

QelIpmiStatus QelIpmiInit(QelIpmi* table, void* configBlock);
QelIpmiStatus QelIpmiUninit(QelIpmi* table);

// The event-log decoder's sensor-record look-ups.
extern QelIpmiPrivateData* g_pPrivateData;
extern uint32_t g_sdrIndexSel;

// The host functions of a table (nullptr when it is not started).
const QuibFunctionTable* QelIpmiQuib(const QelIpmi* table);
