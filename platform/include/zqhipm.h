/*
 * Host IPMI library libzqhipm.so.8: the exported C interface.
 *
 * This header is the only one that clients and the library share. It names
 * the 54 functions and the byte layout of the raw request record.
 *
 * Conventions of the typed functions:
 *  - getters take their request fields, a pointer to a 32-bit status and the
 *    time-out last; they return the answer data (without the completion
 *    code) in a buffer of the length given below, or NULL, and the buffer is
 *    released with ZQHIPMIFreeGeneric;
 *  - setters and ZQHIPMChassisControl return the status directly;
 *  - status 0 is success, 3 and 0x10C3 are time-outs, any other value is
 *    0x1000 plus the IPMI completion code;
 *  - multi-byte values inside answers are little-endian unless the IPMI
 *    command itself says otherwise.
 */
#ifndef ZQHIPM_H
#define ZQHIPM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZQHIPM_BUILDING_LIBRARY)
#define ZQHIPM_API __attribute__((visibility("default")))
#else
#define ZQHIPM_API
#endif

/* RawIpmiRequest: the record given to ZQHIPMCommand, little-endian words.
 * Request type 11 (the usual form):                                        */
#define ZQHIPM_RAW_IOCTL_STATUS 8u     /* u32, written by the library; 0 ok */
#define ZQHIPM_RAW_BQV_STATUS 12u      /* u32, written by the library; 0 ok */
#define ZQHIPM_RAW_REQUEST_TYPE 16u    /* u32, 11 or 10                      */
#define ZQHIPM_RAW_RESPONDER 20u       /* u8 responder slave address, then 3 zero bytes */
#define ZQHIPM_RAW_REQUEST_LENGTH 24u  /* u32: 2 + data bytes               */
#define ZQHIPM_RAW_RESPONSE_LENGTH 28u /* u32: room from offset 32 in; bytes written out */
#define ZQHIPM_RAW_NETFN_LUN 32u       /* u8 netFn << 2 | LUN               */
#define ZQHIPM_RAW_COMMAND 33u         /* u8                                */
#define ZQHIPM_RAW_DATA 34u            /* request data; in the answer the completion
                                          code, then the answer data from 35 */
#define ZQHIPM_RAW_TYPE_STANDARD 11u
/* Request type 10 (addressed to any controller on the IPMB):
 * u32 request length at 20, u32 response length at 24 (room in, received
 * out), netFn/LUN at 28, command at 29, request data from 30 (answer: the
 * completion code at 30, data from 31), responder slave address at 63.    */
#define ZQHIPM_RAW_TYPE_ADDRESSED 10u
#define ZQHIPM_RAW10_REQUEST_LENGTH 20u
#define ZQHIPM_RAW10_RESPONSE_LENGTH 24u
#define ZQHIPM_RAW10_NETFN_LUN 28u
#define ZQHIPM_RAW10_COMMAND 29u
#define ZQHIPM_RAW10_DATA 30u
#define ZQHIPM_RAW10_RESPONDER 63u
#define ZQHIPM_RAW10_RECORD_SIZE 68u

/* Time-out statuses of the typed functions. */
#define ZQHIPM_STATUS_TIMEOUT 3u
#define ZQHIPM_STATUS_TIMEOUT_CC 0x10C3u

/* Frees one answer returned by a typed getter. */
ZQHIPM_API void ZQHIPMIFreeGeneric(void* answer);
/* Raw request with retries; same records as ZQHIPMCommand. */
ZQHIPM_API uint16_t ZQHIPMCommandRetry(void* request, void* answer, uint32_t retries, uint32_t timeout);
/* Raw request: 1 when carried out (statuses and answer then filled). */
ZQHIPM_API uint16_t ZQHIPMCommand(void* request, void* answer);

/* 06/25 Get Watchdog Timer: 8 bytes. */
ZQHIPM_API uint8_t* ZQHIPMGetWatchdogTimer(uint8_t lun, uint32_t* status, uint32_t timeout);
/* The BMC's slave address (0x20). */
ZQHIPM_API uint8_t ZQHIPMGetBMCSlaveAddress(void);
/* IPMI version from Get Device ID: 0 on success. */
ZQHIPM_API uint32_t ZQHIPMGetIPMIVersion(uint8_t* major, uint8_t* minor);
/* 06/01 Get Device ID: 15 bytes. */
ZQHIPM_API uint8_t* ZQHIPMGetDeviceID(uint8_t slaveAddress, uint8_t channel, uint32_t* status, uint32_t timeout);

/* SDR repository and SEL caches. Attach copies the repository (or the log)
 * from the controller and returns 0, or the status of the request that
 * failed (as a typed call's: a time-out 3 or 0x10C3, 0x10FF when the
 * request could not be carried out, else 0x1000 plus the completion code);
 * a cache that could not be copied stays detached. The record functions
 * answer from an attached cache; without one they read the controller.
 * The entry counts write such a status through `status` (when not NULL)
 * and return 0 on failure. Records are released with ZQHIPMIFreeGeneric. */
ZQHIPM_API uint32_t ZQHIPMSDRCacheAttach(void);
ZQHIPM_API uint32_t ZQHIPMSDRCacheDetach(void);
/* Handle list: 16-bit words, word 0 the number of handles, word 1 zero,
 * the record handles from word 2; NULL on failure. */
ZQHIPM_API uint16_t* ZQHIPMGetSDRHandleList(void);
/* One SDR by record handle, 64 bytes (zero-padded), or NULL. */
ZQHIPM_API uint8_t* ZQHIPMGetSDR(uint16_t handle);
ZQHIPM_API uint32_t ZQHIPMGetNumSDREntries(uint32_t* status);
/* One SDR by index 0..n-1, 64 bytes (zero-padded), or NULL. */
ZQHIPM_API uint8_t* ZQHIPMGetSDRByIndex(uint32_t index);

ZQHIPM_API uint32_t ZQHIPMSELCacheAttach(void);
ZQHIPM_API uint32_t ZQHIPMSELCacheDetach(void);
ZQHIPM_API uint32_t ZQHIPMGetNumSELEntries(uint32_t* status);
/* One SEL entry by index 0..n-1, 16 bytes, or NULL. */
ZQHIPM_API uint8_t* ZQHIPMGetSELEntryByIndex(uint32_t index);
/* 0A/49 Set SEL Time: status. */
ZQHIPM_API uint32_t ZQHIPMSetSELTime(uint32_t seconds, uint32_t timeout);
/* 0A/48 Get SEL Time: 4 bytes, the time as a little-endian word. */
ZQHIPM_API uint8_t* ZQHIPMGetSELTime(uint32_t* status, uint32_t timeout);
/* 0A/42 + 0A/47 Clear SEL with the erase code (0xAA): 0 when done; the
 * out byte is 0 when the erasure was accepted. */
ZQHIPM_API uint32_t ZQHIPMClearSEL(uint8_t eraseCode, uint8_t* eraseStatus);

/* 04/2D Get Sensor Reading: 4 bytes (reading, flags, state 1, state 2). */
ZQHIPM_API uint8_t* ZQHIPMGetSensorReading(uint8_t slaveAddress, uint8_t channel, uint8_t sensor,
                                           uint32_t* status, uint32_t timeout);
/* 00/02 Chassis Control: status. */
ZQHIPM_API uint32_t ZQHIPMChassisControl(uint8_t lun, uint8_t control, uint32_t timeout);
/* 00/01 Get Chassis Status: 4 bytes. */
ZQHIPM_API uint8_t* ZQHIPMGetChassisStatus(uint8_t lun, uint32_t* status, uint32_t timeout);
/* 0A/10, 0A/11 FRU area of the given type (1 internal, 2 chassis, 3 board,
 * 4 product, 5 multi-record): the area's bytes (area byte 1 times 8). */
ZQHIPM_API uint8_t* ZQHIPMReadFRUData(uint8_t slaveAddress, uint8_t channel, uint8_t device, uint8_t areaType,
                                      uint8_t record, uint32_t* status, uint32_t timeout);

/* Configuration parameters: the getters answer `length` bytes (parameter
 * revision, then the data); the setters send `length` data bytes. */
ZQHIPM_API uint8_t* ZQHIPMGetSerialConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          uint8_t set, uint8_t block, uint32_t* status,
                                                          uint8_t length, uint32_t timeout); /* 0C/11 */
ZQHIPM_API uint32_t ZQHIPMSetSerialConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          const uint8_t* data, uint8_t length,
                                                          uint32_t timeout); /* 0C/10 */
ZQHIPM_API uint8_t* ZQHIPMGetLANConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       uint8_t set, uint8_t block, uint32_t* status,
                                                       uint8_t length, uint32_t timeout); /* 0C/02 */
ZQHIPM_API uint32_t ZQHIPMSetLANConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       const uint8_t* data, uint8_t length,
                                                       uint32_t timeout); /* 0C/01 */

/* Users. */
ZQHIPM_API uint8_t* ZQHIPMGetUserName(uint8_t lun, uint8_t userId, uint32_t* status, uint32_t timeout); /* 06/46, 16 */
ZQHIPM_API uint32_t ZQHIPMSetUserName(uint8_t lun, uint8_t userId, const uint8_t* name16,
                                      uint32_t timeout); /* 06/45 */
/* 06/47: operation 0 disable, 1 enable, 2 set, 3 test; length 0, 16 or 20. */
ZQHIPM_API uint32_t ZQHIPMSetUserPassword(uint8_t lun, uint8_t userId, uint8_t operation, uint8_t length,
                                          const uint8_t* password, uint32_t timeout);
ZQHIPM_API uint8_t* ZQHIPMGetUserAccessInfo(uint8_t lun, uint8_t channel, uint8_t userId, uint32_t* status,
                                            uint32_t timeout); /* 06/44, 4 */
ZQHIPM_API uint32_t ZQHIPMSetUserAccessInfo(uint8_t lun, uint8_t flagsAndChannel, uint8_t userId,
                                            uint8_t limits, uint32_t timeout); /* 06/43 */

/* Channels. */
ZQHIPM_API uint8_t* ZQHIPMGetChannelAccessInfo(uint8_t lun, uint8_t channel, uint8_t accessType,
                                               uint32_t* status, uint32_t timeout); /* 06/41, 2 */
ZQHIPM_API uint8_t* ZQHIPMGetChannelInfo(uint8_t lun, uint8_t channel, uint32_t* status,
                                         uint32_t timeout); /* 06/42, 9 */
ZQHIPM_API uint8_t* ZQHIPMGetSystemGUID(uint8_t lun, uint32_t* status, uint32_t timeout); /* 06/37, 16 */
ZQHIPM_API uint32_t ZQHIPMSetChannelAccessInfo(uint8_t lun, uint8_t channel, uint8_t access, uint8_t privilege,
                                               uint32_t timeout); /* 06/40 */
/* 06/3D Get Session Info: `length` bytes. */
ZQHIPM_API uint8_t* ZQHIPMGetSessionInfo(uint8_t lun, uint8_t sessionIndex, const uint8_t* extra,
                                         uint8_t extraLength, uint32_t* status, uint8_t length, uint32_t timeout);

/* Platform event filtering. */
ZQHIPM_API uint8_t* ZQHIPMGetPEFCapabilities(uint32_t* status, uint32_t timeout); /* 04/10, 3 */
ZQHIPM_API uint8_t* ZQHIPMGetPEFConfiguration(uint8_t parameter, uint8_t set, uint8_t block, uint32_t* status,
                                              uint8_t length, uint32_t timeout); /* 04/13 */
ZQHIPM_API uint32_t ZQHIPMSetPEFConfiguration(uint8_t parameter, const uint8_t* data, uint8_t length,
                                              uint32_t timeout); /* 04/12 */

/* Serial over LAN. */
ZQHIPM_API uint8_t* ZQHIPMGetSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       uint8_t set, uint8_t block, uint32_t* status,
                                                       uint8_t length, uint32_t timeout); /* 0C/22 */
ZQHIPM_API uint32_t ZQHIPMSetSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       const uint8_t* data, uint8_t length,
                                                       uint32_t timeout); /* 0C/21 */
ZQHIPM_API uint8_t* ZQHIPMGetOEMSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          uint8_t set, uint8_t block, uint32_t* status,
                                                          uint8_t length, uint32_t timeout); /* 30/22 */
ZQHIPM_API uint32_t ZQHIPMSetOEMSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          const uint8_t* data, uint8_t length,
                                                          uint32_t timeout); /* 30/21 */
ZQHIPM_API uint32_t ZQHIPMResetToDefaultConfig(uint32_t timeout);

/* Extended configuration by token, network function 0x2E.
 * Read (command 0x02): request data IANA (3 bytes), reservation id (2),
 * token, index, offset (2), count; answer: the number n of bytes read,
 * then n bytes. The getter returns that answer (1 + n bytes).
 * Write (command 0x03): IANA (3), reservation id (2), token, index,
 * offset (2), count (2), then the count bytes of the object.            */
ZQHIPM_API uint8_t* ZQHIPMGetQELExtendedConfigParameter(uint8_t lun, uint8_t responder, uint8_t channel,
                                                        uint8_t netFnLun, const uint8_t* iana,
                                                        uint16_t reservation, uint8_t token, uint8_t index,
                                                        uint16_t offset, uint8_t count, uint32_t* status,
                                                        uint32_t timeout);
ZQHIPM_API uint32_t ZQHIPMSetQELExtendedConfigParameter(uint8_t lun, uint8_t channel, uint8_t netFnLun,
                                                        uint8_t responder, const uint8_t* iana,
                                                        uint16_t reservation, uint8_t token, uint8_t index,
                                                        uint16_t offset, uint16_t count, uint16_t* written,
                                                        uint8_t flags, const uint8_t* object, uint32_t timeout);

/* System information parameters: the getter answers `length` bytes
 * (parameter revision, then the data). */
ZQHIPM_API uint8_t* ZQHIPMGetSystemInfoParameter(uint8_t lun, uint8_t revisionOnly, uint8_t parameter,
                                                 uint8_t set, uint8_t block, uint8_t length, uint32_t* status,
                                                 uint32_t timeout); /* 06/59 */
ZQHIPM_API uint32_t ZQHIPMSetSystemInfoParameter(uint8_t lun, uint8_t parameter, uint8_t length,
                                                 const uint8_t* data, uint32_t timeout); /* 06/58 */

/* 06/56 Set Channel Security Keys: operation 0 read (key NULL, answer of
 * `length` = 21 bytes: lock status, 20 key bytes), 1 set (`length` key
 * bytes sent; answer of 1 byte, the lock status). */
ZQHIPM_API uint8_t* ZQHIPMSetChannelSecurityKeys(uint8_t channel, uint8_t operation, uint8_t keyId,
                                                 const uint8_t* key, uint8_t length, uint32_t* status,
                                                 uint32_t timeout);
ZQHIPM_API uint8_t* ZQHIPMGetUserPayloadAccessData(uint8_t channel, uint8_t userId, uint32_t* status,
                                                   uint32_t timeout); /* 06/4D, 4 */
ZQHIPM_API uint32_t ZQHIPMSetUserPayloadAccessData(uint8_t channel, uint8_t operationAndUser,
                                                   const uint8_t* payload4, uint32_t timeout); /* 06/4C */
/* 04/16 Alert Immediate: status. */
ZQHIPM_API uint32_t ZQHIPMAlertImmediate(uint8_t channel, uint8_t destination, uint8_t stringSelector,
                                         uint32_t timeout);

#ifdef __cplusplus
}
#endif

#endif /* ZQHIPM_H */
