// The decoder's SDR index: one walk, records by owner and sensor number.
#include "access/sel/sel_sdr_index.h"

#include <cstring>

namespace sel {

// The reset comes first, so if sdrNameText writes nothing, the searches below still run on an
// empty, terminated name. Fields are read without a copy callback because Walk has already copied
// the record. The entity name is left for Facts to fill.
void ReadSensorFacts(const uint8_t* sdr, SensorFacts* facts) {
  *facts = SensorFacts{};
  facts->base = sdrField(sdr, kSdrSensorNumber, nullptr);
  facts->share = sdrField(sdr, kSdrShareCount, nullptr);
  facts->entityId = sdrField(sdr, kSdrEntityId, nullptr);
  facts->rawInstance = sdrField(sdr, kSdrEntityInstance, nullptr);
  facts->thresholdMask = sdrField(sdr, kSdrThresholdMask, nullptr);
  facts->nameStatus = sdrNameText(sdr, facts->name, sizeof facts->name, nullptr);
  facts->spared = std::strstr(facts->name, "Spared") != nullptr;
  facts->raid = std::strstr(facts->name, "RAID") != nullptr;
  facts->mirrored = std::strstr(facts->name, "Mirrored") != nullptr;
}

// The positions in fruLocators_ and byOwner_ point into records_, so all three are emptied
// together. Facts pointers handed out earlier end here.
void SdrIndex::Clear() {
  walked_ = false;
  records_.clear();
  records_.shrink_to_fit();
  fruLocators_.clear();
  for (auto& owner : byOwner_) owner.reset();
}

void SdrIndex::Walk(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, uint32_t context, size_t maxWalk) {
  Clear();
  walked_ = true;
  context_ = context;
  size_t steps = 0;
  // The step limit also ends a chain that loops back on itself.
  for (const uint8_t* r = first(context); r != nullptr && steps < maxWalk; r = next(r, context), ++steps) {
    Record record;
    // The walk's records may go with its next step: each is kept as a copy.
    if (copy != nullptr) copy(r, record.bytes.data());
    else std::memcpy(record.bytes.data(), r, record.bytes.size());
    const uint8_t* bytes = record.bytes.data();
    const uint8_t type = sdrField(bytes, kSdrRecordType, nullptr);
    const size_t index = records_.size();
    if (type == kSdrFruLocator) fruLocators_.push_back(index);
    if (type == kSdrFull || type == kSdrCompact) {
      auto& numbers = byOwner_[sdrField(bytes, kSdrOwnerId, nullptr)];
      if (!numbers) numbers = std::make_unique<std::array<uint32_t, 256>>();
      const unsigned base = sdrField(bytes, kSdrSensorNumber, nullptr);
      const unsigned share = sdrField(bytes, kSdrShareCount, nullptr);
      // A shared record answers for a run of numbers: base 0x30 with share 3 claims 0x30 to 0x32,
      // base 254 with share 4 stops at 255, and share 0 claims none.
      for (unsigned n = base; n < base + share && n < 256; ++n) {
        // An earlier record keeps a number that a later one also claims.
        if ((*numbers)[n] == 0) (*numbers)[n] = uint32_t(index + 1);
      }
    }
    records_.push_back(std::move(record));
  }
}

const SensorFacts* SdrIndex::Facts(Record& record) {
  if (record.facts) return record.facts.get();
  auto facts = std::make_unique<SensorFacts>();
  ReadSensorFacts(record.bytes.data(), facts.get());
  // The entity's name: its FRU device locator's, else the generic one.
  for (size_t at : fruLocators_) {
    const uint8_t* fru = records_[at].bytes.data();
    if (sdrField(fru, kSdrEntityId, nullptr) != facts->entityId ||
        sdrField(fru, kSdrEntityInstance, nullptr) != facts->rawInstance) {
      continue;
    }
    const int status = sdrNameText(fru, facts->entityName, sizeof facts->entityName, nullptr);
    // Status 2 stays as the failure and blocks the generic name below; status 1 leads to it.
    if (status == 2) facts->entityStatus = 2;
    if (status != 0) facts->entityName[0] = '\0';
    break;
  }
  if (facts->entityStatus == 0 && facts->entityName[0] == '\0') {
    const char* generic = selEntityName(facts->entityId);
    const size_t n = std::strlen(generic);
    if (n < sizeof facts->entityName) std::memcpy(facts->entityName, generic, n + 1);
  }
  // A name of 63 characters fills the buffer, so it counts as possibly cut and fails as too long.
  if (std::strlen(facts->entityName) >= kNameBuffer - 1) facts->entityStatus = 2;
  record.facts = std::move(facts);
  return record.facts.get();
}

const SensorFacts* SdrIndex::Sensor(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, uint32_t context,
                                    uint8_t owner, uint8_t number, size_t maxWalk) {
  // New callbacks or another limit do not start a new walk by themselves; that needs Clear or
  // another context.
  if (!walked_ || context_ != context) Walk(first, next, copy, context, maxWalk);
  const auto& numbers = byOwner_[owner];
  if (!numbers || (*numbers)[number] == 0) return nullptr;
  return Facts(records_[(*numbers)[number] - 1]);
}

}  // namespace sel
