// Class-file and provider-file registration through the object manager's table.
#include "objmodel/class_pattern.h"

#include "objmodel/objmgr.h"
#include "base/trace.h"

// Class and provider files reach the object manager through these thin wrappers, which look up its
// operations table on each call and pass its status back. Registering a class creates it first and
// then loads its tables by name; the other functions need the operations table to be available
// already.
ObjMgrStatus ClassFileRegister(const char* className, const QualifierEntry* qualifiers,
                               const ClassPropertyEntry* properties) {
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  if (ops == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  const ObjMgrStatus status = ops->ClassCreate(className, nullptr);
  if (status != OBJMGR_OK) {
    QEL_TRACE_ASSERT();
    return status;
  }
  // One table is enough to go on to the load; the other is then passed as null.
  if (qualifiers == nullptr && properties == nullptr) return OBJMGR_OK;
  return ops->ClassLoadTables(className, qualifiers, properties);
}

ObjMgrStatus ClassFileUnregister(const char* className) { return ObjMgrGetOpsTable()->ClassDelete(className); }

ObjMgrStatus ProviderFileRegister(const char* className, const void* propertyTable, const ProviderOps& ops) {
  ProviderObject object{};
  object.propertyTable = propertyTable;
  object.flags = kProviderFlags;
  object.ops = ops;
  const ObjMgrStatus status = ObjMgrGetOpsTable()->ProviderRegister(className, &object);
  if (status != OBJMGR_OK) QEL_TRACE_ASSERT();
  return status;
}

ObjMgrStatus ProviderFileUnregister(const char* className) {
  return ObjMgrGetOpsTable()->ProviderUnregister(className);
}
