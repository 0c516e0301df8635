// What the remote path uses of the object model and the front end.
#pragma once

#include "frontend/output.h"
#include "objmodel/strutil.h"
#include "objmodel/sys.h"
#include "objmodel/trace.h"
