// Certificate files: uploads are checked for type, index and size before
// the file is opened; every transfer names its buffer's capacity.
#include "property/certfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "access/qelipmi.h"
#include "base/cfgtempfile.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"

namespace {

// Length, 65535 data bytes and one more (terminator or user index).
constexpr uint32_t kImageData = 65535;
constexpr uint32_t kUploadLimit = 65535;  // files of this size or more are refused
// User indexes run from 1 to 16. Index 0 is refused by ValidUser, and it is also the value Upload
// sends for files that belong to no user.
constexpr uint8_t kUserMax = 16;

// Owns the transfer memory of one controller call together with the descriptor passed to that
// call. The descriptor points into bytes, so it is usable only while this object lives and after
// Allocate has returned true.
struct Image {
  std::unique_ptr<uint8_t[]> bytes;
  QelFileBuffer file{};
  // Zeroes 65536 bytes, one more than the 65535 data bytes, so text that fills the data area still
  // has a zero behind it. A failed allocation gives false instead of an exception. The descriptor
  // is rebuilt here, so length and user must be set after this call or they are lost.
  bool Allocate() {
    bytes.reset(new (std::nothrow) uint8_t[kImageData + 1]());
    file = QelFileBuffer{bytes.get(), kImageData + 1, 0, 0};
    return bytes != nullptr;
  }
};

using FileSlot = QelIpmiFileFn QelIpmi::*;

// Both the object and its private data must be present before a slot is called; Call turns a false
// answer into QELIPMI_INVALID_PARAM without reaching the controller.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// Runs one file operation chosen by member pointer. Any nonzero controller status is folded into
// SYSCORE_LOWER_LAYER_FAILED, so a caller that must tell causes apart passes result and reads the
// raw status there, as CertView does.
SyscoreStatus Call(FileSlot slot, QelFileBuffer* file, QelIpmiStatus* result = nullptr) {
  const QelIpmiStatus status = Bound() ? (g_pQelIpmi->*slot)(g_pQelIpmi, file) : QELIPMI_INVALID_PARAM;
  if (result != nullptr) *result = status;
  return status == 0 ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}

bool ValidUser(uint8_t userIndex) {
  if (userIndex >= 1 && userIndex <= kUserMax) return true;
  QEL_TRACE_ERROR("Invalid index specified, expected 1 -16\n\n");
  return false;
}

// Common path of the certificate, key and keytab uploads: stat, size checks, allocation, open,
// read, then the controller call. The controller is reached only when 1 to 65530 bytes are in
// memory, so a refused file leaves its stored object untouched.
SyscoreStatus Upload(FileSlot slot, const char* fileName, uint8_t user = 0) {
  struct stat st {};
  if (stat(fileName, &st) != 0) {
    QEL_TRACE_ASSERT();
    QEL_TRACE_ERROR("Error while attempting to stat %s\n\n", fileName);
    return SYSCORE_FILE_STAT_FAILED;
  }
  // Directories, devices and FIFOs stop here, before anything is opened. Sizes of 65535 and more
  // end here too.
  if (!S_ISREG(st.st_mode) || st.st_size >= off_t(kUploadLimit)) return SYSCORE_FAIL(SYSCORE_FILE_STAT_FAILED);
  // Sizes from 65531 to 65534 reach this test. They return the same status as larger files but
  // also leave a trace with both numbers.
  if (st.st_size > off_t(kCertUploadMax)) {
    QEL_TRACE_ERROR("%s: %lld bytes are more than one controller file holds (%u)\n", fileName,
                    static_cast<long long>(st.st_size), kCertUploadMax);
    return SYSCORE_FAIL(SYSCORE_FILE_STAT_FAILED);
  }
  Image image;
  if (!image.Allocate()) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  // Never waits: what was swapped for a FIFO since the check is refused.
  const int fd = qel::OpenNoWait(fileName, O_RDONLY, qel::kFileRegular);
  if (fd < 0) {
    QEL_TRACE_ERROR("Unable to open file for reading: %s\n", fileName);
    return SYSCORE_FILE_OPEN_FAILED;
  }
  // One read of at most the limit: a file grown since the check is cut there
  // and refused below.
  size_t got = 0;
  // Asks for up to 65531 bytes in total, one above the limit, to notice growth. With exactly 65530
  // bytes read, the loop asks for one more: end of file gives 0 and the upload goes on, while
  // another byte makes got 65531 and is refused after the close. The 65536-byte buffer holds
  // either case.
  while (got <= kCertUploadMax) {
    const ssize_t n = read(fd, image.bytes.get() + got, kCertUploadMax + 1 - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  // An empty file passes the size checks above and is turned away here, as is a file whose first
  // read fails.
  if (got == 0) {
    QEL_TRACE_ERROR("Unable to open file for reading: %s\n", fileName);
    return SYSCORE_FILE_READ_FAILED;
  }
  if (got > kCertUploadMax) return SYSCORE_FAIL(SYSCORE_FILE_STAT_FAILED);
  // The cast loses nothing, since got is at most 65530 here.
  image.file.length = uint16_t(got);
  image.file.user = user;
  return Call(slot, &image.file);
}

// Maps type 1 to the server certificate and 2 to the CA certificate. The null for other types
// doubles as CertUpload's type check, so a new type needs a row only here for that function.
FileSlot UploadSlot(uint8_t type) {
  return type == 1 ? &QelIpmi::setQelServerCert : type == 2 ? &QelIpmi::setQelCaCert : nullptr;
}

SyscoreStatus CopyView(const Image& image, char* buffer, uint32_t length) {
  // At most what the controller sent and what the caller's buffer holds.
  size_t n = strnlen(reinterpret_cast<const char*>(image.bytes.get()), image.file.length);
  // Subtracting 1 cannot wrap, because both callers refuse lengths below kCertViewMinimum. With a
  // 65535-byte buffer at most 65534 characters are copied, leaving room for the terminator.
  if (n > length - 1) n = length - 1;
  std::memcpy(buffer, image.bytes.get(), n);
  buffer[n] = '\0';
  return SYSCORE_SUCCESS;
}

}  // namespace

int CertUpload(uint8_t type, const char* fileName) {
  if (fileName == nullptr || UploadSlot(type) == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Upload(UploadSlot(type), fileName);
}

int CertUserUpload(uint8_t type, const char* fileName, uint8_t userIndex) {
  if (fileName == nullptr || (type != 1 && type != 2)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The index is checked before the file is looked at, so a wrong user is reported even when the
  // path is wrong too.
  if (!ValidUser(userIndex)) return SYSCORE_INVALID_PARAM;
  return Upload(type == 1 ? &QelIpmi::setQelUserCert : &QelIpmi::setQelUserCaCert, fileName, userIndex);
}

int CertKeyUpload(const char* fileName) {
  if (fileName == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Upload(&QelIpmi::setQelServerKey, fileName);
}

int CertKrbKeytabUpload(const char* fileName) {
  if (fileName == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Upload(&QelIpmi::setKrbKeytab, fileName);
}

int CertDownload(uint8_t type, const char* fileName) {
  if (fileName == nullptr || (type != 1 && type != 2)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  Image image;
  if (!image.Allocate()) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  // The controller is asked first and the target path is touched only after it has answered, so a
  // failed fetch leaves an existing file as it was.
  if (SyscoreStatus s = Call(type == 1 ? &QelIpmi::getQelServerCert : &QelIpmi::getQelCaCert, &image.file); s != 0)
    return s;
  // Written whole beside the file and renamed: a failed write keeps the old one.
  std::string refusal;
  switch (CfgSaveWholeFile(fileName, image.bytes.get(), image.file.length, &refusal)) {
    case CfgSaveResult::kOk: return SYSCORE_SUCCESS;
    case CfgSaveResult::kLinkRefused: QEL_TRACE_ERROR("%s\n", refusal.c_str()); return SYSCORE_FILE_OPEN_FAILED;
    case CfgSaveResult::kCannotCreate:
      QEL_TRACE_ERROR("Unable to open file for writing: %s\n", fileName);
      return SYSCORE_FILE_OPEN_FAILED;
    // Leaves the switch to share the write-failure trace and status below it.
    case CfgSaveResult::kCannotWrite: break;
  }
  QEL_TRACE_ERROR("Unable to write to file\n");
  return SYSCORE_FILE_WRITE_FAILED;
}

int CertView(char* buffer, uint32_t length, uint8_t type) {
  if (buffer == nullptr || length < kCertViewMinimum || (type != 1 && type != 2))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  Image image;
  if (!image.Allocate()) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  QelIpmiStatus result = 0;
  // The raw status separates a certificate that is absent from a controller call that failed;
  // Call's own return value is the same for both.
  if (Call(type == 1 ? &QelIpmi::getQelServerCertView : &QelIpmi::getQelCaCertView, &image.file, &result) != 0)
    return result == QELIPMI_OBJECT_ABSENT ? SYSCORE_CERT_NOT_PRESENT : SYSCORE_LOWER_LAYER_FAILED;
  return CopyView(image, buffer, length);
}

int CertUserView(char* buffer, uint32_t length, uint8_t type, uint8_t userIndex) {
  if (buffer == nullptr || length < kCertViewMinimum || (type != 1 && type != 2))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!ValidUser(userIndex)) return SYSCORE_INVALID_PARAM;
  Image image;
  if (!image.Allocate()) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  // Must follow Allocate, which resets the user to 0.
  image.file.user = userIndex;
  if (SyscoreStatus s = Call(type == 1 ? &QelIpmi::getQelUserCertView : &QelIpmi::getQelUserCaCertView, &image.file);
      s != 0)
    return s;
  return CopyView(image, buffer, length);
}
