// The power parameters 0xEA to 0xED of the simulated controller's System
// Info parameters (handlers_power.cpp): the seeded value of a parameter with
// no stored record, empty for the others.
#pragma once

#include <cstdint>
#include <vector>

namespace qelsim {
std::vector<uint8_t> PowerDefaultParameter(uint8_t parameter);
}
