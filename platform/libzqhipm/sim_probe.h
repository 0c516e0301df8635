// A look at a LAN controller without a session, for the reason of a session
// that could not be opened: Get Channel Cipher Suites sent outside a session
// (IPMI 1.5 packet, no authentication), which controllers answer before any
// login, over a connected UDP socket, so that the kernel's report on the
// address (a port, a host or a network it cannot reach) reaches us.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelsim {

struct ProbeResult {
  int error = 0;          // the kernel's error for the address (ECONNREFUSED, ENETUNREACH, ...), else 0
  bool answered = false;  // the cipher suite list was read whole
  std::vector<uint8_t> cipherSuites;
};

// Splits "host", "host:port", "[v6]" or "[v6]:port" (port 623 when none).
bool SplitHostPort(const std::string& text, std::string* host, std::string* port);

// Asks `hostPort` for its cipher suites; waits at most `answerWaitMs` for
// each answer and gives up at `deadline` whatever the controller answers (a
// deadline already past still sends the first request, for the kernel's
// report on the address).
ProbeResult ProbeController(const std::string& hostPort, unsigned answerWaitMs,
                            std::chrono::steady_clock::time_point deadline);

// The record bytes of one Get Channel Cipher Suites answer packet (`n`
// bytes) to the request of `sequence`; false for any other packet.
bool CipherSuiteAnswer(const uint8_t* packet, size_t n, uint8_t sequence, std::vector<uint8_t>* records);

// Cipher suite ids in the record bytes of Get Channel Cipher Suites answers
// (records of 0xC0 id, or 0xC1 id and a 3-byte OEM number, then algorithms).
std::vector<uint8_t> CipherSuiteIds(const std::vector<uint8_t>& records);

}  // namespace qelsim
