// The shapes of a class file and a provider file: each class file registers
// its class from two static tables, each provider file one ProviderObject.
//
//   ObjMgrStatus OemSystemClassRegister() {
//     return ClassFileRegister("OEM_VORN_System", oemSystemClassPropQualifierTable, oemSystemClassPropertyTable);
//   }
//   ObjMgrStatus OemSystemClassUnregister() { return ClassFileUnregister("OEM_VORN_System"); }
#pragma once

#include "objmodel/objmgr_types.h"

// ClassCreate, then ClassLoadTables; a class without tables (both NULL) is
// only created.
ObjMgrStatus ClassFileRegister(const char* className, const QualifierEntry* qualifiers,
                               const ClassPropertyEntry* properties);
ObjMgrStatus ClassFileUnregister(const char* className);
// Fills a zeroed ProviderObject (flags 0x0e) and registers it.
ObjMgrStatus ProviderFileRegister(const char* className, const void* propertyTable, const ProviderOps& ops);
ObjMgrStatus ProviderFileUnregister(const char* className);

// The register and unregister functions of one class file.
#define QEL_CLASS_FILE_DEF(Name, className, qualifiers, properties)                                    \
  ObjMgrStatus Name##ClassRegister() { return ClassFileRegister(className, qualifiers, properties); } \
  ObjMgrStatus Name##ClassUnregister() { return ClassFileUnregister(className); }
