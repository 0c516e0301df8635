// SorpenAPP's thread: connect and log in, then wait while the session
// serves the media; the login status and the mapping of the media arrive
// through the two listeners.
#include <cstdio>

#include "app/sorpen_app.h"
#include "devices/device_types.h"
#include "foundation/atrace.h"
#include "foundation/error.h"
#include "foundation/sleep.h"

namespace sorpen {

namespace {
// Each dot covers up to five sleeps of a second, so the mapping is checked about every 5 s and the
// run gives up after about 4 * 5 = 20 s.
constexpr int kSecondsPerDot = 5;
// Periods with a requested medium still unmapped before the run gives up.
constexpr int kUnmappedPeriods = 4;
}  // namespace

// A finished run ends the whole process through FinishExit(), which calls _exit, so main's join()
// does not return after it.
void SorpenAPP::run() {
  try {
    Connect();
    int unmappedPeriods = 0;
    while (!isStopRequested()) {
      {
        std::lock_guard<std::mutex> lock(outputMutex_);
        if (!terminating_) {
          std::printf(".");
          std::fflush(stdout);
        }
      }
      for (int i = 0; i < kSecondsPerDot; ++i) {
        // Polled once a second, so the end of the session is noticed within about a second rather
        // than after a full period. The break leaves just the inner loop; the outer one goes by
        // isStopRequested().
        if (session_.isEnded()) {
          stop();
          break;
        }
        SleepMs(1000);
      }
      // A run that is already ending skips the check, or the closing session could be reported as
      // a drive in use.
      if (isStopRequested() || terminating_) continue;
      if ((floppyRequested_ && !floppyMapped_) || (cdRequested_ && !cdMapped_)) {
        if (++unmappedPeriods == kUnmappedPeriods) {
          std::printf(
              "\nEither Virtual Media is detached or\nVirtual Media redirection for the selected virtual disk drive "
              "is already in use.\n");
          gaveUp_ = true;
          stop();
          session_.stopSession();
        }
      }
    }
  } catch (const std::exception& e) {
    std::printf("Error: %s\n", e.what());
    ExitClean(1);
  } catch (...) {
    std::printf("Exception Caught in CliAPP::Run()\n");
    ExitClean(1);
  }
  // A login status that ends the run has claimed the exit before the session
  // ended; this thread then waits here for it.
  ClaimExit();
  std::printf("\n");
  FinishExit(FinalExitCode());
}

// The order of the tests counts: giving up outranks a stop signal, and both outrank the state of
// the media.
int32_t SorpenAPP::FinalExitCode() const {
  if (gaveUp_) return 1;  // nothing could be mapped
  if (terminating_) return 0;
  // The session ended: by the release of every mapped medium, or by a lost
  // connection while media were still mapped.
  const bool anyMapped = floppyMapped_ || cdMapped_;
  // With a medium mapped and the count of map requests at 0, the exit code is 0; with the count at
  // 1, or with nothing mapped at all, it is 1.
  return anyMapped && session_.getMapRequestsSent() <= 0 ? 0 : 1;
}

// The listeners are added before anything is sent, so neither a login status nor a device list can
// arrive unheard.
void SorpenAPP::Connect() {
  session_.addListener(&sessionListener_);
  session_.getDeviceManager().addListener(&deviceManagerListener_);
  try {
    if (GetCredentials() != 0) return;
    std::printf("Connecting to server....\n");
    std::fflush(stdout);
    session_.setStopOnCertError(stopOnCertError_);
    session_.connect(host_, uint16_t(zvmpPort_));
    if (!tempPassword_.empty())
      session_.sendLoginUser(tempUserName_, tempPassword_);
    else
      session_.sendLogin(tempUserName_);
  } catch (const std::exception& e) {
    // An error after a stop is taken as a result of that stop, so it ends the run quietly with 0
    // instead of 1.
    if (terminating_) ExitClean(0);
    std::printf("Error: %s\n", e.what());
    ExitClean(1);
  } catch (...) {
    ExitClean(1);
  }
}

// Runs on the stopper thread that main starts for the first signal. The flag is set before the
// socket is shut down, so the thread this wakes already sees the stop.
void SorpenAPP::terminate() {
  {
    std::lock_guard<std::mutex> lock(outputMutex_);
    terminating_ = true;
    std::printf("\nTerminating");
    std::fflush(stdout);
  }
  {
    std::lock_guard<std::mutex> lock(credentialsMutex_);
    if (credentialsSocket_ != nullptr) credentialsSocket_->shutdownBoth();
  }
  session_.stopSession();
}

void SorpenAPP::endThreads(int32_t status) {
  {
    std::lock_guard<std::mutex> lock(outputMutex_);
    terminating_ = true;
    std::printf("Terminating\n");
    std::fflush(stdout);
  }
  // Claimed before the stop, so the waiting loop's exit cannot overtake it.
  ClaimExit();
  session_.stopSession();
  // A status whose low 8 bits are 0 must not read as success.
  const int code = status & 0xFF;
  // A status of 256 leaves 0 and becomes 1, while 8 stays 8 and -1 becomes 255.
  FinishExit(code == 0 ? 1 : code);
}

void SorpenAPP::LoginStatus(int32_t status) {
  switch (status) {
    case 0:
      std::printf(" Login success.\n");
      std::fflush(stdout);
      session_.sendGetVDiskInfo();
      return;
    case 1:
      std::printf(
          " NOTE:\nThis Tovik (Tovik) does not support sorpen. Please Contact Vorn Customer Service to upgrade your "
          "version of Tovik.\n");
      break;
    case 8:
      std::printf(" Virtual Media redirection is already in use by another user.\n");
      break;
    case -1:
      std::printf(" Failed to acquire credentials.\n");
      break;
    default:
      std::printf(" Login failed : Check your user name, password and user privileges.\n");
      break;
  }
  endThreads(status);
}

void SorpenAPPVMListener::loginStatus(int32_t status) { app_->LoginStatus(status); }

void SorpenAPPVMListener::mapDrives() { app_->MapDrive(); }

void VMAPPDeviceManagerListener::remoteDeviceListChanged(DeviceManager*, const std::vector<RemoteDevice*>&,
                                                         const std::vector<RemoteDevice*>&) {
  app_->sessionListener_.mapDrives();
}

void SorpenAPP::CreateLocalDevices() {
  DeviceManager& manager = session_.getDeviceManager();
  struct Medium {
    bool requested;
    const std::string& path;
    int32_t type;
    std::unique_ptr<LocalDevice>& device;
  };
  Medium media[] = {{floppyRequested_, floppyPath_, floppyType_, floppyDevice_},
                    {cdRequested_, cdPath_, cdType_, cdDevice_}};
  // Counts requested media only: with both, the floppy gets 0 and the CD 1; a CD alone gets 0.
  int32_t id = 0;
  for (Medium& m : media) {
    if (!m.requested) continue;
    try {
      auto device = std::make_unique<LocalDevice>(&manager, id++, m.type, m.path);
      device->setDisplayName(m.path);
      m.device = std::move(device);
      manager.addLocalDevice(m.device.get());
    } catch (const TextError& e) {
      std::printf("Local device %s error: %s\n", m.path.c_str(), e.what());
      ExitClean(1);
    } catch (...) {
      ExitClean(1);
    }
  }
}

// Both listeners lead here, so it has to bear repeated calls: the devices are made on the first
// one, and media already mapped are passed over.
void SorpenAPP::MapDrive() {
  if (!floppyDevice_ && !cdDevice_) CreateLocalDevices();
  if ((!floppyRequested_ || floppyMapped_) && (!cdRequested_ || cdMapped_)) return;
  DeviceManager& manager = session_.getDeviceManager();
  std::vector<LocalDevice*> locals;
  for (size_t i = 0; i < manager.getLocalDeviceCount(); ++i) locals.push_back(manager.getLocalDeviceAt(i));
  for (LocalDevice* local : locals) {
    const bool cd = local->getType() == TYPE_CD_DVD || local->getType() == TYPE_ISO_IMAGE;
    std::atomic<bool>& mapped = cd ? cdMapped_ : floppyMapped_;
    LocalDevice* device = cd ? cdDevice_.get() : floppyDevice_.get();
    if (mapped || device == nullptr) continue;
    for (RemoteDevice* remote : manager.getMatchingRemoteDevices(cd ? TYPE_CD_DVD : TYPE_BLOCK)) {
      if (remote->isMapped()) continue;
      if (cd)
        session_.sendMapRequest(device, remote);
      else
        session_.sendMapRequest2(device, remote);
      remote->setState(1);
      // Set once the request is sent, not when it is answered, so a later call sends no second
      // one. With no free remote device it stays false and run() keeps counting.
      mapped = true;
      break;
    }
  }
}

}  // namespace sorpen
