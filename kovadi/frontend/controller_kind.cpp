#include "frontend/controller_kind.h"

#include "access/qel_identity.h"

bool KovadiControllerIsModular() { return getQelType() == 1; }
