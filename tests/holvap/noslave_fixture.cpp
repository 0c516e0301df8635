// A host IPMI library that lacks ZQHIPMGetBMCSlaveAddress: the flasher must
// refuse it before sending anything. A call leaves a marker file behind.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" uint16_t ZQHIPMCommand(void*, void*) {
  const char* state = std::getenv("QELSIM_STATE");
  std::ofstream(std::string(state ? state : "/tmp") + "/noslave-called") << "called\n";
  return 0;
}
