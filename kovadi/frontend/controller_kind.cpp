/*
 * Treats type 1 as modular and any other type number as not, asking again on each call.
 */
#include "frontend/controller_kind.h"

#include "access/identity.h"

bool KovadiControllerIsModular() { return getQelType() == 1; }
