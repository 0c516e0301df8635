// The registry of the object model's classes: for each class name its class
// and provider register and unregister functions, ended by a row of NULLs.
#pragma once

#include <cstddef>

#include "objmodel/objmgr_types.h"

constexpr size_t kClassRegistryRows = 53;
extern const ClassRegistryEntry classRegistryTable[kClassRegistryRows + 1];
