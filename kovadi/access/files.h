// Whole files of the controller: certificates and their readable views, the
// signing request, the server key, the Kerberos keytab and the core dump.
// Every transfer names the capacity of the caller's data area: a read of an
// object larger than the area (less the terminator) and a write of more
// bytes than the area holds are refused before any request.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

// The largest file a 16-bit object length can carry (the 5-byte header counts).
constexpr uint32_t kQelFileMaxData = 0xFFFF - 5;
constexpr uint32_t kQelFileAreaSize = 65535;

struct QelFileBuffer {
  uint8_t* data;      // the caller's area
  uint32_t capacity;  // bytes of the area
  uint16_t length;    // bytes received or to send
  uint8_t user;       // user certificates: the user number
};

using QelIpmiFileFn = QelIpmiStatus (*)(QelIpmi* table, QelFileBuffer* file);
using QelIpmiCsrStatusFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* status);

QelIpmiStatus getQelServerCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setQelServerCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelCaCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setQelCaCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelCsr(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelServerCertView(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelCaCertView(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setQelServerKey(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setKrbKeytab(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelUserCertView(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setQelUserCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelUserCaCertView(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus setQelUserCaCert(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelCoredump(QelIpmi* table, QelFileBuffer* file);
QelIpmiStatus getQelCsrStatus(QelIpmi* table, uint32_t* status);
