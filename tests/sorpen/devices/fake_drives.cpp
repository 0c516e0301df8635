/*
 * Answers drive requests from a FakeDrive record instead of hardware. Opening a path registered
 * with addDrive() ties the new descriptor to its record in open_, and ioctl() finds the record by
 * that descriptor until close() drops it. Opens, door locks and ejects are counted in the same
 * record, where a test reads them through drive().
 */
#include "fake_drives.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <linux/fs.h>

#include <cerrno>
#include <cstring>

namespace sorpen_test {

// A map keeps its elements in place, so the returned reference and the pointers in open_ survive
// later additions.
FakeDrive& FakeSysIo::addDrive(const std::string& path, FakeDrive drive) {
  return drives_[path] = std::move(drive);
}

int FakeSysIo::opensOf(const std::string& path) const {
  auto it = opens_.find(path);
  return it == opens_.end() ? 0 : it->second;
}

int FakeSysIo::open(const char* path, int flags) {
  ++opens_[path];
  auto it = drives_.find(path);
  if (it == drives_.end()) return SysIo::open(path, flags);
  // Without O_CREAT, O_EXCL is defined only for block devices, and the backing file may be a plain
  // file.
  const int fd = SysIo::open(it->second.backing.c_str(), flags & ~O_EXCL);
  if (fd >= 0) {
    open_[fd] = &it->second;
    ++it->second.opens;
  }
  return fd;
}

int FakeSysIo::close(int fd) {
  // Forgotten before the real close, since the kernel may reuse the number for the next file
  // opened.
  open_.erase(fd);
  return SysIo::close(fd);
}

int FakeSysIo::ioctl(int fd, unsigned long request, void* arg) {
  auto it = open_.find(fd);
  if (it == open_.end()) return SysIo::ioctl(fd, request, arg);
  FakeDrive& d = *it->second;
  const bool cd = d.kind == FakeDrive::kCdrom;
  switch (request) {
    case BLKGETSIZE64:
      *static_cast<uint64_t*>(arg) = d.sizeBytes;
      return 0;
    case BLKSSZGET:
      *static_cast<int*>(arg) = d.sectorSize;
      return 0;
    case BLKROGET:
      *static_cast<int*>(arg) = d.diskWritable ? 0 : 1;
      return 0;
    case CDROMREADTOCHDR:
      if (!cd || d.tocFails) break;
      static_cast<cdrom_tochdr*>(arg)->cdth_trk0 = d.firstTrack;
      static_cast<cdrom_tochdr*>(arg)->cdth_trk1 = d.lastTrack;
      return 0;
    case CDROMREADTOCENTRY: {
      auto* entry = static_cast<cdrom_tocentry*>(arg);
      if (!cd || entry->cdte_format != CDROM_LBA) break;
      for (const FakeTrack& t : d.tracks) {
        if (t.number != entry->cdte_track) continue;
        entry->cdte_adr = t.adr & 0x0F;
        entry->cdte_ctrl = t.control & 0x0F;
        entry->cdte_addr.lba = t.lba;
        return 0;
      }
      break;
    }
    // The argument is the value itself, not a pointer to it: nonzero locks, 0 unlocks.
    case CDROM_LOCKDOOR:
      if (!cd) break;
      (reinterpret_cast<uintptr_t>(arg) ? d.locks : d.unlocks)++;
      return 0;
    case CDROMEJECT:
      if (!cd) break;
      ++d.ejects;
      return 0;
    case FDCLRPRM:
      if (cd) break;
      return 0;
    case FDGETDRVSTAT: {
      if (cd) break;
      auto* state = static_cast<floppy_drive_struct*>(arg);
      std::memset(state, 0, sizeof *state);
      state->flags = d.diskWritable ? FD_DISK_WRITABLE : 0;
      return 0;
    }
    default:
      break;
  }
  // Each refused request ends here, failing the way the kernel's ioctl does.
  errno = EINVAL;
  return -1;
}

}  // namespace sorpen_test
