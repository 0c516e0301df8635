// The SSH login keys of one controller user (token 43, index = user 2-16).
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

constexpr uint16_t kQelPKSSHKeyMax = 1025;
constexpr uint8_t kQelPKSSHKeys = 4;

struct QelPKSSHKey {
  uint16_t length;
  char text[kQelPKSSHKeyMax];
};

struct QelPKSSH {
  uint8_t control;  // on a write with mask 0x1: the key (1-4) to delete
  QelPKSSHKey keys[kQelPKSSHKeys];
};

using QelIpmiGetPKSSHFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t user, QelPKSSH* record, uint32_t* keyStatus);
using QelIpmiSetPKSSHFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t user, uint16_t mask, const QelPKSSH* record,
                                            uint32_t* keyStatus);

QelIpmiStatus getQelPKSSH(QelIpmi* table, uint8_t user, QelPKSSH* record, uint32_t* keyStatus);
QelIpmiStatus setQelPKSSH(QelIpmi* table, uint8_t user, uint16_t mask, const QelPKSSH* record, uint32_t* keyStatus);
