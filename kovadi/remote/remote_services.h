// What the remote path uses of the object model and the front end.
#pragma once

#include "frontend/output.h"
#include "base/strutil.h"
#include "base/sys.h"
#include "base/trace.h"
