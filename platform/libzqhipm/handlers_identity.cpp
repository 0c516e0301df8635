// Get Device ID and Get Sensor Reading.
#include "sim_records.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// Answers both requests from the store, with built-in bytes where nothing is stored. A sensor read
// checks for a stored error code first, then the stored reading, and only kModuleStatusSensor has
// a fallback.
void GetDeviceId(const SimRequest&, SimAnswer& an) {
  std::vector<uint8_t> id = StoreGetOr(kKeyDeviceId, kDefaultDeviceId);
  an.data = id;
}

void GetSensorReading(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 1) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t sensor = rq.data[0];
  std::vector<uint8_t> cc;
  // A non-zero first byte under the ".cc" key wins over a stored reading.
  if (StoreGet(SensorKey(sensor, ".cc"), &cc) && !cc.empty() && cc[0] != 0) {
    an.completionCode = cc[0];
    return;
  }
  std::vector<uint8_t> reading;
  if (!StoreGet(SensorKey(sensor), &reading)) {
    if (sensor != kModuleStatusSensor) {
      an.completionCode = kCcNotPresent;
      return;
    }
    reading = {0x00, kDefaultReadingFlags, kDefaultModuleState, 0x00};
  }
  // The answer is four bytes whatever was stored: a one-byte record 17 goes out as 17 00 00 00.
  reading.resize(4, 0);
  an.data = reading;
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x06, .command = 0x01, .name = "Get Device ID", .handle = GetDeviceId},
    {.netFn = 0x04, .command = 0x2D, .name = "Get Sensor Reading", .handle = GetSensorReading},
};
const SimHandlerTable kTable{kRows};

}  // namespace
