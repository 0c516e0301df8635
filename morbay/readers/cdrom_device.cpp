/*
 * Carries out the drive operations with Linux system calls on one owned descriptor. Exists works
 * on a path alone; the other queries need a successful Open first. Without one the descriptor is
 * -1 and the system calls fail, which comes back as kOther, -1 or false.
 */
#include "readers/cdrom_device.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "readers/file_handle.h"

namespace morbay {
namespace {

class LinuxCdromDevice : public CdromDevice {
 public:
  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  bool Open(const std::string& path) override {
    // O_NONBLOCK lets a CD drive be opened even with no disc in it, so DiscStatus can report that.
    // The assignment closes a descriptor still held from before.
    fd_ = FileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return fd_.valid();
  }
  void Close() override { fd_.Reset(); }
  DiscKind DiscStatus() override {
    switch (::ioctl(fd_.get(), CDROM_DISC_STATUS, 0)) {
      case CDS_AUDIO: return DiscKind::kAudio;
      case CDS_DATA_1: return DiscKind::kData1;
      case CDS_DATA_2: return DiscKind::kData2;
      case CDS_XA_2_1: return DiscKind::kXa21;
      case CDS_XA_2_2: return DiscKind::kXa22;
      case CDS_NO_DISC: return DiscKind::kNone;
      // Takes in a failed ioctl as well as mixed discs, an open tray and a drive that is not
      // ready.
      default: return DiscKind::kOther;
    }
  }
  int64_t Size() override {
    uint64_t bytes = 0;
    if (::ioctl(fd_.get(), BLKGETSIZE64, &bytes) == 0) return int64_t(bytes);
    // The block-device query fails on a regular file, whose end offset gives the size instead.
    // Moving the position is harmless, since ReadAt passes its own offset.
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    return end < 0 ? -1 : int64_t(end);
  }
  ssize_t ReadAt(uint8_t* buffer, size_t length, uint64_t offset) override {
    return ::pread(fd_.get(), buffer, length, off_t(offset));
  }
  bool TocHeader(uint8_t* first, uint8_t* last) override {
    cdrom_tochdr header{};
    if (::ioctl(fd_.get(), CDROMREADTOCHDR, &header) != 0) return false;
    *first = header.cdth_trk0;
    *last = header.cdth_trk1;
    return true;
  }
  // The format picks which member of the address union the kernel fills, so the same flag must
  // choose the one read back. In LBA form, address 16 becomes the bytes 0, 0, 0, 16.
  bool TocEntryOf(uint8_t track, bool msf, TocEntry* entry) override {
    cdrom_tocentry e{};
    e.cdte_track = track;
    e.cdte_format = msf ? CDROM_MSF : CDROM_LBA;
    if (::ioctl(fd_.get(), CDROMREADTOCENTRY, &e) != 0) return false;
    entry->adr = e.cdte_adr;
    entry->control = e.cdte_ctrl;
    if (msf) {
      entry->address[0] = 0;
      entry->address[1] = e.cdte_addr.msf.minute;
      entry->address[2] = e.cdte_addr.msf.second;
      entry->address[3] = e.cdte_addr.msf.frame;
    } else {
      qel::PutBe32(entry->address, uint32_t(e.cdte_addr.lba));
    }
    return true;
  }

 private:
  FileHandle fd_;
};

}  // namespace

std::unique_ptr<CdromDevice> MakeLinuxCdromDevice() { return std::make_unique<LinuxCdromDevice>(); }

}  // namespace morbay
