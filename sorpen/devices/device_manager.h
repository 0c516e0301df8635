// The session's devices: the local media, the controller's virtual disks,
// their pairing, and the listeners told when the controller's list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/io_device.h"
#include "devices/local_device.h"
#include "devices/sys_io.h"
#include "foundation/monitor.h"

namespace sorpen {

class DeviceManager;
class LinuxVMProvider;
class ZVMPSession;

class DeviceManagerListener {
 public:
  virtual ~DeviceManagerListener() = default;
  virtual void localDeviceListChanged(DeviceManager*) {}
  virtual void localDeviceAdded(DeviceManager*, LocalDevice*) {}
  virtual void remoteDeviceListChanged(DeviceManager* manager, const std::vector<RemoteDevice*>& added,
                                       const std::vector<RemoteDevice*>& removed) = 0;
  virtual void deviceMapped(DeviceManager*, LocalDevice*, RemoteDevice*) {}
  virtual void deviceUnmapped(DeviceManager*, LocalDevice*) {}
};

class DeviceManager {
 public:
  explicit DeviceManager(ZVMPSession* session = nullptr, SysIo& io = realSysIo());
  virtual ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  void addListener(DeviceManagerListener* listener);
  // Initialises the device through a new provider (errors pass on unchanged)
  // and adds it; the caller keeps ownership.
  void addLocalDevice(LocalDevice* device);
  size_t getLocalDeviceCount() const { return local_.size(); }
  LocalDevice* getLocalDeviceAt(size_t index) const;

  RemoteDevice* findRemoteDevice(int32_t id) const;
  size_t getRemoteDeviceCount() const { return remote_.size(); }
  RemoteDevice* getRemoteDeviceAt(size_t index) const { return remote_.at(index).get(); }
  // The remote devices that can take a medium of this local type, in list order.
  std::vector<RemoteDevice*> getMatchingRemoteDevices(int32_t localType) const;

  void mapDevice(LocalDevice* local, RemoteDevice* remote);
  void unmapDevice(LocalDevice* local);
  // Keeps known ids unchanged, removes vanished ones (unmapping them), appends
  // new ones, then tells every listener.
  void updateRemoteDeviceList(std::vector<std::unique_ptr<RemoteDevice>> incoming);

  LinuxVMProvider* getProvider() const { return provider_.get(); }
  ZVMPSession* getSession() const { return session_; }

 private:
  ZVMPSession* session_;
  std::vector<std::unique_ptr<RemoteDevice>> remote_;
  std::vector<LocalDevice*> local_;
  std::vector<DeviceManagerListener*> listeners_;
  Monitor monitor_;
  SysIo& io_;
  std::shared_ptr<LinuxVMProvider> provider_;
  // Earlier providers stay alive: devices added before may still hold them.
  std::vector<std::shared_ptr<LinuxVMProvider>> retired_;
};

}  // namespace sorpen
