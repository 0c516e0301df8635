// Devices of the virtual-media client: the common base and the controller's
// virtual disks.
#pragma once

#include <cstdint>
#include <string>

namespace sorpen {

class DeviceManager;
class LocalDevice;

class IODevice {
 public:
  virtual int32_t getId() const = 0;
  virtual int32_t getType() const = 0;
  virtual std::string getName() const = 0;
  virtual std::string getPath() const = 0;
  virtual ~IODevice() = default;
  virtual void setPath(const std::string& path) = 0;
  virtual void setName(const std::string& name) = 0;
};

class AbstractIODevice : public IODevice {
 public:
  AbstractIODevice() = default;
  AbstractIODevice(DeviceManager* owner, int32_t id, int32_t type, std::string path)
      : id_(id), type_(type), path_(std::move(path)), owner_(owner) {}

  int32_t getId() const override { return id_; }
  int32_t getType() const override { return type_; }
  std::string getName() const override { return name_; }
  std::string getPath() const override { return path_; }
  void setPath(const std::string& path) override { path_ = path; }
  void setName(const std::string& name) override { name_ = name; }

  DeviceManager* getOwner() const { return owner_; }
  void setOwner(DeviceManager* owner) { owner_ = owner; }

 protected:
  int32_t id_ = 0;
  int32_t type_ = 0;
  std::string path_;
  std::string name_;
  DeviceManager* owner_ = nullptr;
};

// One of the controller's virtual disks; id is its index in the controller's
// VDiskInfo list, path its display name.
class RemoteDevice : public AbstractIODevice {
 public:
  RemoteDevice(DeviceManager* owner, int32_t id, int32_t type, int32_t state, std::string path)
      : AbstractIODevice(owner, id, type, std::move(path)), state_(state) {}

  LocalDevice* getPeer() const { return peer_; }
  void setPeer(LocalDevice* peer) { peer_ = peer; }
  int32_t getState() const { return state_; }
  void setState(int32_t state) { state_ = state; }
  // Mapped: it has a local peer and its state is 1.
  bool isMapped() const { return peer_ != nullptr && state_ == 1; }

 private:
  LocalDevice* peer_ = nullptr;
  int32_t state_;
};

}  // namespace sorpen
