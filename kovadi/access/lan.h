// The LAN channel: channel access and privilege limit, the LAN configuration
// parameters of the controller's IPv4 address, mask, gateway, MAC address,
// address source and 802.1Q VLAN, and the channel's K_G key. Every call is a
// fresh exchange with the controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;
struct QelIpmiPrivateData;
struct QelOpContext;

// LAN configuration parameters.
constexpr uint8_t kLanParamIpAddress = 3;
constexpr uint8_t kLanParamIpSource = 4;
constexpr uint8_t kLanParamMacAddress = 5;
constexpr uint8_t kLanParamSubnetMask = 6;
constexpr uint8_t kLanParamGateway = 12;
constexpr uint8_t kLanParamVlanId = 20;
constexpr uint8_t kLanParamVlanPriority = 21;

constexpr uint8_t kLanSourceStatic = 1;
constexpr uint8_t kLanSourceDhcp = 2;
constexpr uint16_t kLanVlanEnable = 0x8000;
constexpr uint16_t kLanVlanIdMask = 0x0FFF;
constexpr uint8_t kLanVlanPriorityMax = 7;
constexpr uint32_t kLanPrivLimitMax = 15;
constexpr size_t kLanKeyBytes = 20;
// The channel's K_G key.
constexpr uint8_t kLanKeyIdKg = 1;

// Non-volatile channel access of a channel (read with channel data 0x40);
// a set sends both bytes as given, store bits included.
struct ChannelAccess {
  uint8_t access;
  uint8_t privilege;
};
QelIpmiStatus GetLanChanAccess(QelIpmiPrivateData* data, uint8_t channel, ChannelAccess* out);
QelIpmiStatus SetLanChanAccess(QelIpmiPrivateData* data, uint8_t channel, uint8_t access, uint8_t privilege);

// Entry of an operation on the LAN channel (banner, checks, channel number),
// then the channel's access settings; a failure is traced under `name`.
QelIpmiStatus QelLanReadAccess(const char* name, QelIpmi* table, bool argumentsOk, QelOpContext* context,
                               uint8_t* channel, ChannelAccess* now);

// One parameter of `length` data bytes (the revision byte skipped); a
// secret answer (the community) is not dumped to the trace.
QelIpmiStatus getLanCfgParam(QelIpmiPrivateData* data, uint8_t parameter, uint8_t set, uint8_t block, uint8_t length,
                             uint8_t* out, bool secret = false);
QelIpmiStatus setLanCfgParam(QelIpmiPrivateData* data, uint8_t parameter, uint8_t length, const uint8_t* bytes);

// Slots 17 to 20.
QelIpmiStatus setLanChanState(QelIpmi* table, uint32_t enable);
QelIpmiStatus getLanChanState(QelIpmi* table, uint32_t* enabled);
// 1 to 15; any other limit gives 4 and sends nothing.
QelIpmiStatus setLanChanPrivLimit(QelIpmi* table, uint32_t limit);
QelIpmiStatus getLanChanPrivLimit(QelIpmi* table, uint32_t* limit);
// Slots 53 to 67: addresses as 4 (MAC 6) bytes in wire order.
QelIpmiStatus setNicGateway(QelIpmi* table, const uint8_t* address);
QelIpmiStatus getNicGateway(QelIpmi* table, uint8_t* address);
QelIpmiStatus setNicIpAddr(QelIpmi* table, const uint8_t* address);
QelIpmiStatus getNicIpAddr(QelIpmi* table, uint8_t* address);
QelIpmiStatus getNicMacAddr(QelIpmi* table, uint8_t* mac);
QelIpmiStatus setNicSubnetMask(QelIpmi* table, const uint8_t* mask);
QelIpmiStatus getNicSubnetMask(QelIpmi* table, uint8_t* mask);
// DHCP only when useDhcp is exactly 1; a source other than static or DHCP
// reads as 12.
QelIpmiStatus setNicUseDhcpState(QelIpmi* table, uint32_t useDhcp);
QelIpmiStatus getNicUseDhcpState(QelIpmi* table, uint32_t* useDhcp);
QelIpmiStatus setNicVlanState(QelIpmi* table, uint32_t enable);
QelIpmiStatus getNicVlanState(QelIpmi* table, uint32_t* enabled);
// 0 to 4095, else 4.
QelIpmiStatus setNicVlanID(QelIpmi* table, uint16_t id);
QelIpmiStatus getNicVlanID(QelIpmi* table, uint16_t* id);
// 0 to 7, else 4.
QelIpmiStatus setNicVlanPriority(QelIpmi* table, uint8_t priority);
QelIpmiStatus getNicVlanPriority(QelIpmi* table, uint8_t* priority);
// Slots 68 and 69: the 20 key bytes are never traced.
QelIpmiStatus setChanSecurityKey(QelIpmi* table, uint8_t keyId, const uint8_t* key);
QelIpmiStatus getChanSecurityKey(QelIpmi* table, uint8_t keyId, uint8_t* key);


using QelLanTextSetFn = QelIpmiStatus (*)(QelIpmi*, const char*);
using QelLanTextGetFn = QelIpmiStatus (*)(QelIpmi*, char*);
using QelLanWordSetFn = QelIpmiStatus (*)(QelIpmi*, uint32_t);
using QelLanWordGetFn = QelIpmiStatus (*)(QelIpmi*, uint32_t*);
using QelLanBytesSetFn = QelIpmiStatus (*)(QelIpmi*, const uint8_t*);
using QelLanBytesGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t*);
using QelLanVlanIdSetFn = QelIpmiStatus (*)(QelIpmi*, uint16_t);
using QelLanVlanIdGetFn = QelIpmiStatus (*)(QelIpmi*, uint16_t*);
using QelLanByteSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t);
using QelLanKeySetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, const uint8_t*);
using QelLanKeyGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint8_t*);
