// Chassis of the simulated controller: status and control (every control is
// journalled: the host's power cannot really change here), System Boot
// Options parameters 3 and 5, and the controller's OEM host answers.
//   store "chassis.status"  the 4 bytes of Get Chassis Status
//   store "boot.5", "boot.3"  the boot flags and the valid-bit clearing byte
//   store "oem.nicmac" (6), "oem.lom" (2), "oem.nicsel" (1)
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// Bit 0 of the first byte is the power state that Control changes, so the chassis starts powered
// on.
constexpr uint8_t kDefaultStatus[4] = {0x01, 0x00, 0x40, 0x00};
// Indexed directly by the control value, so the order matters and the upper limit of 3 in Control
// must follow this array's length.
constexpr const char* kControls[] = {"power-down", "power-up", "power-cycle", "hard-reset"};

void GetStatus(const SimRequest&, SimAnswer& an) { an.data = StoreGetOr("chassis.status", kDefaultStatus); }

void Control(const SimRequest& rq, SimAnswer& an) {
  // A wrong length and an unknown control share one completion code; neither touches the store or
  // the journal.
  if (rq.data.size() != 1 || rq.data[0] > 3) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  std::vector<uint8_t> status = StoreGetOr("chassis.status", kDefaultStatus);
  // Only bit 0 changes: 0 clears it, 1 and 2 set it, and 3 leaves it alone. A first byte of 0x21
  // becomes 0x20 after a power-down.
  if (rq.data[0] == 0) status[0] &= uint8_t(~1u);
  if (rq.data[0] == 1 || rq.data[0] == 2) status[0] |= 1;
  StorePut("chassis.status", status);
  Journal(std::string("chassis ") + kControls[rq.data[0]]);
}

constexpr uint8_t kDefaultFlags[5] = {0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kDefaultClearing[1] = {0x00};

void GetBootOptions(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // The top bit is dropped before the comparison, so 0x85 also selects parameter 5. The other two
  // request bytes must be present but are not used.
  const uint8_t parameter = rq.data[0] & 0x7F;
  if (parameter != 5 && parameter != 3) {
    an.completionCode = 0x80;
    return;
  }
  // The value follows these two bytes, so the default boot flags give a seven-byte answer.
  an.data = {0x01, parameter};
  const std::vector<uint8_t> value =
      parameter == 5 ? StoreGetOr("boot.5", kDefaultFlags) : StoreGetOr("boot.3", kDefaultClearing);
  an.data.insert(an.data.end(), value.begin(), value.end());
}

void SetBootOptions(const SimRequest& rq, SimAnswer& an) {
  // An empty request counts as parameter 0 and is answered with 0x80, not with the length code,
  // because the parameter is checked first here.
  const uint8_t parameter = rq.data.empty() ? 0 : rq.data[0] & 0x7F;
  // The sizes include the parameter byte itself: 1 + 5 for the flags, 1 + 1 for the clearing byte.
  const size_t need = parameter == 5 ? 6 : parameter == 3 ? 2 : 0;
  if (need == 0) {
    an.completionCode = 0x80;
    return;
  }
  if (rq.data.size() != need) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // The parameter byte is left out, so the stored value is just what GetBootOptions appends after
  // its own header.
  StorePut(parameter == 5 ? "boot.5" : "boot.3", std::span<const uint8_t>(rq.data).subspan(1));
}

constexpr uint8_t kDefaultNicMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x99};
constexpr uint8_t kDefaultLom[2] = {0x01, 0x00};
constexpr uint8_t kDefaultNicSelection[1] = {0x01};

void NicMac(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 1 || rq.data[0] != 1) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  const std::vector<uint8_t> mac = StoreGetOr("oem.nicmac", kDefaultNicMac);
  // Two zero bytes come before the address, giving eight bytes with the default value.
  an.data = {0x00, 0x00};
  an.data.insert(an.data.end(), mac.begin(), mac.end());
}

// Only the request's length is checked; its three bytes do not influence the answer.
void Lom(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  an.data = StoreGetOr("oem.lom", kDefaultLom);
}

void NicSelection(const SimRequest&, SimAnswer& an) { an.data = StoreGetOr("oem.nicsel", kDefaultNicSelection); }

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x00, .command = 0x01, .name = "Get Chassis Status", .handle = GetStatus},
    {.netFn = 0x00, .command = 0x02, .name = "Chassis Control", .handle = Control},
    {.netFn = 0x00, .command = 0x08, .name = "Set System Boot Options", .handle = SetBootOptions},
    {.netFn = 0x00, .command = 0x09, .name = "Get System Boot Options", .handle = GetBootOptions},
    {.netFn = 0x30, .command = 0xC9, .name = "OEM NIC MAC", .handle = NicMac},
    {.netFn = 0x30, .command = 0xC1, .name = "OEM LOM status", .handle = Lom},
    {.netFn = 0x30, .command = 0x25, .name = "OEM NIC selection", .handle = NicSelection},
};
const SimHandlerTable kTable{kRows};

}  // namespace
