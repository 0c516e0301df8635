// Class files of the certificate and SSH key classes: both exist for their
// methods only and have no qualifiers or properties.
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"

ObjMgrStatus OemCertificateClassRegister() { return ClassFileRegister("OEM_VORN_Certificate", nullptr, nullptr); }
ObjMgrStatus OemCertificateClassUnregister() { return ClassFileUnregister("OEM_VORN_Certificate"); }
ObjMgrStatus OemPKSSHClassRegister() { return ClassFileRegister("OEM_VORN_PKSSH", nullptr, nullptr); }
ObjMgrStatus OemPKSSHClassUnregister() { return ClassFileUnregister("OEM_VORN_PKSSH"); }
