// File transfers as extended-configuration objects (tokens 21, 22 and 28).
#include "access/files.h"

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "base/trace.h"

namespace {

constexpr uint8_t kTokenLogs = 21;
constexpr uint8_t kTokenUserCerts = 28;
constexpr uint8_t kUserMax = 16;
// Each user number has two objects under the same token: the certificate at the number itself and
// the CA certificate 16 above it.
constexpr uint8_t kUserCaOffset = 16;

// Tells IndexOf whether the object index is fixed or derived from the user number in the file
// buffer.
enum class User : uint8_t { kNone, kCert, kCaCert };

// The object index, or 0 for a user number out of range.
uint8_t IndexOf(const QelFileBuffer& file, uint8_t index, User user) {
  // Fixed indexes pass through unchecked. Zero can serve as the error value because none of the
  // fixed objects below uses index 0.
  if (user == User::kNone) return index;
  if (file.user == 0 || file.user > kUserMax) return 0;
  // User 3 gives index 3 for the certificate and 19 for the CA certificate. The ranges 1 to 16 and
  // 17 to 32 never meet, which holds only while the offset is at least kUserMax.
  return uint8_t(user == User::kCert ? file.user : file.user + kUserCaOffset);
}

// Runs before every file transfer. Besides checking the arguments it probes the controller, and a
// successful probe also sets the responder address that the extended-configuration requests use,
// so it has to come first.
QelIpmiStatus Begin(QelIpmi* table, QelFileBuffer* file, const char* name) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  if (table == nullptr || table->pPrivateData == nullptr || file == nullptr || file->data == nullptr)
    return QELIPMI_INVALID_PARAM;
  return QelExtCheckReady(table);
}

QelIpmiStatus Read(QelIpmi* table, QelFileBuffer* file, const char* name, uint8_t token, uint8_t index,
                   User user = User::kNone) {
  if (QelIpmiStatus status = Begin(table, file, name); status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  const uint8_t at = IndexOf(*file, index, user);
  // The capacity must be at least 1 here, because the next step subtracts the terminator's byte
  // and would wrap on zero.
  if (at == 0 || file->capacity == 0) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  // Room for the data and the terminator after them.
  const uint32_t room = file->capacity - 1 < kQelFileAreaSize ? file->capacity - 1 : kQelFileAreaSize;
  uint16_t length = 0;
  // The room is at most 65535, so the cast keeps its value: a capacity of 4096 leaves 4095 bytes,
  // one of 70000 is held to 65535.
  const QelIpmiStatus status = getQelExtCfgParam(table->pPrivateData, token, at, uint16_t(room), &length, file->data);
  // Stored before the status is checked, so after a broken transfer the caller still sees how many
  // bytes arrived; the terminator is written only on success.
  file->length = length;
  if (status != QELIPMI_SUCCESS) {
    if (status == QELIPMI_BUFFER_TOO_SMALL)
      QEL_TRACE_ERROR("%s: the file is larger than the %u bytes of its buffer\n", name, unsigned(room));
    return QelOpReturn(name, status);
  }
  // The read stores at most `room` bytes, which is below the capacity, so this index is inside the
  // area. The terminator is not counted in `length`.
  file->data[length] = 0;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus Write(QelIpmi* table, QelFileBuffer* file, const char* name, uint8_t token, uint8_t index,
                    User user = User::kNone) {
  if (QelIpmiStatus status = Begin(table, file, name); status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  const uint8_t at = IndexOf(*file, index, user);
  if (at == 0) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  // Both limits count: the data must lie within the caller's area and, with the 5-byte header, fit
  // a 16-bit object length, which allows at most 65530 bytes.
  if (file->length > file->capacity || file->length > kQelFileMaxData) {
    QEL_TRACE_ERROR("%s: %u bytes cannot be sent (at most %u)\n", name, unsigned(file->length),
                    unsigned(file->capacity < kQelFileMaxData ? file->capacity : kQelFileMaxData));
    return QelOpReturn(name, QELIPMI_BAD_LENGTH);
  }
  // The file is sent as one object with header byte 1, and the mask 0x1 selects its single field.
  return QelOpReturn(name, setQelExtCfgParam(table->pPrivateData, token, at, 1, 0x1, file->length, file->data));
}

constexpr uint8_t kCerts = kExtCfgTokenCertificates;

}  // namespace

// The server and CA certificates use the same index for reading and writing (1 and 2), while their
// readable views are separate objects at 5 and 6.
QelIpmiStatus getQelServerCert(QelIpmi* t, QelFileBuffer* f) { return Read(t, f, "getQelServerCert", kCerts, 1); }
QelIpmiStatus setQelServerCert(QelIpmi* t, QelFileBuffer* f) { return Write(t, f, "setQelServerCert", kCerts, 1); }
QelIpmiStatus getQelCaCert(QelIpmi* t, QelFileBuffer* f) { return Read(t, f, "getQelCaCert", kCerts, 2); }
QelIpmiStatus setQelCaCert(QelIpmi* t, QelFileBuffer* f) { return Write(t, f, "setQelCaCert", kCerts, 2); }
QelIpmiStatus getQelCsr(QelIpmi* t, QelFileBuffer* f) { return Read(t, f, "getQelCsr", kCerts, 3); }
QelIpmiStatus getQelServerCertView(QelIpmi* t, QelFileBuffer* f) {
  return Read(t, f, "getQelServerCertView", kCerts, 5);
}
QelIpmiStatus getQelCaCertView(QelIpmi* t, QelFileBuffer* f) { return Read(t, f, "getQelCaCertView", kCerts, 6); }
QelIpmiStatus setQelServerKey(QelIpmi* t, QelFileBuffer* f) { return Write(t, f, "setQelServerKey", kCerts, 7); }
QelIpmiStatus setKrbKeytab(QelIpmi* t, QelFileBuffer* f) { return Write(t, f, "setKrbKeytab", kCerts, 9); }
// The index 0 given here is ignored: with a user kind, IndexOf takes the index from the buffer's
// `user` field, which the caller must set to 1 through 16.
QelIpmiStatus getQelUserCertView(QelIpmi* t, QelFileBuffer* f) {
  return Read(t, f, "getQelUserCertView", kTokenUserCerts, 0, User::kCert);
}
QelIpmiStatus setQelUserCert(QelIpmi* t, QelFileBuffer* f) {
  return Write(t, f, "setQelUserCert", kTokenUserCerts, 0, User::kCert);
}
QelIpmiStatus getQelUserCaCertView(QelIpmi* t, QelFileBuffer* f) {
  return Read(t, f, "getQelUserCaCertView", kTokenUserCerts, 0, User::kCaCert);
}
QelIpmiStatus setQelUserCaCert(QelIpmi* t, QelFileBuffer* f) {
  return Write(t, f, "setQelUserCaCert", kTokenUserCerts, 0, User::kCaCert);
}
QelIpmiStatus getQelCoredump(QelIpmi* t, QelFileBuffer* f) { return Read(t, f, "getQelCoredump", kTokenLogs, 2); }

QelIpmiStatus getQelCsrStatus(QelIpmi* table, uint32_t* status) {
  QEL_TRACE_DEBUG("\nQelIpmi::getQelCsrStatus\n\n");
  if (table == nullptr || table->pPrivateData == nullptr || status == nullptr)
    return QelOpReturn("getQelCsrStatus", QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS)
    return QelOpReturn("getQelCsrStatus", ready);
  // Stays 0 if the object turns out to have a header but no data, so such an object is reported as
  // status 0.
  uint8_t byte = 0;
  uint16_t length = 0;
  // The status is a single byte, so a local variable replaces the file buffer, and an object with
  // more data is refused as too large for it.
  const QelIpmiStatus result = getQelExtCfgParam(table->pPrivateData, kCerts, 4, 1, &length, &byte);
  // The caller's word is left as it was when the read fails.
  if (result == QELIPMI_SUCCESS) *status = byte;
  return QelOpReturn("getQelCsrStatus", result);
}
