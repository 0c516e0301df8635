// Platform event filtering and traps: the event filter and alert policy
// tables, PEF alerting of the LAN channel, the immediate alert, the SNMP
// community, the IPv4 alert destinations (LAN parameters) and the IPv6 ones
// (an OEM system-information parameter written in blocks). Nothing is
// cached: every call is a fresh exchange with the controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

constexpr uint8_t kPefParamFilterEntry = 6;
constexpr uint8_t kPefParamAlertPolicy = 9;
constexpr uint8_t kLanParamCommunity = 16;
constexpr uint8_t kLanParamAlertDest = 19;
constexpr uint8_t kSysInfoPetIpv6 = 0xF0;
constexpr size_t kPefFilterEntryBytes = 20;
constexpr size_t kPetCommunityBytes = 18;
constexpr uint8_t kPefAlertAction = 0x01;
constexpr uint8_t kPefActionBits = 0x7F;
constexpr uint8_t kPefPolicyEnabled = 0x08;
constexpr uint8_t kPetDestinations = 4;
// The IPv6 text of one destination: block 0 holds 11 characters, later
// blocks 16 each; the length byte counts 3 more than the characters.
constexpr size_t kPetIpv6FirstChars = 11;
constexpr size_t kPetIpv6BlockChars = 16;
constexpr size_t kPetIpv6TextMax = 252;

// Slots 21, 22.
QelIpmiStatus setPetState(QelIpmi* table, uint32_t state);
QelIpmiStatus getPetState(QelIpmi* table, uint32_t* state);
// Slots 23 to 27, by filter number.
QelIpmiStatus getPefTblEntry(QelIpmi* table, uint8_t filter, uint8_t* entry);
QelIpmiStatus setPefTblEntryAction(QelIpmi* table, uint8_t filter, uint8_t action);
QelIpmiStatus getPefTblEntryAction(QelIpmi* table, uint8_t filter, uint32_t* action);
QelIpmiStatus setPefTblEntryState(QelIpmi* table, uint8_t filter, uint32_t state);
QelIpmiStatus getPefTblEntryState(QelIpmi* table, uint8_t filter, uint32_t* state);
// Slots 28, 29, by alert policy entry number.
QelIpmiStatus setPefAlertPolicyTblEntryState(QelIpmi* table, uint8_t entry, uint32_t state);
QelIpmiStatus getPefAlertPolicyTblEntryState(QelIpmi* table, uint8_t entry, uint32_t* state);
// Slot 48.
QelIpmiStatus initiatePetAlertImmed(QelIpmi* table, uint32_t destination, uint32_t stringSelector);
// Slots 49, 50: at most 18 characters; the getter's buffer holds 19 bytes.
QelIpmiStatus setLanPetCommunityName(QelIpmi* table, const char* community);
QelIpmiStatus getLanPetCommunityName(QelIpmi* table, char* community);
// Slots 51, 52: destination 1-4, the IPv4 address in wire order.
QelIpmiStatus setPetAlertDest(QelIpmi* table, uint8_t destination, const uint8_t* address);
QelIpmiStatus getPetAlertDest(QelIpmi* table, uint8_t destination, uint8_t* address);
// Slots 283, 284: the getter writes the text without a terminator, at most
// `kPetIpv6TextMax` characters.
QelIpmiStatus getPetIpv6AlertDest(QelIpmi* table, uint8_t destination, char* text);
QelIpmiStatus setPetIpv6AlertDest(QelIpmi* table, uint8_t destination, const char* text);

using QelPetStateSetFn = QelIpmiStatus (*)(QelIpmi*, uint32_t);
using QelPetStateGetFn = QelIpmiStatus (*)(QelIpmi*, uint32_t*);
using QelPefEntryGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint8_t*);
using QelPefByteSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint8_t);
using QelPefWordSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint32_t);
using QelPefWordGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint32_t*);
using QelPetAlertImmedFn = QelIpmiStatus (*)(QelIpmi*, uint32_t, uint32_t);
using QelPetCommunitySetFn = QelIpmiStatus (*)(QelIpmi*, const char*);
using QelPetCommunityGetFn = QelIpmiStatus (*)(QelIpmi*, char*);
using QelPetDestSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, const uint8_t*);
using QelPetDestGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint8_t*);
using QelPetIpv6GetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, char*);
using QelPetIpv6SetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, const char*);
