/* nevrim: discovery and management of NVMe drives on a hypervisor host.
 *
 * Every function returns an unsigned 32-bit status (NEVRIM_STATUS_*, or the
 * NVMe completion status of a failed drive command: status code type << 8 |
 * status code). Drives are named by PCI bus/device/function as discovery
 * reports them. Calls must not overlap. Memory the library returns is
 * released only through NVMEDeleteDrives and NVMEDeleteLogPage. */
#ifndef NEVRIM_H
#define NEVRIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NEVRIM_STATUS_SUCCESS 0x00000000u
#define NEVRIM_STATUS_GENERAL_FAILURE 0x0FFFFFFFu
#define NEVRIM_STATUS_NOT_SUPPORTED 0x20000000u
/* The value is NEVRIM_STATUS_NOT_SUPPORTED with detail 1 joined to it, 0x20000000 | 1, as
   GetVornErrorCode joins a class and a detail. */
#define NEVRIM_STATUS_INVALID_ARGUMENT 0x20000001u
#define NEVRIM_STATUS_NO_SUCH_ADAPTER 0x2FFFFFFFu
/* Two failures share this value: memory running out in discovery, and an erase refused because its
   type is unknown or its drive could not be opened. The call that returned it tells which one is
   meant. */
#define NEVRIM_STATUS_ERASE_OR_ALLOC_FAILED 0x00000001u

/* A 64-bit field aligned as on the 32-bit ABI, so records keep their size. */
typedef uint64_t nevrim_u64_a4 __attribute__((aligned(4)));

typedef struct _NVME_VORN_BDF {
  uint8_t bus;
  uint8_t device;
  uint8_t function;
} _NVME_VORN_BDF;

/* The layout is fixed at 84 bytes and pinned by the assertions below, so adding, moving or
   widening a field changes the binary interface. The two text fields are copied at full width and
   need not end in a null: read them by their sizes, 40 and 20. */
typedef struct _NVME_VORN_DEVICE_DISCOVERY_DATA {
  uint16_t subsystemVendorId;
  uint16_t subsystemDeviceId;
  uint16_t vendorId;
  uint16_t deviceId;
  uint8_t bus;
  uint8_t device;
  uint8_t function;
  uint8_t reserved;
  uint32_t alwaysOne;
  uint16_t versionMinorTertiary;
  uint16_t versionMajor;
  uint32_t pcieDeviceCapabilities;
  char modelNumber[40];
  char serialNumber[20];
} _NVME_VORN_DEVICE_DISCOVERY_DATA;

typedef uint32_t _NVME_VORN_DRIVE_FORM_FACTOR;

/* The 4-byte alignment of capacity keeps the record at 36 bytes; natural 8-byte alignment would
   pad it to 40. The link fields are written only when the PCIe capability could be read, and
   formFactor only for a known model, so values set before the call show what was left alone. */
typedef struct _NVME_VORN_DEVICE_INVENTORY_DATA {
  char firmwareRevision[8];
  nevrim_u64_a4 capacity;
  uint32_t supportedLinkSpeed;
  uint32_t maxLinkWidth;
  uint32_t currentLinkSpeed;
  uint32_t negotiatedLinkWidth;
  _NVME_VORN_DRIVE_FORM_FACTOR formFactor;
} _NVME_VORN_DEVICE_INVENTORY_DATA;

typedef struct _NVME_VORN_DRIVERINFO {
  char driverName[256];
  char driverVersion[32];
} _NVME_VORN_DRIVERINFO;

/* After a successful NVMEGetLogPage the data belongs to the caller, until NVMEDeleteLogPage frees
   it and sets the pointer to null. */
typedef struct _NVME_VORN_LOG_PAGE_BUF {
  uint8_t* data;
} _NVME_VORN_LOG_PAGE_BUF;

typedef struct _NVME_VORN_DEVICE_NAME {
  char name[10];
} _NVME_VORN_DEVICE_NAME;

typedef uint32_t _NVME_VORN_ERASE_TYPE;
/* These numbers belong to this interface and are not what the drive is sent: NVMEEraseDrive turns
   0 into secure erase setting 2 and leaves 1 as 1. */
#define NVME_VORN_ERASE_CRYPTOGRAPHIC 0u
#define NVME_VORN_ERASE_USER_DATA 1u

uint32_t NVMEDiscoverDrives(unsigned int* count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives);
/* count must be the one discovery returned, since it tells how many slots of the array hold
   records. */
uint32_t NVMEDeleteDrives(unsigned int count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives);
uint32_t NVMEGetDriverInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DRIVERINFO* info);
uint32_t NVMEGetLogPage(const _NVME_VORN_BDF* bdf, unsigned short logPageId,
                        _NVME_VORN_LOG_PAGE_BUF* page, unsigned int* length);
uint32_t NVMEDeleteLogPage(_NVME_VORN_LOG_PAGE_BUF* page);
uint32_t NVMEGetDriveInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_INVENTORY_DATA* inventory);
uint32_t NVMEGetDriveDeviceName(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_NAME* name);
uint32_t NVMEEraseDrive(const _NVME_VORN_BDF* bdf, _NVME_VORN_ERASE_TYPE eraseType);
uint32_t NVMEShutdownDrive(const _NVME_VORN_BDF* bdf);
uint32_t NVMEUpdateFirmware(const _NVME_VORN_BDF* bdf, char* firmwarePath);

#ifdef __cplusplus
}

#include <cstddef>
static_assert(sizeof(_NVME_VORN_BDF) == 3);
static_assert(sizeof(_NVME_VORN_DEVICE_DISCOVERY_DATA) == 84);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, bus) == 8);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, alwaysOne) == 12);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, versionMinorTertiary) == 16);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, pcieDeviceCapabilities) == 20);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, modelNumber) == 24);
static_assert(offsetof(_NVME_VORN_DEVICE_DISCOVERY_DATA, serialNumber) == 64);
static_assert(sizeof(_NVME_VORN_DEVICE_INVENTORY_DATA) == 36);
static_assert(offsetof(_NVME_VORN_DEVICE_INVENTORY_DATA, capacity) == 8);
static_assert(offsetof(_NVME_VORN_DEVICE_INVENTORY_DATA, supportedLinkSpeed) == 16);
static_assert(offsetof(_NVME_VORN_DEVICE_INVENTORY_DATA, negotiatedLinkWidth) == 28);
static_assert(offsetof(_NVME_VORN_DEVICE_INVENTORY_DATA, formFactor) == 32);
static_assert(sizeof(_NVME_VORN_DRIVERINFO) == 288);
static_assert(offsetof(_NVME_VORN_DRIVERINFO, driverVersion) == 256);
static_assert(sizeof(_NVME_VORN_DEVICE_NAME) == 10);
static_assert(sizeof(_NVME_VORN_LOG_PAGE_BUF) == sizeof(void*));
#endif

#endif
