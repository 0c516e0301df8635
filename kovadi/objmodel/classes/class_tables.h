// Register and unregister functions of the class files and provider files
// of the controller, host and console/access-service classes.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_CLASS_FILE(Name)          \
  ObjMgrStatus Name##ClassRegister();   \
  ObjMgrStatus Name##ClassUnregister(); \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_CLASS_FILE(OemQel)
QEL_CLASS_FILE(OemSystem)
QEL_CLASS_FILE(OemBmc)
QEL_CLASS_FILE(OemLocalConfig)
QEL_CLASS_FILE(OemServerInfo)
QEL_CLASS_FILE(OemWatchdog)
QEL_CLASS_FILE(OemSerial)
QEL_CLASS_FILE(OemIpmiSerial)
QEL_CLASS_FILE(OemSol)
QEL_CLASS_FILE(OemConsred)
QEL_CLASS_FILE(OemTelnet)
QEL_CLASS_FILE(OemSsh)
QEL_CLASS_FILE(OemWebserver)
QEL_CLASS_FILE(OemKovadi)
QEL_CLASS_FILE(OemSmclp)
QEL_CLASS_FILE(OemCertificate)
QEL_CLASS_FILE(OemPKSSH)
QEL_CLASS_FILE(OemCsr)
QEL_CLASS_FILE(OemCsrData)
QEL_CLASS_FILE(OemKmsProfile)
QEL_CLASS_FILE(OemVirtualMedia)
QEL_CLASS_FILE(OemRemoteImage)
QEL_CLASS_FILE(OemKinletSD)
QEL_CLASS_FILE(OemKinletPartition)
QEL_CLASS_FILE(OemPower)
QEL_CLASS_FILE(OemPowerSupply)
QEL_CLASS_FILE(OemSensor)
QEL_CLASS_FILE(OemSensorRedundancy)
#undef QEL_CLASS_FILE

// The telnet and SSH class tables of this controller kind.
const ClassPropertyEntry* OemTelnetClassPropertyTable();
const ClassPropertyEntry* OemSshClassPropertyTable();
// The power class table of this controller kind.
const ClassPropertyEntry* OemPowerClassPropertyTable();
// Class tables the tests look at.
extern const ClassPropertyEntry oemPowerClassPropertyTovikTable[];
extern const ClassPropertyEntry oemPowerClassPropertyPumo5Table[];
extern const ClassPropertyEntry oemTelnetClassTovikPropertyTable[];
extern const ClassPropertyEntry oemTelnetClassPumo5PropertyTable[];
extern const ClassPropertyEntry oemSshClassTovikPropertyTable[];
extern const ClassPropertyEntry oemSshClassPumo5PropertyTable[];
extern const ClassPropertyEntry oemVMediaSharingClassPropertyTovikTable[];
extern const ClassPropertyEntry oemVMediaSharingClassPropertyPumo5Table[];
extern const ClassPropertyEntry oemKinletPartitionClassPropertyTable_Emu_RW[];
extern const ClassPropertyEntry oemKinletPartitionClassPropertyTable_Emu_RO[];
