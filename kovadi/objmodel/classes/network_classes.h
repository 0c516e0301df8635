// Register and unregister functions of the network class files and
// providers: NIC, IPv6, IPv6 URL, DNS, IPMI over LAN, IP security, and the
// indexed IPsec and IKE policies.
#pragma once

#include "objmodel/objmgr_types.h"
#include "objmodel/providers/indexed_provider.h"

#define QEL_NETWORK_CLASS_FILE(Name)     \
  ObjMgrStatus Name##ClassRegister();    \
  ObjMgrStatus Name##ClassUnregister();  \
  ObjMgrStatus Name##ProviderRegister(); \
  ObjMgrStatus Name##ProviderUnregister();

QEL_NETWORK_CLASS_FILE(OemNic)
QEL_NETWORK_CLASS_FILE(OemIpv6)
QEL_NETWORK_CLASS_FILE(OemIpv6Url)
QEL_NETWORK_CLASS_FILE(OemDns)
QEL_NETWORK_CLASS_FILE(OemIpmiLan)
QEL_NETWORK_CLASS_FILE(OemSecurity)
QEL_NETWORK_CLASS_FILE(OemIpSec)
QEL_NETWORK_CLASS_FILE(OemIke)
#undef QEL_NETWORK_CLASS_FILE

// The NIC class table of this controller kind, and both variants.
const ClassPropertyEntry* OemNicClassPropertyTable();
extern const ClassPropertyEntry oemNicClassPropertyTable[];
extern const ClassPropertyEntry oemNicClassTovikModPropertyTable[];
extern const ClassPropertyEntry oemIPv6ClassPropertyTable[];

// The indexed-provider parameters of the IPsec and IKE policies.
extern const IndexedProviderSpec kIpSecSpec;
extern const IndexedProviderSpec kIkeSpec;
