// Register and unregister functions of the user class files and providers.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_USER_CLASS_FILE(Name)        \
  ObjMgrStatus Name##ClassRegister();    \
  ObjMgrStatus Name##ClassUnregister();  \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_USER_CLASS_FILE(OemUser)
QEL_USER_CLASS_FILE(OemUserDomain)
QEL_USER_CLASS_FILE(OemSmartCard)
#undef QEL_USER_CLASS_FILE
