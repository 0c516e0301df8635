/*
 * Turns each received controller message into an action on the session or its device manager.
 * process picks a handler by message type; the disk handlers look up the remote device by id, and
 * its peer is the local medium they work on. Reads are carried out by serveRead, which shares
 * piped_ and pool_ with processWrite: a write must wait for overlapping blocks still being sent
 * from the medium's pages. Outcomes of reads and writes go back as client statuses.
 */
#include "processor/request_processor.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "devices/device_manager.h"
#include "devices/linux_vm_provider.h"
#include "devices/local_device.h"
#include "foundation/error.h"
#include "packets/client_messages.h"
#include "packets/controller_messages.h"
#include "processor/medium_range.h"
#include "processor/request_tables.h"
#include "session/zvmp_session.h"

namespace sorpen {

namespace {

constexpr uint32_t STATUS_SERVED = ClientStatusMessage::STATUS_SUCCESS;
constexpr uint32_t STATUS_WRITE_FAILED = ClientStatusMessage::STATUS_NOTHING_WRITTEN;
constexpr uint32_t STATUS_REFUSED = ClientStatusMessage::STATUS_REFUSED;

void say(bool quiet, const char* text) {
  if (quiet) return;
  fputs(text, stdout);
  fflush(stdout);
}

}  // namespace

// The quiet setting is read once here, so a later change in the session does not reach this
// processor.
RequestProcessor::RequestProcessor(ZVMPSession* session) : session_(session), quiet_(session && session->isQuiet()) {}

RequestProcessor::~RequestProcessor() { freeBuffer(); }

void RequestProcessor::freeBuffer() { pool_.release(); }

void RequestProcessor::sendClientStatus(int32_t diskId, uint32_t status) {
  session_->sendRequest(std::make_unique<ClientStatusMessage>(uint16_t(diskId), status));
}

// The type number comes from the received header, so the cast confirms that the object really has
// the matching class. A mismatch or an unlisted type is dropped without an answer.
void RequestProcessor::process(ZVMPPacket& message) {
  switch (message.getType()) {
    case ZVMP_LOGIN_RESPONSE:
      if (auto* m = dynamic_cast<LoginResponse*>(&message)) processLoginResponse(m->getStatus());
      break;
    case ZVMP_VDISK_INFO:
      if (auto* m = dynamic_cast<VDiskInfo*>(&message)) {
        std::vector<DiskEntry> entries;
        for (const VDiskInfoEntry& e : m->getEntries()) entries.push_back({e.kind, e.state});
        processDiskInfo(entries);
      }
      break;
    case ZVMP_VDISK_RELEASE:
      if (auto* m = dynamic_cast<VDiskRelease*>(&message)) processRelease(m->getVDiskId());
      break;
    case ZVMP_READ_REQUEST:
      if (auto* m = dynamic_cast<ReadRequest*>(&message))
        processRead(m->getVDiskId(), m->getStartBlock(), m->getBlockCount(), m->getMaxBlocks());
      break;
    case ZVMP_VDISK_WRITE:
      if (auto* m = dynamic_cast<VDiskWrite*>(&message))
        processWrite(m->getVDiskId(), m->getStartBlock(), m->getBlockCount(), m->getData());
      break;
    case ZVMP_DEVICE_STATUS:
      if (auto* m = dynamic_cast<DeviceStatus*>(&message)) processDeviceStatus(m->getVDiskId(), m->getStatus());
      break;
    default:
      break;
  }
}

void RequestProcessor::processLoginResponse(int32_t status) { session_->notifyLoginStatus(status); }

void RequestProcessor::processDiskInfo(const std::vector<DiskEntry>& entries) {
  std::vector<std::unique_ptr<RemoteDevice>> devices;
  int counts[std::size(kDiskKindTable)] = {};
  // The disk id is the entry's position, so an entry whose kind has no table row still uses up an
  // id. If the second of three entries is skipped, the devices get ids 0 and 2. Display names are
  // numbered separately per table row, from 0.
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t row = 0; row < std::size(kDiskKindTable); ++row) {
      if (kDiskKindTable[row].kind != entries[i].kind) continue;
      char name[64];
      snprintf(name, sizeof name, kDiskKindTable[row].displayFormat, counts[row]++);
      devices.push_back(std::make_unique<RemoteDevice>(&session_->getDeviceManager(), int32_t(i),
                                                       kDiskKindTable[row].remoteType, entries[i].state, name));
    }
  }
  session_->getDeviceManager().updateRemoteDeviceList(std::move(devices));
}

void RequestProcessor::processRead(int32_t diskId, uint32_t startBlock, uint32_t blockCount, uint32_t maxBlocks) {
  DeviceManager& manager = session_->getDeviceManager();
  RemoteDevice* remote = manager.findRemoteDevice(diskId);
  if (!remote || !remote->isMapped()) {
    sendClientStatus(diskId, STATUS_REFUSED);
    return;
  }
  if (!manager.getProvider()) throw TextError("No VMProvider has been set.");
  // serveRead rethrows a failed open or read only when no announced response is still owed blocks,
  // so the refusal sent here does not land in the middle of one. The int and unsigned handlers are
  // both needed because catching does not convert between number types.
  try {
    serveRead(diskId, *remote->getPeer(), startBlock, blockCount, maxBlocks);
  } catch (const TextError& e) {
    say(quiet_, e.what());
    sendClientStatus(diskId, STATUS_REFUSED);
  } catch (int e) {
    if (!quiet_) printf("Exception %i\n", e);
    sendClientStatus(diskId, STATUS_REFUSED);
  } catch (unsigned e) {
    if (!quiet_) printf("Exception: %i\n", int(e));
    sendClientStatus(diskId, STATUS_REFUSED);
  } catch (const std::exception& e) {
    if (!quiet_) printf("exception: %s\n", e.what());
    sendClientStatus(diskId, STATUS_REFUSED);
  } catch (...) {
    sendClientStatus(diskId, STATUS_REFUSED);
  }
  fflush(stdout);
}

void RequestProcessor::processWrite(int32_t diskId, uint32_t startBlock, uint32_t blockCount,
                                    std::span<const uint8_t> data) {
  DeviceManager& manager = session_->getDeviceManager();
  RemoteDevice* remote = manager.findRemoteDevice(diskId);
  if (!remote || !remote->isMapped() || !remote->getPeer()->isWritable()) {
    sendClientStatus(diskId, STATUS_REFUSED);
    return;
  }
  LocalDevice& local = *remote->getPeer();
  const int32_t blockSize = local.getBlockSize();
  // Widened before multiplying: 8,388,608 blocks of 512 bytes make 4,294,967,296, which would wrap
  // to 0 in 32 bits. The check below tests the block size first, so a negative product never
  // reaches the unsigned comparison.
  const int64_t wanted = int64_t(blockCount) * blockSize;
  // Never write what was not received, nor outside the exposed medium:
  // such a write writes nothing.
  if (blockSize <= 0 || uint64_t(wanted) > data.size() || !inMedium(local, startBlock, blockCount)) {
    sendClientStatus(diskId, STATUS_WRITE_FAILED);
    return;
  }
  LinuxVMProvider* provider = manager.getProvider();
  if (!provider) throw TextError("No VMProvider has been set.");
  const int64_t blockOffset = int64_t(startBlock) + local.getStartOffset();
  // Blocks sent from the medium's pages are not copied: those the write
  // changes must have reached the controller first. A write that cannot
  // wait for that is refused, never written under answers not yet taken.
  if (overlapsPiped(local, blockOffset, blockCount)) {
    // Both waits share one deadline, so the second gets only the time the first left over. The
    // pipes must empty before waiting for delivery means anything for their blocks.
    const int64_t deadline = session_->writeDeadline();
    if (!pool_.waitPipesSent(deadline) || !session_->waitDelivered(deadline)) {
      sendClientStatus(diskId, STATUS_WRITE_FAILED);
      return;
    }
    // The waits are not limited to one medium, so the ranges of all media are dropped. After a
    // failed wait they stay, and a repeated write waits again.
    piped_.clear();
  }
  if (local.getHandle() <= 0) local.setHandle(provider->openDrive(local.getPath(), local.isWritable(), false));
  int64_t written = 0;
  // If the seek does not land on the exact byte, written stays 0 and a write of one or more blocks
  // is reported as failed. Block 10 behind an offset of 2048 is block 2058, byte 1,053,696 with
  // 512-byte blocks.
  if (provider->seekDrive(local.getHandle(), blockOffset * blockSize) == blockOffset * blockSize)
    written = provider->writeDrive(local, blockOffset, blockCount, data.data());
  // A short write lost data: it is reported as failed, not as served.
  sendClientStatus(diskId, written == wanted ? STATUS_SERVED : STATUS_WRITE_FAILED);
}

void RequestProcessor::processRelease(int32_t diskId) {
  DeviceManager& manager = session_->getDeviceManager();
  RemoteDevice* remote = manager.findRemoteDevice(diskId);
  LocalDevice* local = remote && remote->isMapped() ? remote->getPeer() : nullptr;
  if (!local || local->getHandle() == 0) {
    sendClientStatus(diskId, STATUS_REFUSED);
    return;
  }
  // The release answer is handed to the session before the medium is unmapped and closed. The
  // local device must outlive the unmapping, since it is still used afterwards.
  session_->sendRequest(std::make_unique<VDiskRelease>(uint16_t(diskId)));
  manager.unmapDevice(local);
  local->setKeepMedium(false);
  local->closeDevice();
  if (!quiet_) printf("\n%s Released.", local->getDisplayName().c_str());
  // The text above has no closing newline, so a line-buffered terminal could hold it back without
  // this flush.
  fflush(stdout);
  // A result of one or less is taken as the last mapping gone, which ends the whole session.
  if (session_->releaseMapRequest() <= 1) {
    say(quiet_, "\nAll Virtual Media Released.\nTerminating.\n");
    session_->stopSession();
  }
}

void RequestProcessor::processDeviceStatus(int32_t diskId, uint32_t status) {
  // Status 0 returns before the table is consulted, and other statuses act only if their row asks
  // for unmapping. Unlike a release, this path sends no answer itself and leaves the session
  // running.
  if (status == 0 || !deviceStatusRow(status).unmap) return;
  say(quiet_, "  Attempting to unmap device due to errors.\n");
  DeviceManager& manager = session_->getDeviceManager();
  RemoteDevice* remote = manager.findRemoteDevice(diskId);
  if (remote && remote->getPeer()) manager.unmapDevice(remote->getPeer());
}

}  // namespace sorpen
