// SorpenAPP: the application object. Its construction parses and checks the
// command line and the media (and may end the process); its thread fetches
// the temporary login, connects the session, logs in, maps the media and
// waits until the session ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/temp_login.h"
#include "common/prompt.h"
#include "devices/device_manager.h"
#include "devices/local_device.h"
#include "foundation/asocket.h"
#include "foundation/athread.h"
#include "session/zvmp_session.h"

namespace sorpen {

class SorpenAPP;

class SorpenAPPVMListener : public VMSessionListener {
 public:
  explicit SorpenAPPVMListener(SorpenAPP* app) : app_(app) {}
  void loginStatus(int32_t status) override;
  void mapDrives() override;

 private:
  SorpenAPP* app_;
};

class VMAPPDeviceManagerListener : public DeviceManagerListener {
 public:
  explicit VMAPPDeviceManagerListener(SorpenAPP* app) : app_(app) {}
  void remoteDeviceListChanged(DeviceManager* manager, const std::vector<RemoteDevice*>& added,
                               const std::vector<RemoteDevice*>& removed) override;

 private:
  SorpenAPP* app_;
};

class SorpenAPP : public AThread {
 public:
  // Parses and validates; may end the process with the usage or an error.
  SorpenAPP(int argc, char** argv);
  ~SorpenAPP() override;

  void run() override;

  // The first signal: "\nTerminating", then the session stops.
  void terminate();
  // Releases the devices and the trace and ends the process with code.
  [[noreturn]] void ExitClean(int code);

  // The local type of a path: by "/proc/ide/<name>/media" (under procRoot)
  // or the device name for "/dev/" paths, else by the image's extension.
  static int32_t DeviceTypeOfPath(const std::string& path, const std::string& procRoot = "/proc");

 private:
  friend class SorpenAPPVMListener;
  friend class VMAPPDeviceManagerListener;

  void CheckOptions(int argc, char** argv);
  void ValidateCommandLine();
  void AskInteractive();
  // After a prompt that got no answer: exit 1, as a command line that lacks
  // what was asked for.
  [[noreturn]] void NoAnswer(qel::PromptRead why);
  void CheckMedium(bool cd);
  void Connect();
  int32_t GetCredentials();
  std::unique_ptr<ASocket> OpenCredentialsConnection(bool verify);
  void LoginStatus(int32_t status);
  void MapDrive();
  void CreateLocalDevices();
  [[noreturn]] void endThreads(int32_t status);
  void ClaimExit();
  [[noreturn]] void FinishExit(int code);
  int32_t FinalExitCode() const;

  ZlmrCommandLine commandLine_;
  ZVMPSession session_;
  std::string address_;
  std::string userName_;
  std::string password_;
  std::string tempUserName_;
  std::string tempPassword_;
  std::string host_;
  int32_t zvmpPort_ = 443;
  int32_t credentialsPort_ = 443;
  std::string floppyPath_;
  std::string cdPath_;
  int32_t floppyType_ = 0;
  int32_t cdType_ = 0;
  bool floppyRequested_ = false;
  bool cdRequested_ = false;
  std::atomic<bool> floppyMapped_{false};
  std::atomic<bool> cdMapped_{false};
  bool stopOnCertError_ = false;
  std::atomic<bool> terminating_{false};
  std::atomic<bool> gaveUp_{false};
  SorpenAPPVMListener sessionListener_{this};
  VMAPPDeviceManagerListener deviceManagerListener_{this};
  std::unique_ptr<LocalDevice> floppyDevice_;
  std::unique_ptr<LocalDevice> cdDevice_;
  // The temporary-login connection while it is open, so a stop can wake it.
  std::mutex credentialsMutex_;
  // The waiting loop's dots and the final texts, so no dot follows them.
  std::mutex outputMutex_;
  ASocket* credentialsSocket_ = nullptr;
};

// The application object, set by main once it is constructed.
extern std::atomic<SorpenAPP*> gApp;

}  // namespace sorpen
