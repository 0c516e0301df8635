// Providers of the user classes: the controller's local users
// (OEM_VORN_User, with its account rules), the user domains
// (OEM_VORN_UserDomain, an indexed-table provider) and smart-card logon.
#pragma once

#include "objmodel/objmgr_types.h"

ObjMgrStatus MeUserGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                               char* buffer);
ObjMgrStatus MeUserSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value);
ObjMgrStatus MeUserGetInstance(ProviderObject* provider, const char* path, const char* filter,
                               InstanceBuffer* instance);
ObjMgrStatus MeUserCreateInstance(ProviderObject* provider, const char* path);
ObjMgrStatus MeUserDeleteInstance(ProviderObject* provider, const char* path);
ObjMgrStatus MeUserModifyInstance(ProviderObject* provider, const char* path, const char* list);
ObjMgrStatus MeUserPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                    const char* value, const void* propertyTable);
// The user index of an object path (key UserID, 1 to 16).
ObjMgrStatus MeUserGetId(const char* path, uint8_t* index);
// 11 when a user bears the name, 6 when it is free, 1 when a name cannot be read.
ObjMgrStatus MeUserNameInUse(const char* name);
