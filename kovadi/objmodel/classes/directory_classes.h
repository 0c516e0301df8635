// Register and unregister functions of the directory-service class files and
// providers: Active Directory, its standard-schema role groups, LDAP and the
// LDAP role groups.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_DIRECTORY_CLASS_FILE(Name)   \
  ObjMgrStatus Name##ClassRegister();    \
  ObjMgrStatus Name##ClassUnregister();  \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_DIRECTORY_CLASS_FILE(OemActiveDirectory)
QEL_DIRECTORY_CLASS_FILE(OemSsad)
QEL_DIRECTORY_CLASS_FILE(OemLdap)
QEL_DIRECTORY_CLASS_FILE(OemLdapRole)
#undef QEL_DIRECTORY_CLASS_FILE
