// The SDR repository as the SEL decoder sees it: walked once through the
// decoder's callbacks, each record copied, the sensor records found by owner
// and sensor number, and what the decoder takes from a sensor record derived
// once for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "access/sel/sel_location.h"

namespace sel {

// What the decoder takes from one full or compact sensor record.
struct SensorFacts {
  uint8_t base = 0;  // the first sensor number of the record
  uint8_t share = 1;
  uint8_t entityId = 0;
  uint8_t rawInstance = 0;  // the entity instance as the record holds it
  uint8_t thresholdMask = 0;
  int nameStatus = 1;  // of sdrNameText
  char name[kNameBuffer] = "";
  // The memory redundancy kinds the name tells.
  bool spared = false;
  bool raid = false;
  bool mirrored = false;
  // The entity name of the location text; status 2 fails the decode.
  int entityStatus = 0;
  char entityName[kNameBuffer] = "";
};

// The facts of one sensor record, the entity name apart.
void ReadSensorFacts(const uint8_t* sdr, SensorFacts* facts);

class SdrIndex {
 public:
  // The sensor record that owns `number` of `owner`, the first one in the
  // walk's order, or nullptr. The first call after Clear walks the
  // repository (at most `maxWalk` records); later calls use that walk.
  const SensorFacts* Sensor(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, uint32_t context, uint8_t owner,
                            uint8_t number, size_t maxWalk);
  // Forgets the walk: the next Sensor call walks again.
  void Clear();

 private:
  struct Record {
    std::array<uint8_t, kSdrRecordSize> bytes;
    std::unique_ptr<SensorFacts> facts;  // made at the record's first use
  };
  void Walk(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, uint32_t context, size_t maxWalk);
  const SensorFacts* Facts(Record& record);

  bool walked_ = false;
  uint32_t context_ = 0;
  std::vector<Record> records_;
  std::vector<size_t> fruLocators_;  // in the walk's order
  // Per owner, 1 + the record index of each sensor number (0: none).
  std::array<std::unique_ptr<std::array<uint32_t, 256>>, 256> byOwner_;
};

}  // namespace sel
