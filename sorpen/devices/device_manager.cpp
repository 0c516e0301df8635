/*
 * Holds a session's local media and the controller's virtual disks, pairs them, and brings the
 * remote list up to date. Remote devices are owned here, while local ones are borrowed and must
 * outlive their use. A pairing is stored in the devices themselves, as two peer pointers and the
 * remote state, so both sides have to change together. The monitor is held for each change of the
 * remote list and released before the listeners run.
 */
#include "devices/device_manager.h"

#include <algorithm>

#include "devices/device_error.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"

namespace sorpen {

namespace {

// The remote type a local medium goes onto.
struct MatchRow {
  int32_t localType;
  int32_t remoteType;
};
constexpr MatchRow kMatchTable[] = {
    {TYPE_FLOPPY, REMOTE_FLOPPY},
    {TYPE_FLOPPY_IMAGE, REMOTE_FLOPPY},
    {TYPE_CD_DVD, REMOTE_CD_DVD},
    {TYPE_ISO_IMAGE, REMOTE_CD_DVD},
};

int32_t wantedRemoteType(int32_t localType) {
  for (const MatchRow& row : kMatchTable)
    if (row.localType == localType) return row.remoteType;
  // The disk types, TYPE_BLOCK and TYPE_BLOCK_IMAGE, have no row and end up here.
  return REMOTE_BLOCK;
}

}  // namespace

DeviceManager::DeviceManager(ZVMPSession* session, SysIo& io) : session_(session), io_(io) {}

DeviceManager::~DeviceManager() = default;

void DeviceManager::addListener(DeviceManagerListener* listener) { listeners_.push_back(listener); }

void DeviceManager::addLocalDevice(LocalDevice* device) {
  if (provider_) retired_.push_back(provider_);
  provider_ = std::make_shared<LinuxVMProvider>(io_);
  // Initialising comes before the list is touched, so a device whose initialize throws is not
  // added.
  provider_->initialize(*device);
  device->setOwner(this);
  local_.push_back(device);
}

LocalDevice* DeviceManager::getLocalDeviceAt(size_t index) const {
  if (index >= local_.size()) raiseError("Invalid index.");
  return local_[index];
}

RemoteDevice* DeviceManager::findRemoteDevice(int32_t id) const {
  for (const auto& device : remote_)
    if (device->getId() == id) return device.get();
  return nullptr;
}

std::vector<RemoteDevice*> DeviceManager::getMatchingRemoteDevices(int32_t localType) const {
  const int32_t wanted = wantedRemoteType(localType);
  std::vector<RemoteDevice*> matches;
  for (const auto& device : remote_) {
    const int32_t type = device->getType();
    // A disk medium fits block and floppy targets alike; a floppy medium fits only floppy targets.
    if (type == wanted || (wanted == REMOTE_BLOCK && type == REMOTE_FLOPPY)) matches.push_back(device.get());
  }
  return matches;
}

// Neither device's earlier peer is reset here, so undo an old pairing with unmapDevice first.
void DeviceManager::mapDevice(LocalDevice* local, RemoteDevice* remote) {
  local->setPeer(remote);
  remote->setPeer(local);
  remote->setState(1);
}

void DeviceManager::unmapDevice(LocalDevice* local) {
  // A device without a peer is allowed; then there is no remote side to reset.
  if (RemoteDevice* remote = local->getPeer()) {
    remote->setState(0);
    remote->setPeer(nullptr);
  }
  local->setPeer(nullptr);
}

// With ids 1 and 2 held and 2, 3, 3 incoming, the object for 2 stays, 3 is added once and 1 is
// removed.
void DeviceManager::updateRemoteDeviceList(std::vector<std::unique_ptr<RemoteDevice>> incoming) {
  std::vector<std::unique_ptr<RemoteDevice>> added;
  for (auto& device : incoming) {
    const int32_t id = device->getId();
    const bool known = findRemoteDevice(id) != nullptr;
    const bool repeated = std::any_of(added.begin(), added.end(), [id](const auto& d) { return d->getId() == id; });
    if (!known && !repeated) added.push_back(std::move(device));
  }

  // Removed devices are handed to the listeners, then freed.
  std::vector<std::unique_ptr<RemoteDevice>> removed;
  for (size_t i = 0; i < remote_.size();) {
    const int32_t id = remote_[i]->getId();
    // Entries moved into added are null in incoming by now, which explains both the null test and
    // the second search.
    const bool listed = std::any_of(incoming.begin(), incoming.end(),
                                    [id](const auto& d) { return d && d->getId() == id; }) ||
                        std::any_of(added.begin(), added.end(), [id](const auto& d) { return d->getId() == id; });
    if (listed) {
      ++i;
      continue;
    }
    // The peer must let go before the remote device is freed, or it would keep a dangling pointer.
    if (LocalDevice* peer = remote_[i]->getPeer()) unmapDevice(peer);
    MonitorLock lock = monitor_.lock();
    removed.push_back(std::move(remote_[i]));
    // The next device slides into position i, so the index does not advance.
    remote_.erase(remote_.begin() + std::ptrdiff_t(i));
  }

  std::vector<RemoteDevice*> addedView;
  for (auto& device : added) {
    device->setOwner(this);
    addedView.push_back(device.get());
    MonitorLock lock = monitor_.lock();
    remote_.push_back(std::move(device));
  }
  std::vector<RemoteDevice*> removedView;
  for (const auto& device : removed) removedView.push_back(device.get());
  // Removed devices live until this function returns, so listeners must not keep those pointers.
  // The call is made even when both lists are empty.
  for (DeviceManagerListener* listener : listeners_) listener->remoteDeviceListChanged(this, addedView, removedView);
}

}  // namespace sorpen
