// File transfer on the local transport: TFTP packets inside SPCMP frames of
// type 7 through the message-handler service.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "common/nowait_file.h"
#include "legacy/msghandler/qelaccess.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/download_file.h"
#include "legacy/transport/libqel_types.h"
#include "legacy/transport/spcmp_frame.h"
#include "legacy/transport/tftp_packet.h"

namespace {

// SendPacket builds and receives its frames in these two shared buffers without a lock, so only
// one transfer may run at a time. The answer is copied into the caller's Reply before the next
// call overwrites it.
uint8_t tftpWriteBuffer[kTftpMaxPacket + kSpcmpRequestOverhead];
// The extra byte makes an overlong frame visible: a full buffer gives a packet of kTftpMaxPacket +
// 1 bytes, which SendPacket refuses instead of taking a cut one.
uint8_t tftpWriteRespBuffer[kTftpMaxPacket + kSpcmpRequestOverhead + 1];
// One sequence number serves a whole transfer and moves on when the transfer ends, wrapping from
// 255 to 0. Reads and writes count apart.
uint8_t g_readSequence = 0;
uint8_t g_writeSequence = 0;

constexpr int kConnectBudgetMs = 1000;
constexpr uint32_t kReplyTimeoutMs = 6000;
// Retries come on top of the first try, so one packet can take 7 tries of up to 6000 ms, about 42
// seconds in all.
constexpr int kRetries = 6;
constexpr uint32_t kResendPauseMs = 300;
// Ten slots hold the ten newest blocks of a write, which covers a step back of nine from the
// newest one.
constexpr size_t kQueueSlots = 10;
constexpr int kReadRepeatLimit = 4;
constexpr uint32_t kDrainSize = 4096;

struct Reply {
  uint8_t packet[kTftpMaxPacket];
  size_t length = 0;
};

// Sends one packet and waits for the controller's packet, retrying.
LibqelStatus SendPacket(QelAccess& access, uint8_t sequence, const uint8_t* packet, size_t length, int retries,
                        Reply* reply) {
  if (length > kTftpMaxPacket) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP buffer length [%d] too large, max = %d bytes\n", int(length),
                       int(kTftpMaxPacket));
    return kLibqelUnknownFailure;
  }
  if (retries < 0) return kLibqelUnknownFailure;
  const size_t frameLength =
      SpcmpBuildFrame(kSpcmpTypeFile, false, sequence, packet, length, tftpWriteBuffer, sizeof tftpWriteBuffer);
  if (frameLength == 0) return kLibqelUnknownFailure;
  LibqelStatus rc = kLibqelUnknownFailure;
  // Most failures below store their code and go round again, so the caller gets the code of the
  // last try. The frame is built once, and each try sends the same bytes with the same sequence.
  for (int attempt = 0; attempt <= retries; ++attempt) {
    if (QelAccessWrite(&access, tftpWriteBuffer, frameLength) != int(frameLength)) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to write to Pumo, rc = %d\n", int(kLibqelWriteFailed));
      rc = kLibqelWriteFailed;
      continue;
    }
    QelAccessReadInfo info;
    const int got = QelAccessRead(&access, tftpWriteRespBuffer, sizeof tftpWriteRespBuffer, kReplyTimeoutMs, &info);
    // A timeout keeps its own code because pumoSpcmpGetFile treats silence after the last block as
    // a normal end.
    if (got == -2) {
      rc = kLibqelTimeout;
      continue;
    }
    if (got <= 0 || info.isStatus) {
      rc = kLibqelReadFailed;
      LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to read from Pumo, rc = %d\n", int(rc));
      continue;
    }
    // Byte 3 carries the sequence. It is the same for all packets of one transfer, so this turns
    // away frames left from another transfer; within one transfer the block numbers tell packets
    // apart.
    if (tftpWriteRespBuffer[3] != sequence) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message ID, got %d, expected %d\n", int(tftpWriteRespBuffer[3]),
                         int(sequence));
      rc = kLibqelInvalidMessageId;
      continue;
    }
    // The type sits in the upper four bits of byte 0 and the lower four are ignored, so for type 7
    // the values 0x70 to 0x7F pass.
    if ((tftpWriteRespBuffer[0] >> 4) != kSpcmpTypeFile) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message type, got 0x%02x, expected 0x%02x\n",
                         int(tftpWriteRespBuffer[0]), int(kSpcmpTypeFile << 4));
      rc = kLibqelInvalidMessageType;
      continue;
    }
    if (got <= 5) {
      rc = kLibqelInvalidResponse;
      continue;
    }
    const size_t packetLength = size_t(got) - kSpcmpRequestOverhead;
    // Unlike the failures above, an oversized packet ends the call at once without another try.
    if (packetLength > sizeof reply->packet) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "User buffer too small [%d]\n", int(sizeof reply->packet));
      return kLibqelBufferTooSmall;
    }
    std::memcpy(reply->packet, tftpWriteRespBuffer + 4, packetLength);
    reply->length = packetLength;
    return kLibqelSuccess;
  }
  return rc;
}

// The controller answers an acknowledgement with the next data block, so this call both confirms
// one block and fetches the one after it.
LibqelStatus SendAck(QelAccess& access, uint8_t sequence, uint16_t block, int retries, Reply* reply) {
  uint8_t ack[4];
  TftpBuildAck(block, ack, sizeof ack);
  return SendPacket(access, sequence, ack, sizeof ack, retries, reply);
}

}  // namespace

// Connects, requests the file, writes block 1 and then loops on SendAck until a short block has
// come. Once the connection is tried, failures set rc and fall through instead of returning,
// because the disconnect, the sequence step and the commit at the end must be reached on each of
// these paths.
LibqelStatus pumoSpcmpGetFile(uint32_t, const char* localPath, const char* remoteName) {
  if (!localPath || !remoteName) return kLibqelInvalidParameter;
  DownloadFile file;
  if (!file.Open(localPath)) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "zubGetFile: open() returned errno = %d\n\n", file.Error());
    return kLibqelLocalOpenFailed;
  }
  const uint8_t sequence = g_readSequence;
  QelAccess access;
  LibqelStatus rc = kLibqelConnectFailed;
  if (QelAccessConnect(&access, kConnectBudgetMs) == 0) {
    uint8_t request[kTftpMaxPacket];
    const size_t length = TftpBuildRequest(kTftpReadRequest, remoteName, request, sizeof request);
    Reply reply;
    TftpPacket p;
    rc = length ? SendPacket(access, sequence, request, length, kRetries, &reply) : kLibqelInvalidParameter;
    if (rc == kLibqelSuccess && (!TftpParse(reply.packet, reply.length, &p) || p.opcode != kTftpData ||
                                 p.number != 1 || p.dataLength > kTftpBlockSize)) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP read file request error\n");
      rc = kLibqelTftpReadFailed;
    }
    // p is filled only when the check above passed, so rc has to be tested before p is used.
    if (rc == kLibqelSuccess && !file.Write(p.data, p.dataLength)) rc = kLibqelLocalWriteFailed;
    if (rc != kLibqelSuccess) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to initiate read transfer\n");
    } else {
      uint32_t current = 1;
      size_t last = p.dataLength;
      int repeats = 0;
      for (;;) {
        const bool full = last == kTftpBlockSize;
        // A full block must be followed by another, so its acknowledgement gets all retries. After
        // a short block the controller may have nothing more to say, and one try is enough.
        rc = SendAck(access, sequence, uint16_t(current), full ? kRetries : 0, &reply);
        // The file is whole after the short block, so silence or an answer other than data counts
        // as success. A good download may therefore spend a last 6000 ms waiting. Other send or
        // read failures still fail the transfer.
        if (!full && (rc == kLibqelTimeout || (rc == kLibqelSuccess && (!TftpParse(reply.packet, reply.length, &p) ||
                                                                         p.opcode != kTftpData)))) {
          rc = kLibqelSuccess;
          break;
        }
        if (rc != kLibqelSuccess) break;
        if (!TftpParse(reply.packet, reply.length, &p) || p.opcode != kTftpData) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP read block error\n");
          rc = kLibqelTftpReadFailed;
          break;
        }
        if (!full) {
          // The final block again: acknowledge it again, a few times at most.
          if (p.number == current && ++repeats < kReadRepeatLimit) continue;
          // The fourth repeat of the final block leaves the loop with rc still at success, since
          // its data was written the first time.
          if (p.number == current) break;
          LEGACY_TRACE_ERROR(kTraceUnknown, "Received unexpected data block [%d], expected [%d]\n", int(p.number),
                             int(current));
          rc = kLibqelTftpReadFailed;
          break;
        }
        // A repeated full block is not written again, only acknowledged again. The fourth repeat
        // in a row is a failure, because more data was due.
        if (p.number == current) {
          if (++repeats >= kReadRepeatLimit) {
            LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP read block error\n");
            rc = kLibqelTftpReadFailed;
            break;
          }
          continue;
        }
        // Taking a later block than the next would leave a gap in the file, so nothing but current
        // + 1 is accepted.
        if (p.number != current + 1 || current + 1 > kTftpLastBlock || p.dataLength > kTftpBlockSize) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP read block error\n");
          rc = kLibqelTftpReadFailed;
          break;
        }
        if (!file.Write(p.data, p.dataLength)) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "Write local file failure\n");
          rc = kLibqelLocalWriteFailed;
          break;
        }
        current = p.number;
        // An empty block sets last to 0, so the next pass treats it as the final block. A file of
        // 4096 bytes ends this way with block 3.
        last = p.dataLength;
        repeats = 0;
      }
      if (rc != kLibqelSuccess) LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to complete read transfer\n");
    }
  }
  QelAccessDisconnect(&access);
  // The step happens after failures too, so that late frames of this transfer do not match the
  // next one.
  ++g_readSequence;
  if (rc == kLibqelSuccess && !file.Commit()) rc = kLibqelLocalWriteFailed;
  return rc;
}

// Sends one block at a time, but the controller may step back: its acknowledgement of an earlier
// block makes the loop resume right after that block. The file is read forward once, so resent
// blocks come from the queue. As in pumoSpcmpGetFile, failures after the connection attempt fall
// through to the common end.
LibqelStatus pumoSpcmpPutFile(uint32_t, const char* localPath, const char* remoteName) {
  if (!localPath || !remoteName) return kLibqelInvalidParameter;
  const int fd = qel::OpenNoWait(localPath, O_RDONLY, qel::kFileRegular);
  if (fd < 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "pumoPutFile: open() returned error, errno = %d\n\n", errno);
    return kLibqelLocalOpenFailed;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  const uint8_t sequence = g_writeSequence;
  QelAccess access;
  LibqelStatus rc = kLibqelConnectFailed;
  if (QelAccessConnect(&access, kConnectBudgetMs) == 0) rc = kLibqelSuccess;
  uint8_t packet[kTftpMaxPacket];
  Reply reply;
  TftpPacket p;
  if (rc == kLibqelSuccess) {
    const size_t length = TftpBuildRequest(kTftpWriteRequest, remoteName, packet, sizeof packet);
    rc = length ? SendPacket(access, sequence, packet, length, kRetries, &reply) : kLibqelInvalidParameter;
    if (rc == kLibqelSuccess &&
        (!TftpParse(reply.packet, reply.length, &p) || p.opcode != kTftpAck || p.number != 0)) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP write file request error\n");
      rc = kLibqelTftpWriteFailed;
    }
    if (rc != kLibqelSuccess) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to initiate write transfer\n");
      // The caller gets this one code for each way the request can fail, including a name that
      // does not fit; the first cause is replaced.
      rc = kLibqelTftpWriteRequestFailed;
    }
  }
  // One block kept for resending. Numbers ten apart share a slot, such as 3 and 13, so block
  // records which of them is in it.
  struct Slot {
    uint32_t block;
    uint32_t length;
    uint8_t data[kTftpBlockSize];
  };
  std::unique_ptr<Slot[]> queue;
  if (rc == kLibqelSuccess) {
    queue.reset(new (std::nothrow) Slot[kQueueSlots]);
    if (!queue) {
      LEGACY_TRACE_ERROR(kTraceUnknown, "Failed to allocate resend queue!\n");
      rc = kLibqelTftpWriteFailed;
    }
  }
  if (rc == kLibqelSuccess) {
    // next is the block to send now and highest the newest one read from the file, so next <=
    // highest means a resend.
    uint32_t next = 1;
    uint32_t highest = 0;
    int resends = 0;
    for (;;) {
      // Block 65536 would be cut to 16 bits and go out as number 0.
      if (next > kTftpLastBlock) {
        LEGACY_TRACE_ERROR(kTraceUnknown, "File too large for a TFTP transfer\n");
        rc = kLibqelTftpWriteFailed;
        break;
      }
      Slot& slot = queue[next % kQueueSlots];
      const bool again = next <= highest;
      if (!again) {
        const long n = TftpReadBlock(fd, slot.data);
        if (n < 0) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "Read local file failure\n");
          rc = kLibqelLocalReadFailed;
          break;
        }
        // A file whose size is a multiple of the block still ends with an
        // empty block, so the controller sees where it ends.
        slot.block = next;
        slot.length = uint32_t(n);
        highest = next;
      } else {
        // Several steps back in a row can reach a block whose slot was reused. With highest at 12,
        // block 1 is gone, as its slot now holds block 11.
        if (slot.block != next || slot.length > kTftpBlockSize) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "Failed to find block to send in resend queue, block = %d\n",
                             int(next));
          rc = kLibqelTftpWriteFailed;
          break;
        }
        // The count returns to 0 whenever a block is accepted, so going through nine old blocks
        // again does not use it up. Six resends without progress are allowed; the seventh ends the
        // transfer.
        if (++resends > kTftpResendLimit) {
          LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP write block error, too many resends\n");
          rc = kLibqelTftpWriteFailed;
          break;
        }
        OSCommonSleep(kResendPauseMs);
      }
      const size_t length = TftpBuildData(uint16_t(next), slot.data, slot.length, packet, sizeof packet);
      rc = SendPacket(access, sequence, packet, length, kRetries, &reply);
      if (rc != kLibqelSuccess) break;
      if (!TftpParse(reply.packet, reply.length, &p) || p.opcode != kTftpAck) {
        LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP write block error, opcode = %d, rspNumber = %d\n", int(p.opcode),
                           int(p.number));
        rc = kLibqelTftpWriteFailed;
        break;
      }
      // After a step back the controller may acknowledge a block beyond next, up to highest. next
      // still moves by one, so the blocks between are sent again in order.
      if (p.number >= next && p.number <= highest) {
        resends = 0;  // resends count only while nothing moves on
        if (slot.length < kTftpBlockSize) break;
        next = next + 1;
        // After a resent block is accepted, one more frame is read and dropped. A second
        // acknowledgement of that block would carry the same sequence and be taken for the answer
        // to the next block. The result is ignored, as there may be nothing to read.
        if (again) {
          uint8_t drop[kDrainSize];
          QelAccessRead(&access, drop, sizeof drop, kReplyTimeoutMs);
        }
        continue;
      }
      // With next at 8, acknowledgement 5 goes back to block 6, and acknowledgement 7 sends block
      // 8 again. A number more than nine behind is beyond the queue and ends the transfer.
      if (p.number < next && next - p.number <= 9) {
        next = uint32_t(p.number) + 1;
        continue;
      }
      LEGACY_TRACE_ERROR(kTraceUnknown, "TFTP write block error, opcode = %d, rspNumber = %d\n", int(p.opcode),
                         int(p.number));
      rc = kLibqelTftpWriteFailed;
      break;
    }
    if (rc != kLibqelSuccess) LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to complete write transfer\n");
  }
  QelAccessDisconnect(&access);
  ++g_writeSequence;
  return rc;
}
