// The refusal a failed run ran into, named at the end of the run (real
// controllers only). Every answer of the real controller is noted here, and
// every refusal the fault script makes in its place. A run that ends with
// any non-zero status names the last refusal on stderr, once, when all the
// controller answered after it were readiness queries: the management
// module's state, the chassis status and the pass-through middleware query,
// which a client asks before and after its work. A refusal of such a query
// is itself no reason to name: it is how the controller says a part is not
// there. Any other answer after the refusal means the run went on past it.
#pragma once

#include <cstdint>
#include <string>

#include "sim_registry.h"

namespace qelsim {

// The completion code `code` that the controller `target` gave `request` of
// the library's `function` (0 for an answer).
void RefusalNote(const std::string& target, const char* function, const SimRequest& request, uint8_t code);
// A failure already named on stderr: no refusal is named after it.
void RefusalForget();

}  // namespace qelsim
