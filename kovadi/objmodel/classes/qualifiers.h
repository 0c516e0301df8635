// Qualifier rows shared by the class files.
#pragma once

#include "objmodel/objmgr_types.h"

#define QEL_QUALIFIER_END {nullptr, 0, nullptr, 0, 0}
// The class qualifiers every class carries.
#define QEL_CLASS_QUALIFIERS(description)                                        \
  {{"Description", kTypeString, description, 0, 1}, {"Version", kTypeString, "1.0.00000", 1, 1}, \
   QEL_QUALIFIER_END}
#define QEL_Q(name, type, value) {name, type, value, 0, 0}
#define QEL_PROPERTY_END {nullptr, nullptr, 0, nullptr}

namespace qelclass {
constexpr QualifierEntry kRead[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_QUALIFIER_END};
}  // namespace qelclass
