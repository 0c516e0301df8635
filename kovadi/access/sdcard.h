// SD card (Kinlet storage) operations: one OEM request, network function
// 0x30 command 0xA4, with a subcommand byte first. A successful exchange
// gives 0 and the controller's answer in the KinletStatus word:
// (SD status << 16) | completion code.
#pragma once

#include <cstddef>
#include <cstdint>

// Declares the calls that query and change an SD card and its partitions, with one function
// pointer type for each call shape so that they can be held in a table. Each call returns a
// transport-level result and delivers the controller's own answer through the status pointer,
// which must not be null. A return of 0 therefore does not mean that the operation was accepted;
// the status word has to be zero as well. Output memory belongs to the caller. Partition numbers
// start at 1, and calls that take a mask pass its bits on without relating them to those numbers.
struct QelIpmi;
using QelIpmiStatus = uint32_t;
using KinletStatus = uint32_t;

// A label is a fixed block of six bytes, not a terminated string. Buffers passed in or out need at
// least this many bytes.
constexpr size_t kKinletLabelSize = 6;
// Highest partition number accepted, and also the number of records filled when all partitions are
// queried.
constexpr uint8_t kKinletPartitionMax = 16;

// One operation-status answer.
struct KinletOperationStatus {
  // The same byte that appears in bits 16 to 23 of the status word. The completion code is not
  // kept in this record.
  uint8_t sdStatus;
  // Answer byte 2 as received, with no scaling or range check.
  uint8_t progress;
  // Answer byte 7, stored without interpretation.
  uint8_t operation;
  // The partition asked for, or the number the controller reported when the query named none.
  uint8_t index;
  // Answer bytes 3 to 6, read lowest byte first.
  uint32_t value;
};

using KinletU32Fn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* value, KinletStatus* status);
using KinletSetU32Fn = QelIpmiStatus (*)(QelIpmi* table, const uint32_t* value, KinletStatus* status);
using KinletBootGetFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* value, uint8_t* label, KinletStatus* status);
using KinletBootSetFn = QelIpmiStatus (*)(QelIpmi* table, const uint32_t* index, const uint8_t* label,
                                          KinletStatus* status);
using KinletOpStatusFn = QelIpmiStatus (*)(QelIpmi* table, KinletOperationStatus* out, KinletStatus* status);
using KinletPartU32Fn = QelIpmiStatus (*)(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
using KinletPartLabelFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t index, uint8_t* label, KinletStatus* status);
using KinletAccessSetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t access, const uint32_t* mask,
                                            KinletStatus* status);
using KinletMaskFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t mask, KinletStatus* status);
using KinletAllStatusFn = QelIpmiStatus (*)(QelIpmi* table, KinletOperationStatus* out16, KinletStatus* status);
using KinletIndexStatusFn = QelIpmiStatus (*)(QelIpmi* table, KinletOperationStatus* out, uint32_t index,
                                              KinletStatus* status);
using KinletIndexInfoFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t* mask, KinletStatus* status);
using KinletCreateFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t index, const uint8_t* label, uint8_t emulation,
                                         uint8_t format, uint8_t readWrite, uint32_t size, KinletStatus* status);

QelIpmiStatus getQelKinletSDSize(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDAvailableSize(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDHealth(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDType(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDEnabled(QelIpmi* table, uint32_t* value, KinletStatus* status);
// The value is passed by pointer although it is only read, and a null pointer is refused.
QelIpmiStatus setQelKinletSDEnable(QelIpmi* table, const uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDWriteProtect(QelIpmi* table, uint32_t* value, KinletStatus* status);
// Index and label are written only if the status word is zero, so set them beforehand if they are
// used without testing it.
QelIpmiStatus getQelKinletSDBootPartition(QelIpmi* table, uint32_t* value, uint8_t* label, KinletStatus* status);
// Index 1 to 16 selects by number and 0 by label. The label must point to six readable bytes in
// both cases.
QelIpmiStatus setQelKinletSDBootPartition(QelIpmi* table, const uint32_t* index, const uint8_t* label,
                                          KinletStatus* status);
// Names no partition in its request; the record's index field tells which one the controller
// reported.
QelIpmiStatus getQelKinletSDStatus(QelIpmi* table, KinletOperationStatus* out, KinletStatus* status);
QelIpmiStatus getQelKinletSDInitialized(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getQelKinletSDPresent(QelIpmi* table, uint32_t* value, KinletStatus* status);
QelIpmiStatus getKinletPartitionSize(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
QelIpmiStatus getKinletPartitionEmulationType(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
QelIpmiStatus getKinletPartitionOSVolLabel(QelIpmi* table, uint8_t index, uint8_t* label, KinletStatus* status);
QelIpmiStatus getKinletPartitionFormatType(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
QelIpmiStatus getKinletPartitionAccessType(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
// The mask is 32 bits wide here but only its low 16 bits are used, as in the attach, detach and
// delete calls.
QelIpmiStatus setKinletPartitionAccessType(QelIpmi* table, uint8_t access, const uint32_t* mask, KinletStatus* status);
QelIpmiStatus getKinletPartitionAttachState(QelIpmi* table, uint8_t index, uint32_t* value, KinletStatus* status);
QelIpmiStatus setKinletPartitionAttach(QelIpmi* table, uint16_t mask, KinletStatus* status);
QelIpmiStatus setKinletPartitionDetach(QelIpmi* table, uint16_t mask, KinletStatus* status);
// Needs room for 16 records, with partition 1 in the first. It sends one request per partition, so
// it can fail with part of the array filled.
QelIpmiStatus getQelKinletPartitionStatus(QelIpmi* table, KinletOperationStatus* out16, KinletStatus* status);
QelIpmiStatus getQelKinletPartitionStatusIndex(QelIpmi* table, KinletOperationStatus* out, uint32_t index,
                                               KinletStatus* status);
QelIpmiStatus getQelKinletPartitionIndexInfo(QelIpmi* table, uint16_t* mask, KinletStatus* status);
// Size is passed on as given, with no unit conversion or limit check.
QelIpmiStatus kinletPartitionCreate(QelIpmi* table, uint8_t index, const uint8_t* label, uint8_t emulation,
                                    uint8_t format, uint8_t readWrite, uint32_t size, KinletStatus* status);
QelIpmiStatus kinletPartitionDelete(QelIpmi* table, uint16_t mask, KinletStatus* status);
// Not in the table: clears the first boot partition.
QelIpmiStatus setQelKinletSDResetBootDevice(QelIpmi* table, KinletStatus* status);
