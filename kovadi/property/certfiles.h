// Certificates, the server key and the Kerberos keytab between files of the
// managed server and the controller, and the readable certificate views.
#pragma once

#include <cstdint>

// The largest upload: what one controller object can carry.
constexpr uint32_t kCertUploadMax = 65530;
// The smallest view buffer a caller passes.
constexpr uint32_t kCertViewMinimum = 65535;

int CertUpload(uint8_t type, const char* fileName);
int CertUserUpload(uint8_t type, const char* fileName, uint8_t userIndex);
int CertKeyUpload(const char* fileName);
int CertKrbKeytabUpload(const char* fileName);
int CertDownload(uint8_t type, const char* fileName);
int CertView(char* buffer, uint32_t length, uint8_t type);
int CertUserView(char* buffer, uint32_t length, uint8_t type, uint8_t userIndex);
