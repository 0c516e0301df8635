// Decodes a SEL offline with kovadi's decoder: writes N generated records
// (or reads a raw file of 16-byte records) and decodes each against an
// in-memory SDR repository, printing the rate.
//
//   sel_decode_bench [--records N] [--write FILE] [--read FILE] [--print]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "access/sel/sel_decoder.h"
#include "access/sel/sel_tables.h"

namespace {

using Sdr = std::vector<uint8_t>;
// Kept next to the flat copy because Generate reads each sensor's number and type from here.
// BuildRepository must fill it first, since Generate takes an index modulo its size.
std::vector<Sdr> g_sdrs;
// The repository as the host library's cache holds it: records one after another.
std::vector<uint8_t> g_repository;

const uint8_t* First(uint32_t) { return g_repository.empty() ? nullptr : g_repository.data(); }
// Steps by the fixed 64 bytes FullSdr gives each record, not by the record's own length byte. With
// 18 sensors the repository holds 1152 bytes: from offset 1088 the next offset is 1152, which is
// not below the size, so the walk ends with null.
const uint8_t* Next(const uint8_t* current, uint32_t) {
  const size_t at = size_t(current - g_repository.data()) + 64;
  return at < g_repository.size() ? g_repository.data() + at : nullptr;
}

// The name is copied to offset 48 of a 64-byte record with no length check, so it may have at most
// 16 characters.
Sdr FullSdr(uint8_t sensor, uint8_t sensorType, uint8_t entityId, const char* name) {
  Sdr r(64, 0);
  const size_t n = std::strlen(name);
  r[0] = sensor;
  r[3] = 0x01;
  // Counts the bytes after the 5-byte record header: "Inlet Temp" has 10 characters, so the record
  // is 58 bytes and this holds 53. The rest of the 64 bytes is zero padding.
  r[4] = uint8_t(43 + n);
  r[5] = 0x20;
  r[7] = sensor;
  r[8] = entityId;
  r[9] = 1;
  r[12] = sensorType;
  r[18] = 0x3F;
  // IPMI type/length byte: the top two bits select 8-bit text and the low five hold the length, so
  // 10 characters give 0xCA.
  r[47] = uint8_t(0xC0 | n);
  std::memcpy(&r[48], name, n);
  return r;
}

// A repository of a small server: one sensor per common sensor type.
void BuildRepository() {
  const struct {
    uint8_t type, entity;
    const char* name;
  } sensors[] = {{0x01, 0x07, "Inlet Temp"},  {0x01, 0x03, "CPU1 Temp"},  {0x02, 0x07, "CPU1 VCORE"},
                 {0x04, 0x1D, "FAN 1 RPM"},   {0x04, 0x1D, "FAN 2 RPM"},  {0x05, 0x17, "Intrusion"},
                 {0x07, 0x03, "CPU1 Status"}, {0x08, 0x0A, "PS1 Status"}, {0x08, 0x0A, "PS2 Status"},
                 {0x0C, 0x20, "ECC Corr Err"}, {0x0D, 0x1A, "Drive 0"},   {0x10, 0x07, "SEL"},
                 {0x13, 0x07, "PCI PERR"},    {0x21, 0x0B, "PCIe Slot1"}, {0x23, 0x07, "OS Watchdog"},
                 {0x29, 0x07, "CMOS Battery"}, {0x2B, 0x07, "FW Version"}, {0xC1, 0x07, "Link Tuning"}};
  // The number also serves as the record ID, so it must stay unique; the 18 sensors take 0x30 to
  // 0x41.
  uint8_t number = 0x30;
  for (const auto& s : sensors) g_sdrs.push_back(FullSdr(number++, s.type, s.entity, s.name));
  for (const Sdr& r : g_sdrs) g_repository.insert(g_repository.end(), r.begin(), r.end());
}

// Output depends only on count and the sensor table, so repeated runs decode identical bytes.
std::vector<uint8_t> Generate(size_t count) {
  std::vector<uint8_t> bytes;
  bytes.reserve(count * 16);
  for (size_t i = 0; i < count; ++i) {
    const Sdr& sensor = g_sdrs[i % g_sdrs.size()];
    const uint32_t t = 1299075605u + uint32_t(i) * 7u;
    // Sensor types up to 0x04 get the threshold event type, the others the sensor-specific one.
    const uint8_t eventType = sensor[12] <= 0x04 ? 0x01 : 0x6F;
    // Moves on once per pass over the sensors: records 0 to 17 carry 0, 18 to 35 carry 1, and
    // after 5 it returns to 0.
    const uint8_t ed1 = uint8_t((i / g_sdrs.size()) % 6);
    const uint16_t id = uint16_t(i + 1);
    // A SEL system event record, multi-byte fields low byte first. Bit 7 of the event type byte
    // marks a deassertion, so odd records turn 0x6F into 0xEF.
    const uint8_t e[16] = {uint8_t(id), uint8_t(id >> 8), 0x02, uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16),
                           uint8_t(t >> 24), 0x20, 0x00, 0x04, sensor[12], sensor[7],
                           uint8_t(eventType | ((i & 1) ? 0x80 : 0)), ed1, 0xFF, 0xFF};
    bytes.insert(bytes.end(), e, e + 16);
  }
  return bytes;
}

// Lines built by appending, written out in blocks.
class LineWriter {
 public:
  ~LineWriter() { Flush(); }
  void Text(const char* text) { Bytes(text, std::strlen(text)); }
  // A piece must fit the empty buffer, because flushing makes room but never splits it.
  void Bytes(const char* text, size_t n) {
    if (used_ + n > sizeof buffer_) Flush();
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
  }
  // Fills the digits from the back: 182 puts '2', '8', '1' at indexes 23, 22, 21 and writes from
  // 21. The loop body runs before its test, so 0 still prints one digit.
  void Number(size_t value) {
    char digits[24];
    size_t n = 0;
    do {
      digits[sizeof digits - 1 - n++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Bytes(digits + sizeof digits - n, n);
  }
  void Flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }

 private:
  char buffer_[1 << 16];
  size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  size_t count = 100000;
  const char* write = nullptr;
  const char* read = nullptr;
  bool print = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      char* end = nullptr;
      count = std::strtoul(argv[++i], &end, 10);
      // An empty argument converts to 0 and "12x" stops at the 'x', so both are refused.
      if (*end != '\0' || count == 0 || count > 10000000) {
        std::fprintf(stderr, "sel_decode_bench: bad record count\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
      write = argv[++i];
    } else if (std::strcmp(argv[i], "--read") == 0 && i + 1 < argc) {
      read = argv[++i];
    } else if (std::strcmp(argv[i], "--print") == 0) {
      print = true;
    } else {
      std::fprintf(stderr, "usage: sel_decode_bench [--records N] [--write FILE] [--read FILE] [--print]\n");
      return 2;
    }
  }
  // Needed with --read too, since the decoder looks sensors up through First and Next.
  BuildRepository();
  std::vector<uint8_t> records;
  if (read != nullptr) {
    FILE* f = std::fopen(read, "rb");
    if (f == nullptr) {
      std::perror(read);
      return 1;
    }
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) records.insert(records.end(), buffer, buffer + n);
    std::fclose(f);
    // Drops a trailing partial record: 100 bytes become 96, six records.
    records.resize(records.size() / 16 * 16);
  } else {
    records = Generate(count);
  }
  if (write != nullptr) {
    FILE* f = std::fopen(write, "wb");
    // fclose counts as part of the write, since buffered data may only reach the file there.
    if (f == nullptr || std::fwrite(records.data(), 1, records.size(), f) != records.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "sel_decode_bench: cannot write %s\n", write);
      return 1;
    }
  }
  static const sel::SelDecoderCallbacks kCallbacks{First, Next, nullptr};
  sel::setSdrCallbacks(&kCallbacks);
  const size_t total = records.size() / 16;
  size_t failed = 0, textBytes = 0;
  static LineWriter out;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < total; ++i) {
    char date[64], event[256];
    uint16_t dateLength = sizeof date, eventLength = sizeof event;
    uint8_t severity = 0;
    if (sel::selRecordToText(&records[i * 16], nullptr, date, &dateLength, event, &eventLength, &severity, 0) != 0) {
      ++failed;
      continue;
    }
    const size_t eventBytes = std::strlen(event);
    textBytes += eventBytes;
    if (print) {
      // "N | date | event | severity"
      out.Number(i + 1);
      out.Bytes(" | ", 3);
      out.Text(date);
      out.Bytes(" | ", 3);
      out.Bytes(event, eventBytes);
      out.Bytes(" | ", 3);
      out.Number(severity);
      out.Bytes("\n", 1);
    }
  }
  // Inside the timed span, so a --print run includes writing its last block.
  out.Flush();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With --print the records occupy standard output, so the summary moves to standard error.
  std::fprintf(print ? stderr : stdout, "kovadi decoder: %zu records in %.3f s: %.0f records/s (%zu failed, %zu text bytes)\n",
               total, seconds, seconds > 0 ? double(total) / seconds : 0.0, failed, textBytes);
  return failed == 0 ? 0 : 1;
}
