// Preloaded into nvme-cli: the file named by NVMESIM_DEVICE passes for an
// NVMe character device whose admin commands the simulated drive of adapter
// NVMESIM_ADAPTER answers, so nvme-cli decodes the same drive that nevrim
// reads through the management stand-in.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "drive_model.h"
#include "sim_state.h"

namespace {

// Stands in front of the C library's fstat, fstat64 and ioctl. For the chosen file the first two
// report a character device, and ioctl turns an admin command into a call to the drive model;
// other descriptors go on to the real functions found with RTLD_NEXT. The drive's state is loaded
// for each command and saved when the command changed it, so later commands see the change even
// from another process.
constexpr unsigned long kAdminCommand = 0xC0484E41;  // NVME_IOCTL_ADMIN_CMD
constexpr unsigned long kNamespaceId = 0x4E40;       // NVME_IOCTL_ID

using Fstat64Fn = int (*)(int, struct stat64*);
using FstatFn = int (*)(int, struct stat*);
using IoctlFn = int (*)(int, unsigned long, ...);

Fstat64Fn RealFstat64() { return reinterpret_cast<Fstat64Fn>(dlsym(RTLD_NEXT, "fstat64")); }
FstatFn RealFstat() { return reinterpret_cast<FstatFn>(dlsym(RTLD_NEXT, "fstat")); }

bool SameFile(dev_t dev, ino_t ino) {
  const char* path = std::getenv("NVMESIM_DEVICE");
  struct stat want;
  // Comparing device and inode recognises the file under any path or descriptor. With the variable
  // unset or the file missing, nothing matches.
  return path && stat(path, &want) == 0 && want.st_dev == dev && want.st_ino == ino;
}

bool IsSimulatedDevice(int fd) {
  struct stat64 got;
  return RealFstat64()(fd, &got) == 0 && SameFile(got.st_dev, got.st_ino);
}

// Returns an NVMe status, zero or positive, or a negative errno value when the command could not
// be run; ioctl tells the two apart by the sign.
int RunAdmin(uint8_t* cmd) {
  nvmesim::State state;
  if (!nvmesim::LoadState(state)) return -EIO;
  const char* name = std::getenv("NVMESIM_ADAPTER");
  nvmesim::Section* adapter = state.FindAdapter(name ? name : "");
  if (!adapter) return -ENODEV;
  // The offsets are those of the Linux passthrough command: opcode at 0, namespace at 4, data
  // address at 24, data length at 36, cdw10 and cdw11 at 40 and 44, result at 68.
  const nvmesim::AdminCommand admin{cmd[0], qel::GetLe32(cmd + 4), qel::GetLe32(cmd + 40),
                                    qel::GetLe32(cmd + 44)};
  auto* data = reinterpret_cast<uint8_t*>(uintptr_t(qel::GetLe64(cmd + 24)));
  bool changed = false;
  const nvmesim::NvmeStatus status =
      nvmesim::RunAdmin(*adapter, admin, data, qel::GetLe32(cmd + 36), changed);
  if (changed) nvmesim::SaveState(state);
  qel::PutLe32(cmd + 68, 0);
  return status;
}

}  // namespace

extern "C" int fstat64(int fd, struct stat64* st) {
  const int rc = RealFstat64()(fd, st);
  // Only the file type bits are replaced; the permission bits stay.
  if (rc == 0 && SameFile(st->st_dev, st->st_ino)) st->st_mode = (st->st_mode & ~S_IFMT) | S_IFCHR;
  return rc;
}

extern "C" int fstat(int fd, struct stat* st) {
  const int rc = RealFstat()(fd, st);
  if (rc == 0 && SameFile(st->st_dev, st->st_ino)) st->st_mode = (st->st_mode & ~S_IFMT) | S_IFCHR;
  return rc;
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (IsSimulatedDevice(fd)) {
    // The namespace number is the return value itself, not something written through arg.
    if (request == kNamespaceId) return 1;
    if (request == kAdminCommand) {
      const int rc = RunAdmin(static_cast<uint8_t*>(arg));
      if (rc >= 0) return rc;
      errno = -rc;
      return -1;
    }
    // ENOTTY is the usual answer of a device to a request it does not know.
    errno = ENOTTY;
    return -1;
  }
  static IoctlFn real = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  return real(fd, request, arg);
}
