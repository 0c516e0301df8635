// File transfer on the XML transport: each TFTP packet, followed by its
// checksum byte, posted to /cgi/tftp_process and answered the same way.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "common/nowait_file.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/download_file.h"
#include "legacy/transport/libqel_types.h"
#include "legacy/transport/tftp_packet.h"
#include "legacy/transport/xml_tcp.h"

namespace {

// The path must keep the letters "tftp": OneExchange looks for them to add the octet-stream
// Content-Type.
constexpr char kTftpPath[] = "/cgi/tftp_process";
// One byte beyond the largest packet holds the checksum: 4 header bytes + 2048 data bytes + 1 =
// 2053.
constexpr size_t kBufferSize = kTftpMaxPacket + 1;
// Counts answers that bring the block just acknowledged once more; the fourth in a row ends the
// read.
constexpr int kReadRepeatLimit = 4;

// One transfer's request and reply. A packet parsed from reply points into it, so its data holds
// only until the next Post. replyLength leaves out the checksum byte.
struct Buffers {
  uint8_t request[kBufferSize];
  uint8_t reply[kBufferSize];
  size_t replyLength = 0;
};

// Posts the packet with its checksum; the reply's packet (checksum
// checked and taken off) lands in b.reply. 533 for a reply whose checksum
// does not match.
LibqelStatus Post(Buffers& b, size_t length) {
  // The checksum goes right behind the packet, so length may be at most kTftpMaxPacket. Callers
  // that build requests and data blocks keep one byte of the buffer back for it.
  b.request[length] = OSCommonGetChecksum(b.request, int(length));
  uint32_t replyLength = sizeof b.reply;
  LibqelStatus rc = xmlTcpRequest("POST", kTftpPath, szLocalSid, b.request, length + 1,
                                  reinterpret_cast<char*>(b.reply), &replyLength);
  if (rc != kLibqelSuccess) return rc;
  // The shortest good reply is a 4-byte header and its checksum. The checksum taken over packet
  // and checksum byte together is 0 when they agree. An empty body, which xmlTcpRequest can return
  // with success, is turned away here as well.
  if (replyLength < 5 || OSCommonGetChecksum(b.reply, int(replyLength)) != 0) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP reply checksum error\n");
    return kLibqelTftpReadFailed;
  }
  b.replyLength = replyLength - 1;
  return kLibqelSuccess;
}

// Tells a normal end from a real failure, since both arrive as an error packet: the normal one has
// number 0 and this text somewhere in its data. The data has no terminator, so the search is bound
// by dataLength, and adding n to i rather than subtracting it from dataLength keeps short data
// from wrapping below zero.
bool EndOfTransfer(const TftpPacket& p) {
  if (p.opcode != kTftpError || p.number != 0) return false;
  constexpr char kText[] = "ACK End of transfer";
  const size_t n = sizeof kText - 1;
  for (size_t i = 0; i + n <= p.dataLength; ++i)
    if (std::memcmp(p.data + i, kText, n) == 0) return true;
  return false;
}

// Acknowledges block after block; the answer to each acknowledgement brings the next block. Block
// 1 is already written by xmlTcpGetFile, and firstLength is its size. A block under 2048 bytes is
// the last, and it is acknowledged too. A file of 5000 bytes comes as 2048, 2048 and 904.
LibqelStatus ReadBlocks(Buffers& b, DownloadFile& file, size_t firstLength) {
  uint32_t current = 1;
  size_t last = firstLength;
  int repeats = 0;
  for (;;) {
    const bool full = last == kTftpBlockSize;
    LibqelStatus rc = Post(b, TftpBuildAck(uint16_t(current), b.request, sizeof b.request));
    if (rc != kLibqelSuccess) return rc;
    TftpPacket p;
    // The result needs no check, because Post lets through only replies with at least 4 packet
    // bytes.
    TftpParse(b.reply, b.replyLength, &p);
    if (p.opcode == kTftpData && p.number == current) {
      if (++repeats >= kReadRepeatLimit) {
        // After a short block the file is complete, so a controller that keeps repeating it does
        // not spoil the read. After a full block more data was due, and the same repeats are a
        // failure.
        if (!full) return kLibqelSuccess;
        LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP read block error\n");
        return kLibqelTftpReadFailed;
      }
      continue;
    }
    // current has 32 bits, so after block 65535 the sum is 65536 and a number wrapped to 0 cannot
    // match it.
    if (full && p.opcode == kTftpData && p.number == current + 1 && current + 1 <= kTftpLastBlock) {
      // An empty block after a full one ends a file whose size is a multiple of 2048. Nothing is
      // left to write, and it is not acknowledged.
      if (p.dataLength == 0) return kLibqelSuccess;
      if (p.dataLength > kTftpBlockSize || !file.Write(p.data, p.dataLength)) {
        LEGACY_TRACE_ERROR(kTraceXmlXport, "Write local file failure\n");
        return kLibqelLocalWriteFailed;
      }
      current = p.number;
      last = p.dataLength;
      repeats = 0;
      continue;
    }
    // This answer counts as the end only after a short block; after a full one it falls through to
    // the failure below.
    if (!full && p.opcode == 0 && p.number == 5) return kLibqelSuccess;
    if (EndOfTransfer(p)) return kLibqelSuccess;
    if (p.opcode == kTftpData) {
      if (!full)
        LEGACY_TRACE_ERROR(kTraceXmlXport, "Received unexpected data block [%d], expected [%d]\n", int(p.number),
                           int(current));
      else
        LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP read block error\n");
      return kLibqelTftpReadFailed;
    }
    // An error packet ends the read as a failure, never as a whole file.
    LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP read block error, opcode = %d, number = %d, data = %.*s\n",
                       int(p.opcode), int(p.number), int(p.dataLength > 64 ? 64 : p.dataLength),
                       reinterpret_cast<const char*>(p.data));
    return kLibqelTftpReadFailed;
  }
}

}  // namespace

// Sends the read request, whose answer is already block 1, writes that block and leaves the rest
// to ReadBlocks. Commit runs only after the whole transfer succeeded, so a broken one is not
// committed.
LibqelStatus xmlTcpGetFile(uint32_t, const char* localPath, const char* remoteName) {
  if (!localPath || !remoteName) return kLibqelInvalidParameter;
  DownloadFile file;
  if (!file.Open(localPath)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "zubGetFile: open() returned errno = %d\n\n", file.Error());
    return kLibqelLocalOpenFailed;
  }
  std::unique_ptr<Buffers> b(new (std::nothrow) Buffers);
  if (!b) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to allocate memory\n");
    return kLibqelFileGetFailed;
  }
  // The size passed is one less than the buffer, for the checksum Post adds. Length 0 means the
  // name does not fit.
  const size_t length = TftpBuildRequest(kTftpReadRequest, remoteName, b->request, sizeof b->request - 1);
  if (length == 0) return kLibqelInvalidParameter;
  LibqelStatus rc = Post(*b, length);
  if (rc != kLibqelSuccess) return rc;
  TftpPacket p;
  if (!TftpParse(b->reply, b->replyLength, &p) || p.opcode != kTftpData || p.number != 1 ||
      p.dataLength > kTftpBlockSize) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP read file request error: opcode = %d, number = %d, %s\n",
                       int(p.opcode), int(p.number), "");
    return kLibqelTftpReadFailed;
  }
  if (!file.Write(p.data, p.dataLength)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Write local file failure\n");
    return kLibqelLocalWriteFailed;
  }
  rc = ReadBlocks(*b, file, p.dataLength);
  if (rc == kLibqelSuccess && !file.Commit()) rc = kLibqelLocalWriteFailed;
  return rc;
}

// Sends the write request, waits for acknowledgement 0, then sends one block at a time and waits
// for its acknowledgement. A block under 2048 bytes, possibly empty, ends the transfer: a file of
// 4096 bytes goes out as 2048, 2048 and 0.
LibqelStatus xmlTcpPutFile(uint32_t, const char* localPath, const char* remoteName) {
  if (!localPath || !remoteName) return kLibqelInvalidParameter;
  std::unique_ptr<Buffers> b(new (std::nothrow) Buffers);
  std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[kBufferSize]);
  if (!b || !saved) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to allocate memory!\n");
    return kLibqelFilePutFailed;
  }
  const int fd = qel::OpenNoWait(localPath, O_RDONLY, qel::kFileRegular);
  if (fd < 0) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "pumoPutFile: open() returned error, errno = %d\n\n", errno);
    return kLibqelLocalOpenFailed;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  size_t length = TftpBuildRequest(kTftpWriteRequest, remoteName, b->request, sizeof b->request - 1);
  if (length == 0) return kLibqelInvalidParameter;
  LibqelStatus rc = Post(*b, length);
  TftpPacket p;
  if (rc == kLibqelSuccess &&
      (!TftpParse(b->reply, b->replyLength, &p) || p.opcode != kTftpAck || p.number != 0)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP write file request error\n");
    rc = kLibqelTftpWriteFailed;
  }
  if (rc != kLibqelSuccess) return rc;
  uint32_t block = 1;
  bool resend = false;
  int resends = 0;
  size_t savedLength = 0;
  size_t dataLength = 0;
  for (;;) {
    // The closing short block must have a number up to 65535, so the largest file is 65535 * 2048
    // - 1 = 134215679 bytes.
    if (block > kTftpLastBlock) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "File too large for a TFTP transfer\n");
      return kLibqelTftpWriteFailed;
    }
    if (resend) {
      // The file position has already moved past this block, so a resend takes the saved packet
      // instead of reading again.
      std::memcpy(b->request, saved.get(), savedLength);
      length = savedLength;
    } else {
      uint8_t data[kTftpBlockSize];
      const long n = TftpReadBlock(fd, data);
      if (n < 0) {
        LEGACY_TRACE_ERROR(kTraceXmlXport, "Read local file failure\n");
        return kLibqelLocalReadFailed;
      }
      dataLength = size_t(n);
      length = TftpBuildData(uint16_t(block), data, dataLength, b->request, sizeof b->request - 1);
      std::memcpy(saved.get(), b->request, length);
      savedLength = length;
    }
    rc = Post(*b, length);
    if (rc != kLibqelSuccess) return rc;
    if (!TftpParse(b->reply, b->replyLength, &p) || p.opcode != kTftpAck) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP write block error, opcode = %d, rspNumber = %d\n", int(p.opcode),
                         int(p.number));
      return kLibqelTftpWriteFailed;
    }
    // An acknowledgement of the block before means this one was not taken. The first send and six
    // resends make seven tries; the seventh refusal ends the transfer.
    if (p.number == block - 1) {
      resend = true;
      if (++resends > kTftpResendLimit) {
        LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP write block error, block %d refused\n", int(block));
        return kLibqelTftpWriteFailed;
      }
      continue;
    }
    // Only the acknowledgement of this block moves the transfer on.
    if (p.number != block) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "TFTP write block error, opcode = %d, rspNumber = %d\n", int(p.opcode),
                         int(p.number));
      return kLibqelTftpWriteFailed;
    }
    if (dataLength < kTftpBlockSize) return kLibqelSuccess;
    ++block;
    resend = false;
    resends = 0;
  }
}
