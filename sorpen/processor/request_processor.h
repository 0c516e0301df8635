// Carries out the controller's requests of a ZVMP session against the mapped
// local media: reads, writes, releases, device-status reports and the list
// of virtual disks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <sys/uio.h>

#include "session/response_pool.h"

namespace sorpen {

class LinuxVMProvider;
class LocalDevice;
class ZVMPPacket;
class ZVMPSession;

class RequestProcessor {
 public:
  // One entry of the controller's list of virtual disks; its id is its index.
  struct DiskEntry {
    uint8_t kind;
    uint8_t state;
  };

  explicit RequestProcessor(ZVMPSession* session);
  virtual ~RequestProcessor();
  RequestProcessor(const RequestProcessor&) = delete;
  RequestProcessor& operator=(const RequestProcessor&) = delete;

  // Dispatches one received message by its type; unknown types are ignored.
  void process(ZVMPPacket& message);
  void sendClientStatus(int32_t diskId, uint32_t status);
  // Releases the read buffer; a second call does nothing.
  void freeBuffer();
  // The read buffer: response chunks the send thread gives back once written.
  ResponsePool& responsePool() { return pool_; }

  void processLoginResponse(int32_t status);
  void processDiskInfo(const std::vector<DiskEntry>& entries);
  void processRead(int32_t diskId, uint32_t startBlock, uint32_t blockCount, uint32_t maxBlocks);
  void processWrite(int32_t diskId, uint32_t startBlock, uint32_t blockCount, std::span<const uint8_t> data);
  void processRelease(int32_t diskId);
  void processDeviceStatus(int32_t diskId, uint32_t status);

 private:
  void serveRead(int32_t diskId, LocalDevice& local, uint32_t startBlock, uint32_t blockCount, uint32_t maxBlocks);
  // Lays out up to blocksLeft blocks in about room bytes of the chunk: first
  // the openBlocks an announced response still owes (no prefix), then
  // ReadResponses of at most mostBlocks blocks. places_ gets the data
  // places, responseBlocks_ each place's whole response (0: a rest).
  void planChunk(ResponseChunk& chunk, int64_t blocksLeft, int64_t openBlocks, int64_t mostBlocks, size_t blockSize,
                 size_t room);

  // Reads the planned chunk through the chunk's pipes as far as they hold
  // it (each prefix written there, the blocks moved there from the medium's
  // pages), the rest into memory. All planned bytes, or -1 when anything
  // came short: the chunk is then to be read into memory as a whole, as if
  // no pipe had been tried.
  ssize_t pipeChunk(ResponseChunk& chunk, LocalDevice& local, LinuxVMProvider& provider, int64_t blockOffset,
                    uint16_t disk, size_t blockSize);
  // Drops what the pipe holds after a move that gave moved (error: its
  // errno); a medium that cannot move its pages is read into memory from
  // then on. -1.
  ssize_t pipeFailed(ResponseChunk& chunk, LocalDevice& local, ssize_t moved, int error);
  bool noPipes(const LocalDevice& local) const;
  // Counts count device blocks from first as sent from the medium's pages.
  void notePiped(const LocalDevice& local, int64_t first, int64_t count);
  // Some of the blocks may still be on their way from the medium's pages.
  bool overlapsPiped(const LocalDevice& local, int64_t first, int64_t count) const;
  // The bytes of places_.
  size_t plannedBytes() const;

  ZVMPSession* session_;
  bool quiet_;
  ResponsePool pool_;
  std::vector<iovec> places_;
  std::vector<int64_t> responseBlocks_;
  std::vector<iovec> memoryPlaces_;
  std::vector<iovec> prefixPlaces_;
  PrefixPipe prefixPipe_;
  // Media that cannot move their pages into a pipe, or whose pipes took
  // less than they should.
  std::vector<const LocalDevice*> noPipes_;
  // The last pipeChunk failed because the pipe took less than planned.
  bool pipeShort_ = false;
  // Blocks of a medium (device blocks first to end) that went through pipes
  // and may not have reached the controller yet.
  struct PipedRange {
    const LocalDevice* medium;
    int64_t first;
    int64_t end;
  };
  std::vector<PipedRange> piped_;
};

}  // namespace sorpen
