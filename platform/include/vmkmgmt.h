/* User-world management calls of the hypervisor's kernel-management
 * interface, as this stand-in offers them. */
#ifndef VMKMGMT_H
#define VMKMGMT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t vmk_MgmtUserHandle;

/* Attaches to the management interface that the signature names. */
int vmk_MgmtUserInit(void* signature, uint64_t cookie, vmk_MgmtUserHandle* handle);

/* Runs one callback of the interface with two parameters. 0 means that the
 * callback ran; its outcome travels in the parameters. */
int vmk_MgmtUserCallbackInvokeInt(vmk_MgmtUserHandle handle, uint64_t instanceId,
                                  uint64_t callbackId, uint32_t argCount,
                                  void* param1, void* param2);

/* Releases a handle. */
int vmk_MgmtUserDestroy(vmk_MgmtUserHandle handle);

/* Simulator only: the number of handles that are open in this process. */
int vmksim_OpenHandleCount(void);

#ifdef __cplusplus
}
#endif

#endif
