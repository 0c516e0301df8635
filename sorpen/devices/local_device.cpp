/*
 * Keeps the state of one local medium and opens or closes it through the provider that its manager
 * holds. The type given at construction decides whether the medium starts out writable, how it is
 * opened and which table of contents it reports. Sizes are filled in by the provider's initialize,
 * which getCapacity runs by itself on a device not yet marked sized. Failures are raised as
 * errors, and a handle of 0 stands for a closed medium.
 */
#include "devices/local_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "devices/device_error.h"
#include "devices/device_manager.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"

namespace sorpen {

namespace {

constexpr int32_t kIsoTocLength = 20;

// A device without a manager and a manager without a provider end in the same error, so callers
// can use the result unchecked.
VMProvider& providerOf(const LocalDevice& device) {
  DeviceManager* owner = device.getOwner();
  VMProvider* provider = owner ? owner->getProvider() : nullptr;
  if (!provider) raiseError("No VMProvider has been set.");
  return *provider;
}

}  // namespace

LocalDevice::LocalDevice(DeviceManager* owner, int32_t id, int32_t type, std::string path)
    : AbstractIODevice(owner, id, type, std::move(path)),
      writable_(type != TYPE_CD_DVD && type != TYPE_ISO_IMAGE) {}

int32_t LocalDevice::getBlockSize() {
  // From here on getCapacity returns the stored size without running initialize.
  sized_ = true;
  return blockSize_;
}

int64_t LocalDevice::getCapacity() {
  if (!sized_) {
    providerOf(*this).initialize(*this);
    sized_ = true;
  }
  return partitioned_ ? partitionSize_ : capacity_;
}

const uint8_t* LocalDevice::getTOC(int32_t& length) {
  switch (type_) {
    case TYPE_CD_DVD:
      length = tocLength_;
      return toc_.data();
    case TYPE_ISO_IMAGE: {
      // One data track from block 0; the lead-out sits at the image's end.
      static constexpr uint8_t kHead[] = {0x00, 0x12, 0x01, 0x01, 0x00, 0x14, 0x01, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0xAA, 0x00};
      static_assert(sizeof(kHead) == kIsoTocLength - 4);
      std::copy(std::begin(kHead), std::end(kHead), toc_.begin());
      // The lead-out address has only 32 bits, so larger capacities are clipped. An image of 1000
      // blocks ends the table with 00 00 03 E8.
      qel::PutBe32(toc_.data() + 16, uint32_t(std::min<int64_t>(capacity_, UINT32_MAX)));
      tocLength_ = kIsoTocLength;
      length = kIsoTocLength;
      return toc_.data();
    }
    default:
      length = 0;
      return nullptr;
  }
}

void LocalDevice::setTOC(const uint8_t* bytes, int32_t length) {
  // A negative length counts as 0 and a longer table is cut to the array. With nothing to copy,
  // bytes is not touched and may be null.
  const size_t n = std::min<size_t>(length > 0 ? size_t(length) : 0, TOC_SIZE);
  if (n > 0) std::memcpy(toc_.data(), bytes, n);
  tocLength_ = int32_t(n);
}

void LocalDevice::openDevice() {
  VMProvider& provider = providerOf(*this);
  provider.setDeviceType(type_);
  // Initialising a CD/DVD drive leaves a handle in the device, and so does an earlier open; it is
  // closed here so that it does not leak.
  if (handle_ > 0) {
    provider.closeDrive(handle_);
    handle_ = 0;
  }
  int handle = 0;
  switch (type_) {
    case TYPE_CD_DVD:
      // The result is ignored: a drive whose door cannot be locked is still opened.
      provider.lockDoor(path_);
      handle = provider.openDrive(path_, writable_, writable_);
      break;
    case TYPE_BLOCK:
    case TYPE_FLOPPY:
    case TYPE_FLOPPY_IMAGE:
    case TYPE_BLOCK_IMAGE:
      // A medium found read-only (busy, mounted, write-protected) stays so.
      handle = writable_ ? provider.openDrive(path_, true, true) : -1;
      // A medium already read-only arrives here with -1 and shares the fallback, which opens
      // without a lock.
      if (handle < 0) {
        writable_ = false;
        handle = provider.openDrive(path_, false, false);
      }
      break;
    case TYPE_ISO_IMAGE:
      writable_ = false;
      handle = provider.openDrive(path_, false, false);
      break;
    default:
      break;
  }
  // Descriptor 0 is treated as a failure too, because 0 means closed throughout the class.
  handle_ = handle > 0 ? handle : 0;
  if (handle <= 0) {
    printf("Error: Drive can not be accessed.\n");
    raiseError("Drive can not be accessed");
  }
}

void LocalDevice::closeDevice() {
  VMProvider& provider = providerOf(*this);
  if (handle_ > 0) provider.closeDrive(handle_);
  handle_ = 0;
  if (type_ == TYPE_CD_DVD) {
    provider.unlockDoor(path_);
    if (!keepMedium_) provider.eject(path_);
  }
}

}  // namespace sorpen
