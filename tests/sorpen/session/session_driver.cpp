// A small client for the session tests: connects a ZVMP session to the test
// controller, logs in, maps the media it is given onto the first free
// matching virtual disks and serves them until the session ends.
//
//   zvmp_session_driver --port P [--host H] [--user U] [--password W]
//                       [--floppy PATH] [--cd PATH] [--timeout SECONDS]
//                       [--fsize-limit BYTES] [--bad-from BYTE] [--splice no]
//
// --bad-from makes every read of the media fail from that byte on, as a bad
// sector does: a read that reaches it comes back short, one at it fails.
// --splice no makes the media refuse to move their pages into a pipe, as a
// file that cannot do that does: every read goes through memory.
// At the end it prints "driver: session ended, N bytes of the media through
// pipes".
//
// Exit codes: 0 the session ended, 1 a set-up error, 2 bad arguments,
// 3 the session did not end in time, 4 the login was refused.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "devices/device_types.h"
#include "foundation/error.h"
#include "devices/sys_io.h"
#include "foundation/sleep.h"
#include "session/zvmp_session.h"

using namespace sorpen;

namespace {

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  std::string user = "tester";
  std::string password;
  std::string floppy, cd;
  int timeoutSeconds = 30;
  long long fsizeLimit = -1;
  long long badFrom = -1;
  bool noSplice = false;
};

class BadSectorIo : public SysIo {
 public:
  BadSectorIo(long long badFrom, bool noSplice) : badFrom_(badFrom), noSplice_(noSplice) {}
  // A medium whose pages cannot be moved into a pipe: reads go through memory.
  ssize_t spliceToPipe(int fd, int64_t offset, int pipeFd, size_t count) override {
    if (noSplice_) {
      errno = EINVAL;
      return -1;
    }
    if (badFrom_ >= 0 && offset >= badFrom_) {
      errno = EIO;
      return -1;
    }
    if (badFrom_ >= 0) count = std::min(count, size_t(badFrom_ - offset));
    const ssize_t n = SysIo::spliceToPipe(fd, offset, pipeFd, count);
    if (n > 0) piped_ += uint64_t(n);
    return n;
  }
  // Bytes of the media moved into pipes so far (the read service's thread only).
  uint64_t piped() const { return piped_; }
  ssize_t preadv(int fd, const iovec* buffers, int count, int64_t offset) override {
    if (badFrom_ < 0) return SysIo::preadv(fd, buffers, count, offset);
    if (offset >= badFrom_) {
      errno = EIO;
      return -1;
    }
    std::vector<iovec> kept;
    size_t room = size_t(badFrom_ - offset);
    for (int i = 0; i < count && room > 0; ++i) {
      kept.push_back({buffers[i].iov_base, std::min(buffers[i].iov_len, room)});
      room -= kept.back().iov_len;
    }
    return SysIo::preadv(fd, kept.data(), int(kept.size()), offset);
  }

 private:
  long long badFrom_;
  bool noSplice_;
  uint64_t piped_ = 0;
};

int32_t typeOfPath(const std::string& path, bool cd) {
  std::string upper;
  for (char c : path) upper += char(toupper(static_cast<unsigned char>(c)));
  if (upper.find(".IMG") != std::string::npos) return TYPE_FLOPPY_IMAGE;
  if (upper.find(".ISO") != std::string::npos) return TYPE_ISO_IMAGE;
  return cd ? TYPE_CD_DVD : TYPE_FLOPPY;
}

class Driver : public VMSessionListener, public DeviceManagerListener {
 public:
  explicit Driver(const Options& options) : options_(options), io_(options.badFrom, options.noSplice), session_(io_) {}

  void loginStatus(int32_t status) override {
    printf("driver: login status %d\n", status);
    fflush(stdout);
    if (status == 0) {
      session_.sendGetVDiskInfo();
    } else {
      refused_ = true;
      session_.stopSession();
    }
  }

  void remoteDeviceListChanged(DeviceManager* manager, const std::vector<RemoteDevice*>&,
                               const std::vector<RemoteDevice*>&) override {
    try {
      if (!created_) {
        created_ = true;
        if (!options_.floppy.empty()) floppy_ = add(options_.floppy, false);
        if (!options_.cd.empty()) cd_ = add(options_.cd, true);
      }
      if (floppy_ && !floppyMapped_)
        if (RemoteDevice* remote = freeMatch(manager, TYPE_BLOCK)) {
          floppyMapped_ = true;
          session_.sendMapRequest2(floppy_.get(), remote);
        }
      if (cd_ && !cdMapped_)
        if (RemoteDevice* remote = freeMatch(manager, TYPE_CD_DVD)) {
          cdMapped_ = true;
          session_.sendMapRequest(cd_.get(), remote);
        }
    } catch (const TextError& e) {
      printf("Error: %s\n", e.what());
      fflush(stdout);
      failed_ = true;
      session_.stopSession();
    }
  }

  int run() {
    session_.addListener(this);
    session_.getDeviceManager().addListener(this);
    try {
      session_.connect(options_.host, options_.port);
    } catch (const TextError& e) {
      printf("Error: %s\n", e.what());
      return 1;
    }
    if (options_.password.empty())
      session_.sendLogin(options_.user);
    else
      session_.sendLoginUser(options_.user, options_.password);
    const time_t deadline = time(nullptr) + options_.timeoutSeconds;
    while (!session_.isEnded()) {
      if (time(nullptr) > deadline) {
        printf("driver: the session did not end in time\n");
        fflush(stdout);
        session_.stopSession();
        return 3;
      }
      SleepMs(20);
    }
    printf("driver: session ended, %llu bytes of the media through pipes\n",
           static_cast<unsigned long long>(io_.piped()));
    fflush(stdout);
    return refused_ ? 4 : failed_ ? 1 : 0;
  }

 private:
  std::unique_ptr<LocalDevice> add(const std::string& path, bool cd) {
    auto device = std::make_unique<LocalDevice>(nullptr, 0, typeOfPath(path, cd), path);
    device->setDisplayName(path);
    session_.getDeviceManager().addLocalDevice(device.get());
    return device;
  }

  static RemoteDevice* freeMatch(DeviceManager* manager, int32_t localType) {
    for (RemoteDevice* remote : manager->getMatchingRemoteDevices(localType))
      if (!remote->getPeer()) return remote;
    return nullptr;
  }

  Options options_;
  BadSectorIo io_;
  // The media outlive the session, which closes them when it stops.
  std::unique_ptr<LocalDevice> floppy_, cd_;
  ZVMPSession session_;
  bool created_ = false, floppyMapped_ = false, cdMapped_ = false;
  bool refused_ = false, failed_ = false;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--host") o.host = value;
    else if (arg == "--port") o.port = uint16_t(atoi(value.c_str()));
    else if (arg == "--user") o.user = value;
    else if (arg == "--password") o.password = value;
    else if (arg == "--floppy") o.floppy = value;
    else if (arg == "--cd") o.cd = value;
    else if (arg == "--timeout") o.timeoutSeconds = atoi(value.c_str());
    else if (arg == "--fsize-limit") o.fsizeLimit = atoll(value.c_str());
    else if (arg == "--bad-from") o.badFrom = atoll(value.c_str());
    else if (arg == "--splice") o.noSplice = value == "no";
    else return false;
  }
  return o.port != 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    fprintf(stderr, "usage: zvmp_session_driver --port P [--floppy PATH] [--cd PATH] ...\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (options.fsizeLimit >= 0) {
    // Writes past the limit come out short instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(options.fsizeLimit), rlim_t(options.fsizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  int code;
  {
    Driver driver(options);
    code = driver.run();
  }
  return code;
}
