// The FTP client of the SPCMP-over-TCP transport's file transfers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/transport/libqel_types.h"

struct FtpSession {
  char address[16] = {};
  char userId[256] = {};
  char password[256] = {};
  int localFile = -1;
  int controlSocket = -1;
  int listenSocket = -1;
  int dataSocket = -1;
};

// A download larger than this is refused.
constexpr uint64_t kFtpDownloadLimit = 256ull << 20;

int ftpPrep(uint32_t zubType, const char* localPath, FtpSession* session);
int ftpLogin(FtpSession* session);
int ftpOpenDataConn(FtpSession* session);
// The PORT command naming a local address and port (host byte order).
constexpr size_t kFtpPortCommandSize = 32;
void FtpPortCommand(uint32_t address, uint16_t port, char (&line)[kFtpPortCommandSize]);
int sockGetReply(int socket, char* text, size_t size);
// One reply line without its line feed into buffer; -1 when the line does
// not fit, the connection ends or the deadline (monotonic ms) passes.
int sockReadln(int socket, char* buffer, size_t size, int64_t deadlineMs);
int ftpLogoff(FtpSession* session);
int ftpCleanup(FtpSession* session);
LibqelStatus pumoOsTcpGetFile(uint32_t zubType, const char* localPath, const char* remoteName);
LibqelStatus pumoOsTcpPutFile(uint32_t zubType, const char* localPath, const char* remoteName);
