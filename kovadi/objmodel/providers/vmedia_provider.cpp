// Providers of OEM_VORN_VirtualMedia and OEM_VORN_RemoteImage: the virtual
// media bracket (acquire, change, release) and its four methods.
#include <cstring>

#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/providers/provider_base.h"
#include "property/vmedia.h"

namespace {

// Brackets the property writes and methods of the virtual media class with VirtMedAcquire and
// VirtMedRelease, and registers that class and the remote image class. A write or method that
// cannot acquire returns OBJMGR_VMEDIA_LOCK_FAILED and does nothing; one that can releases on its
// way out, whatever the result. The remote image class uses the shared operations with no bracket
// added here.
constexpr uint32_t kPrivVirtualMedia = 0x40;

ObjMgrStatus MeVirtMedSetProperty(ProviderObject* provider, const char* path, const char* property,
                                  const char* value) {
  if (VirtMedAcquire() != 0) return OBJMGR_VMEDIA_LOCK_FAILED;
  const ObjMgrStatus status = MeSetProperty(provider, path, property, value);
  VirtMedRelease();
  return status;
}

ObjMgrStatus MeVirtMedInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                   uint32_t outLength, char* output, uint32_t* methodStatus) {
  // The methods take no arguments and return no text: a null or empty input is accepted, but an
  // output buffer or a non-zero length is refused.
  if (!provider || !path || !method || !methodStatus || (input && input[0] != '\0') || output || outLength != 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (provider->authContext && (provider->authContext->privileges & kPrivVirtualMedia) == 0)
    return OBJMGR_ACCESS_DENIED;
  if (VirtMedAcquire() != 0) return OBJMGR_VMEDIA_LOCK_FAILED;
  *methodStatus = 0;
  // Two results are kept apart: status tells whether the method could be called, *methodStatus
  // what the media function returned. A failed connect therefore still returns OBJMGR_OK.
  ObjMgrStatus status = OBJMGR_OK;
  if (std::strcmp(method, "ConnectImageServer") == 0) {
    *methodStatus = uint32_t(VirtMedConnectImageServer());
  } else if (std::strcmp(method, "DisconnectImageServer") == 0) {
    *methodStatus = uint32_t(VirtMedDisconnectImageServer());
  } else if (std::strcmp(method, "DisconnectDevices") == 0) {
    *methodStatus = uint32_t(VirtMedDisconnectDevices());
  } else if (std::strcmp(method, "ResetKey") == 0) {
    // Here the function fills *methodStatus itself, and its return value becomes the status.
    status = ObjMgrStatus(VirtMedResetKey(methodStatus));
  } else {
    // No early return: the media is already acquired and must be released below.
    status = OBJMGR_NOT_SUPPORTED;
  }
  VirtMedRelease();
  return status;
}

// Operations not assigned here stay null through the value initialisation.
constexpr ProviderOps kVirtualMediaOps = [] {
  ProviderOps ops{};
  ops.PropertyValidate = MeCommonPropertyValidate;
  ops.GetInstance = MeGetInstance;
  ops.ModifyInstance = MeModifyInstance;
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeVirtMedSetProperty;
  ops.InvokeMethod = MeVirtMedInvokeMethod;
  return ops;
}();

constexpr ProviderOps kRemoteImageOps = [] {
  ProviderOps ops{};
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeSetProperty;
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}();

}  // namespace

ObjMgrStatus OemVirtualMediaProviderRegister() {
  return ProviderFileRegister("OEM_VORN_VirtualMedia", oemVirtMedPropertyTable, kVirtualMediaOps);
}
ObjMgrStatus OemVirtualMediaProviderUnregister() { return ProviderFileUnregister("OEM_VORN_VirtualMedia"); }
ObjMgrStatus OemRemoteImageProviderRegister() {
  return ProviderFileRegister("OEM_VORN_RemoteImage", oemVMediaSharingPropertyTable, kRemoteImageOps);
}
ObjMgrStatus OemRemoteImageProviderUnregister() { return ProviderFileUnregister("OEM_VORN_RemoteImage"); }
