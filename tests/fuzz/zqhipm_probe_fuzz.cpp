// The host library stand-in's look at a LAN controller outside a session:
// an answer packet (after one byte naming the request's sequence number)
// read for its cipher suite records, and the records read for their ids.
#include <cstdlib>
#include <vector>

#include "sim_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> records;
  if (qelsim::CipherSuiteAnswer(data + 1, size - 1, data[0], &records)) {
    // The records lie inside the packet, before its checksum.
    if (records.size() + 23 != size - 1) std::abort();
    // Each id takes at least two record bytes.
    if (qelsim::CipherSuiteIds(records).size() * 2 > records.size()) std::abort();
  }
  const std::vector<uint8_t> raw(data, data + size);
  if (qelsim::CipherSuiteIds(raw).size() * 2 > raw.size()) std::abort();
  return 0;
}
