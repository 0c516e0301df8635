// The OEM system-information parameter of the IPv6 alert destinations,
// answered here for the system-information handlers.
#pragma once

#include "sim_registry.h"

namespace qelsim {
constexpr uint8_t kSysInfoPetIpv6 = 0xF0;
void GetPetIpv6Block(const SimRequest& request, SimAnswer& answer);
void SetPetIpv6Block(const SimRequest& request, SimAnswer& answer);
}  // namespace qelsim
