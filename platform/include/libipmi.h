/* Exported C interface of the firmware vendor's IPMI library libipmi.so.1,
 * as the flasher calls it. Records travel as byte arrays of the sizes below;
 * each side reads and writes their fields itself, little-endian. Every call
 * returns 0 on success. */
#ifndef QEL_PLATFORM_LIBIPMI_H
#define QEL_PLATFORM_LIBIPMI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The session record; its contents belong to the library. */
#define LIBIPMI_SESSION_SIZE 512
typedef struct IPMI20_SESSION_T {
  uint8_t opaque[LIBIPMI_SESSION_SIZE];
} IPMI20_SESSION_T;

#define LIBIPMI_FLASH_PARAMS_SIZE 48     /* flash parameter record */
#define LIBIPMI_INIT_FLASH_ANSWER_SIZE 49 /* completion code, then the 48-byte record */
#define LIBIPMI_UPGRADE_BLOCK_SIZE 32777 /* offset, 32768 data bytes, CRC-32, last-of-erase-block flag */
#define LIBIPMI_FW_STATUS_SIZE 95        /* completion code, 60-byte text, 30-byte progress, 32-bit state */

#define LIBIPMI_MEDIUM_USB 6

uint16_t LIBIPMI_Create_IPMI20_Session(IPMI20_SESSION_T* session, const char* address, uint16_t port,
                                       const char* user, const char* password, uint8_t auth_type,
                                       uint8_t integrity, uint8_t confidentiality, uint8_t* privilege,
                                       uint8_t medium, uint8_t req_addr, uint8_t res_addr, uint8_t bridge_a,
                                       uint8_t bridge_b, int timeout);
uint16_t LIBIPMI_CloseSession(IPMI20_SESSION_T* session);

uint16_t IPMICMD_AMIInitFlash(IPMI20_SESSION_T* session, const uint8_t* flash_params, uint8_t* answer,
                              int timeout);
uint16_t LIBIPMI_HL_AMIUpgradeBlock(IPMI20_SESSION_T* session, const uint8_t* block_record, int timeout);
uint16_t IPMICMD_AMIExitFlash(IPMI20_SESSION_T* session, const uint8_t* flash_params, uint8_t* completion_code,
                              int timeout);
uint16_t IPMICMD_AMIStartFirmwareUpdate(IPMI20_SESSION_T* session, const uint8_t* flash_params,
                                        uint8_t* completion_code, int timeout);
uint16_t IPMICMD_AMIGetFirmwareUpdateStatus(IPMI20_SESSION_T* session, const uint8_t* flash_params,
                                            uint8_t* status_answer, int timeout);
uint16_t IPMICMD_AMIResetCard(IPMI20_SESSION_T* session, const uint8_t* flash_params, uint8_t* completion_code,
                              int timeout);

#ifdef __cplusplus
}
#endif

#endif
