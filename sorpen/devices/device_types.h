// Device type codes of the virtual-media client: local media and the
// controller's virtual disks.
#pragma once

#include <cstdint>

namespace sorpen {

// Local media (LocalDevice).
constexpr int32_t TYPE_CD_DVD = 101;        // CD/DVD drive
constexpr int32_t TYPE_BLOCK = 102;         // disk
constexpr int32_t TYPE_FLOPPY = 103;        // floppy or USB-key drive
constexpr int32_t TYPE_FLOPPY_IMAGE = 104;  // floppy or disk image file
constexpr int32_t TYPE_ISO_IMAGE = 105;     // ISO-9660 image file
constexpr int32_t TYPE_BLOCK_IMAGE = 106;   // disk image file

// The controller's virtual disks (RemoteDevice).
constexpr int32_t REMOTE_CD_DVD = 201;
constexpr int32_t REMOTE_BLOCK = 202;  // generic block device
constexpr int32_t REMOTE_FLOPPY = 203;

// Block sizes of the media.
constexpr int32_t CD_BLOCK_SIZE = 2048;
constexpr int32_t DISK_BLOCK_SIZE = 512;

}  // namespace sorpen
