// Register and unregister functions of the log class files and providers.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_LOG_CLASS_FILE(Name)         \
  ObjMgrStatus Name##ClassRegister();    \
  ObjMgrStatus Name##ClassUnregister();  \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_LOG_CLASS_FILE(OemMessageLog)
QEL_LOG_CLASS_FILE(OemLogRecord)
QEL_LOG_CLASS_FILE(OemSelLogging)
#undef QEL_LOG_CLASS_FILE
