// Register and unregister functions of the alert class files and providers:
// e-mail alerts, event filters, IPv4 and IPv6 trap destinations, SMTP, SNMP
// and remote syslog.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_ALERT_CLASS_FILE(Name)       \
  ObjMgrStatus Name##ClassRegister();    \
  ObjMgrStatus Name##ClassUnregister();  \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_ALERT_CLASS_FILE(OemAlert)
QEL_ALERT_CLASS_FILE(OemPef)
QEL_ALERT_CLASS_FILE(OemPet)
QEL_ALERT_CLASS_FILE(OemPetIpv6)
QEL_ALERT_CLASS_FILE(OemSmtp)
QEL_ALERT_CLASS_FILE(OemSnmp)
QEL_ALERT_CLASS_FILE(OemRemoteSyslog)
#undef QEL_ALERT_CLASS_FILE
