// Status codes of the object model (ObjMgrStatus); 0 is success.
#pragma once

#include <cstdint>

using ObjMgrStatus = uint32_t;

constexpr ObjMgrStatus OBJMGR_OK = 0;
constexpr ObjMgrStatus OBJMGR_FAILED = 1;
constexpr ObjMgrStatus OBJMGR_ACCESS_DENIED = 2;
constexpr ObjMgrStatus OBJMGR_BAD_PARAMETER = 4;      // bad handle or value
constexpr ObjMgrStatus OBJMGR_NO_SUCH_CLASS = 5;      // no such class or provider
constexpr ObjMgrStatus OBJMGR_NO_SUCH_PROPERTY = 6;
constexpr ObjMgrStatus OBJMGR_NOT_SUPPORTED = 7;
constexpr ObjMgrStatus OBJMGR_EXISTS = 11;            // exists or duplicate
constexpr ObjMgrStatus OBJMGR_NO_STORAGE_CARD = 26;
constexpr ObjMgrStatus OBJMGR_BAD_RECORD = 502;
constexpr ObjMgrStatus OBJMGR_NO_MEMORY = 503;
constexpr ObjMgrStatus OBJMGR_BUFFER_TOO_SMALL = 504;
constexpr ObjMgrStatus OBJMGR_PROVIDER_REGISTERED = 505;
constexpr ObjMgrStatus OBJMGR_PROVIDER_NOT_REGISTERED = 506;
constexpr ObjMgrStatus OBJMGR_VMEDIA_LOCK_FAILED = 507;
constexpr ObjMgrStatus OBJMGR_MEMMGR_CREATE_FAILED = 12300;
// Outside the family: an SD-card provider has already printed its message.
constexpr ObjMgrStatus OBJMGR_SD_MESSAGE_PRINTED = 1000;
