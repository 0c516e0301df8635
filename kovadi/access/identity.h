// Controller identity and readiness: the management-module status sensor,
// the responder address of extended-configuration requests, and the channel
// numbers of the BMC.
#pragma once

#include <cstdint>

#include "access/qelipmi.h"

// Management-module status byte last read from sensor 0x70.
extern uint16_t ovlekPresent;
// Responder slave address of extended-configuration requests.
extern uint32_t g_IpmiQelRSSA;

constexpr uint8_t kQelModuleStatusSensor = 0x70;
// Kinds named by the status byte.
constexpr uint16_t kQelKindModular = 0x81;
constexpr uint16_t kQelKindModularPrevious = 0x8F;
constexpr uint16_t kQelKindMonolithic = 0x01;
constexpr uint16_t kQelKindPumo5 = 0x07;
// Readiness bits ORed into the caller's word; 0x08: ready for own requests.
constexpr uint32_t kQelReadinessBits = 0x0F;
constexpr uint32_t kQelReady = 0x08;
constexpr uint32_t kQelDefaultRssa = 0x26;
constexpr uint32_t kQelBmcRssa = 0x20;

// Slot 150.
QelIpmiStatus getQelStatus(QelIpmi* table, uint32_t* readiness);
int getQelType();
unsigned getSpecificQelType();
int is_OVLEK_present(QelIpmi* table);

QelIpmiStatus loadChanNumbers(QelIpmiPrivateData* data);
QelIpmiStatus getIpmbChanNumb(QelIpmiPrivateData* data, uint8_t* channel);
QelIpmiStatus getLanChanNumb(QelIpmiPrivateData* data, uint8_t* channel);
QelIpmiStatus getSerialChanNumb(QelIpmiPrivateData* data, uint8_t* channel);
QelIpmiStatus getPresentChanNumb(QelIpmiPrivateData* data, uint8_t* channel);
QelIpmiStatus getSystemChanNumb(QelIpmiPrivateData* data, uint8_t* channel);

// The readiness check of the operations that send the controller's own
// requests: 0 when ready, else the probe's status or 8 (traced).
QelIpmiStatus QelExtCheckReady(QelIpmi* table);
