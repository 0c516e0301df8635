// One local medium: a drive or an image file, with its size, geometry,
// partition, table of contents and open handle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/io_device.h"

namespace sorpen {

class RemoteDevice;

// 4-byte head and 100 descriptors of an MMC READ TOC format-0 table.
constexpr size_t TOC_SIZE = 804;

class LocalDevice : public AbstractIODevice {
 public:
  LocalDevice(DeviceManager* owner, int32_t id, int32_t type, std::string path);

  virtual void setDisplayName(const std::string& name) { displayName_ = name; }
  virtual std::string getDisplayName() const { return displayName_; }

  // Block size in bytes; asking for it marks the device sized.
  int32_t getBlockSize();
  void setBlockSize(int32_t size) { blockSize_ = size; }
  // The exposed size in blocks: the partition when the partition flag is set,
  // else the whole medium. Initialises the device first when it is not sized.
  int64_t getCapacity();
  // The whole medium in blocks, whatever is exposed.
  int64_t getMediumCapacity() const { return capacity_; }
  void setCapacity(int64_t blocks) { capacity_ = blocks; }
  // First exposed block: the partition's start when the flag is set, else 0.
  int64_t getStartOffset() const { return partitioned_ ? startOffset_ : 0; }
  void setStartOffset(int64_t block) { startOffset_ = block; }
  int64_t getPartitionSize() const { return partitionSize_; }
  void setPartitionSize(int64_t blocks) { partitionSize_ = blocks; }
  bool getPartitionFlag() const { return partitioned_; }
  void setPartitionFlag(bool on) { partitioned_ = on; }

  RemoteDevice* getPeer() const { return peer_; }
  void setPeer(RemoteDevice* peer) { peer_ = peer; }
  bool isMapped() const { return peer_ != nullptr; }

  void setSized(bool on) { sized_ = on; }

  // The table of contents to send with a map request: the drive's for a
  // CD/DVD drive, one data track spanning the image for an ISO image, none
  // for other media.
  const uint8_t* getTOC(int32_t& length);
  void setTOC(const uint8_t* bytes, int32_t length);

  int32_t getCylinders() const { return cylinders_; }
  int32_t getHeads() const { return heads_; }
  int32_t getSectors() const { return sectors_; }
  void setGeometry(int32_t cylinders, int32_t heads, int32_t sectors) {
    cylinders_ = cylinders;
    heads_ = heads;
    sectors_ = sectors;
  }

  int getHandle() const { return handle_; }
  void setHandle(int handle) { handle_ = handle; }
  bool isWritable() const { return writable_; }
  void setWritable(bool on) { writable_ = on; }
  bool getKeepMedium() const { return keepMedium_; }
  void setKeepMedium(bool on) { keepMedium_ = on; }

  // Opens the medium by its type through the manager's provider; raises
  // "Drive can not be accessed" when no handle results.
  void openDevice();
  // Closes the handle; a CD/DVD drive's door is unlocked and, unless the
  // medium is to be kept, the medium ejected.
  void closeDevice();

 private:
  int32_t blockSize_ = 0;
  int64_t capacity_ = 0;
  int64_t startOffset_ = 0;
  int64_t partitionSize_ = 0;
  bool partitioned_ = false;
  RemoteDevice* peer_ = nullptr;
  std::string displayName_;
  bool sized_ = false;
  std::array<uint8_t, TOC_SIZE> toc_{};
  int32_t tocLength_ = 0;
  int32_t cylinders_ = 0;
  int32_t heads_ = 0;
  int32_t sectors_ = 0;
  int handle_ = 0;
  bool writable_;
  bool keepMedium_ = true;
};

}  // namespace sorpen
