// SDR repository and SEL access through the host library's caches: slots 6
// to 14 of the controller-access table, the cache attach and detach, and
// the SDR walk the SEL decoder uses to find a sensor.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;
struct QelIpmiPrivateData;

using QelIpmiCount16Fn = QelIpmiStatus (*)(QelIpmi* table, uint16_t* value);
using QelIpmiGetSdrFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next);
using QelIpmiGetSelFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next);
using QelIpmiConvertSelFn = QelIpmiStatus (*)(QelIpmi* table, const uint8_t* record, char* event,
                                              uint16_t eventLength, char* date, uint16_t dateLength,
                                              uint8_t* severity);
using QelIpmiClearSelFn = QelIpmiStatus (*)(QelIpmi* table);

QelIpmiStatus getNumbOfSdrEntries(QelIpmi* table, uint16_t* count);
QelIpmiStatus getFirstSdrRecordNum(QelIpmi* table, uint16_t* index);
QelIpmiStatus getSdr(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next);
QelIpmiStatus getNumbOfSelEntries(QelIpmi* table, uint16_t* count);
QelIpmiStatus getFirstSelRecordID(QelIpmi* table, uint16_t* index);
QelIpmiStatus getSel(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next);
QelIpmiStatus convertSelToString(QelIpmi* table, const uint8_t* record, char* event, uint16_t eventLength, char* date,
                                 uint16_t dateLength, uint8_t* severity);
QelIpmiStatus clearSel(QelIpmi* table);

QelIpmiStatus attachSdrCache(QelIpmiPrivateData* data);
QelIpmiStatus detachSdrCache(QelIpmiPrivateData* data);
QelIpmiStatus attachSelCache(QelIpmiPrivateData* data);
QelIpmiStatus detachSelCache(QelIpmiPrivateData* data);

// The SDR walk for the decoder: records owned by the host library, kept
// until the next step of the walk.
const uint8_t* getFirstSDR(uint32_t context);
const uint8_t* getNextSDR(const uint8_t* current, uint32_t context);
// Registers the walk with the decoder; releases the walk's last record.
void QelIpmiSelDecoderStart();
void QelIpmiSelDecoderStop();
