// Validators of the Active Directory and LDAP role-group providers.
#pragma once

#include "objmodel/objmgr_types.h"

// Domain controllers and global catalogues: empty, an IPv4 or usable IPv6
// address, or a domain name; 0, 1 missing argument, 4 refused.
ObjMgrStatus MeADPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                  const char* value, const void* propertyTable);
// Every value is valid here: the class qualifiers hold the role group's limits.
ObjMgrStatus MeLdapRolePropValidate(ProviderObject* provider, const char* className, const char* property,
                                    const char* value, const void* propertyTable);
