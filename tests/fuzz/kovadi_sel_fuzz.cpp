// The SEL record decoder and its SDR walk on controller bytes: the input is
// a 16-byte SEL record, two buffer lengths, then the SDR repository as
// 64-byte records that the walk callbacks hand out one after another.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "access/sel/sel_decoder.h"

namespace {

constexpr size_t kSelRecord = 16;
constexpr size_t kSdrRecord = 64;
std::vector<std::vector<uint8_t>> g_sdrs;
size_t g_next = 0;

const uint8_t* Walk() {
  if (g_next >= g_sdrs.size()) return nullptr;
  return g_sdrs[g_next++].data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSelRecord + 2) return 0;
  const uint8_t* record = data;
  const uint16_t dateLength = data[kSelRecord];
  const uint16_t eventLength = uint16_t(data[kSelRecord + 1] * 2);
  g_sdrs.clear();
  for (size_t at = kSelRecord + 2; at < size; at += kSdrRecord) {
    std::vector<uint8_t> sdr(kSdrRecord, 0);
    std::memcpy(sdr.data(), data + at, std::min(kSdrRecord, size - at));
    g_sdrs.push_back(std::move(sdr));
  }
  sel::SelDecoderCallbacks callbacks{};
  callbacks.first = [](uint32_t) -> const uint8_t* {
    g_next = 0;
    return Walk();
  };
  callbacks.next = [](const uint8_t*, uint32_t) -> const uint8_t* { return Walk(); };
  sel::setSdrCallbacks(&callbacks);
  std::vector<char> date(dateLength + 1, '\x7f');
  std::vector<char> event(eventLength + 1, '\x7f');
  uint8_t severity = 0;
  const int rc = sel::selRecordToText(record, nullptr, date.data(), &dateLength, event.data(), &eventLength,
                                      &severity, 0);
  if (date[dateLength] != '\x7f' || event[eventLength] != '\x7f') std::abort();  // nothing past the buffers
  if (rc == 0 && (std::memchr(event.data(), '\0', eventLength) == nullptr || severity > 5)) std::abort();
  sel::setSdrCallbacks(nullptr);
  return 0;
}
