// Directory-service properties: standard-schema role groups (OEM_VORN_SSAD),
// smart-card logon, user domains, generic LDAP and the LDAP role groups.
#pragma once

#include "property/property_table.h"

extern const IndexedPropertyTableEntry oemSsadPropertyTable[5];
extern const PropertyTableEntry oemSmartCardPropertyTable[3];
extern const IndexedPropertyTableEntry oemUdPropertyTable[3];
extern const PropertyTableEntry oemLDAPPropertyTable[12];
extern const IndexedPropertyTableEntry oemLDAPRoleGroupPropertyTable[4];
