// The transport behind the request engine. By default the simulated
// controller's handler rows answer every request; with the stand-in's
// setting QELSIM_BACKEND=lan or =inband every request goes instead to a real
// IPMI controller through FreeIPMI, over IPMI 2.0 LAN (RMCP+) or through the
// kernel's IPMI device.
//
// Settings of the real backend (read once per process):
//   QELSIM_BACKEND        sim (default) | lan | inband
//   QELSIM_HOST           lan: host or host:port
//   QELSIM_USER           lan: user name
//   QELSIM_PASSWORD_FILE  lan: file whose first line is the password
//   QELSIM_CIPHER         lan: cipher suite id (default 3)
//   QELSIM_PRIVILEGE      lan: user | operator | admin (default admin)
//   QELSIM_WORKAROUNDS    lan: comma list; "opensesspriv" for ipmi_sim
//   QELSIM_TIMEOUT_MS     lan: session time-out (default 8000): how long
//                         FreeIPMI waits for a session to open (less when
//                         the run's deadline comes first) or for the answer
//                         to one request, sending again every second (every
//                         quarter of it when that is shorter)
//   QELSIM_DEVICE         inband: device (default /dev/ipmi0)
//
// A controller that cannot be reached costs one session time-out per run:
// a session that cannot be opened, or a request left without an answer, is
// remembered, and every later request of the run fails at once the same
// way. The run has one deadline, 30 s after the library's load: no wait for
// a controller that does not answer, nor the access layer's pause after a
// time-out, goes past it (a request in a session that answered until then
// waits its time-out). The first failure of a run writes one line to stderr
// with the reason FreeIPMI gives (never a password); for a LAN session that
// did not open, a look at the controller outside a session (sim_probe.h)
// names a cipher suite it does not offer, or what the kernel reports on the
// address: a port unreachable, no route to the host, a network unreachable.
// A run that ends with a non-zero status after a refusal of the controller
// that it did not go on past names that request and its completion code
// instead, once (sim_refusal.h).
// FreeIPMI takes a session quiet for its whole time-out for a lost one: a
// request after half of it opens a new session first.
#pragma once

#include <cstdint>
#include <string>

#include "sim_registry.h"

namespace qelsim {

enum class BackendResult {
  kAnswered,  // completion code and data in the answer
  kTimedOut,  // no answer in time, or the session was lost
  kFailed,    // no session (login refused, no device, bad settings)
};

// True when QELSIM_BACKEND names a real controller.
bool BackendIsReal();
// Sends one request to the real controller for the library's `function`.
BackendResult BackendSend(const char* function, const SimRequest& request, SimAnswer& answer);
// A refusal the fault script made in place of the real controller's answer,
// named at the end of a failed run as the controller's own would be.
void BackendNoteFaultRefusal(const char* function, const SimRequest& request, uint8_t code);
// Why the last request failed, for the request log (never a secret).
std::string BackendLastError();

}  // namespace qelsim
