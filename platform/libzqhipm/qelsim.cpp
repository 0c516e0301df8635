// qelsim: the control program of the simulated controller behind
// libzqhipm.so.8. It seeds a controller kind, shows and sets stored
// records, writes the fault script and reads the request log and the
// answer account, all in the state directory of QELSIM_STATE (or --state).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim_faults.h"
#include "sim_records.h"
#include "sim_repos.h"
#include "sim_state.h"

using namespace qelsim;

namespace {

constexpr const char* kUsage =
    "usage: qelsim [--state DIR] COMMAND\n"
    "  seed KIND [ready|unready]  controller kind: modular (0x81), modular-previous (0x8f),\n"
    "                             monolithic (0x01), pumo5 (0x07) or a state byte\n"
    "  sensor NUM STATE | sensor NUM cc CODE\n"
    "  channel N lan|serial|absent|MEDIUM\n"
    "  show [KEY]                 stored records in hex\n"
    "  set KEY HEX | erase KEY\n"
    "  sel add HEX | sel load FILE | sel clear   SEL entries (16 bytes each; ids assigned)\n"
    "  sdr add HEX | sdr clear    SDR records (5-byte header and body, at most 64 bytes)\n"
    "  fault TARGET COUNT KIND [ARG]   add a fault rule (see sim_faults.h)\n"
    "  faults [clear]\n"
    "  log [clear]\n"
    "  account                    answers handed out and freed\n"
    "  reset                      clear the whole state\n";

struct Kind {
  const char* name;
  uint8_t state;
};

constexpr Kind kKinds[] = {
    {"modular", 0x81},
    {"modular-previous", 0x8F},
    {"monolithic", 0x01},
    {"pumo5", 0x07},
};

// Readiness: an unready controller answers the status sensor with this code.
constexpr uint8_t kUnreadyCode = 0xCB;

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool Number(const char* text, uint32_t max, uint32_t* value) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || errno != 0 || v > max) return false;
  *value = uint32_t(v);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "qelsim: %s\n", message.c_str());
  return 1;
}

bool PutBytes(const std::string& key, std::vector<uint8_t> bytes) { return StorePut(key, bytes); }

int Seed(const std::vector<std::string>& a) {
  if (a.size() < 2 || a.size() > 3) return Usage();
  uint32_t state = 0;
  bool found = false;
  for (const Kind& k : kKinds) {
    if (a[1] == k.name) {
      state = k.state;
      found = true;
    }
  }
  if (!found && !Number(a[1].c_str(), 0xFF, &state)) return Fail("unknown controller kind: " + a[1]);
  bool ready = true;
  if (a.size() == 3) {
    if (a[2] == "unready") ready = false;
    else if (a[2] != "ready") return Usage();
  }
  StateLock lock;
  PutBytes(SensorKey(kModuleStatusSensor), {0x00, kDefaultReadingFlags, uint8_t(state), 0x00});
  if (ready) StoreErase(SensorKey(kModuleStatusSensor, ".cc"));
  else PutBytes(SensorKey(kModuleStatusSensor, ".cc"), {kUnreadyCode});
  return 0;
}

int Sensor(const std::vector<std::string>& a) {
  uint32_t sensor = 0, value = 0;
  if (a.size() == 3 && Number(a[1].c_str(), 0xFF, &sensor) && Number(a[2].c_str(), 0xFF, &value)) {
    StateLock lock;
    StoreErase(SensorKey(uint8_t(sensor), ".cc"));
    return PutBytes(SensorKey(uint8_t(sensor)), {0x00, kDefaultReadingFlags, uint8_t(value), 0x00}) ? 0 : 1;
  }
  if (a.size() == 4 && a[2] == "cc" && Number(a[1].c_str(), 0xFF, &sensor) && Number(a[3].c_str(), 0xFF, &value)) {
    return PutBytes(SensorKey(uint8_t(sensor), ".cc"), {uint8_t(value)}) ? 0 : 1;
  }
  return Usage();
}

int Channel(const std::vector<std::string>& a) {
  uint32_t channel = 0, medium = 0;
  if (a.size() != 3 || !Number(a[1].c_str(), 0x0F, &channel)) return Usage();
  if (a[2] == "lan") medium = kMediumLan;
  else if (a[2] == "serial") medium = kMediumSerial;
  else if (a[2] == "absent") medium = 0;
  else if (!Number(a[2].c_str(), 0x7F, &medium)) return Usage();
  auto info = ChannelInfo(uint8_t(channel), uint8_t(medium));
  return PutBytes(ChannelKey(uint8_t(channel), "info"), {info.begin(), info.end()}) ? 0 : 1;
}

int Show(const std::vector<std::string>& a) {
  if (a.size() > 2) return Usage();
  StateLock lock;
  if (a.size() == 2) {
    std::vector<uint8_t> value;
    if (!StoreGet(a[1], &value)) return Fail("no record " + a[1]);
    std::printf("%s\n", HexBytes(value).c_str());
    return 0;
  }
  for (const std::string& key : StoreKeys()) {
    std::vector<uint8_t> value;
    StoreGet(key, &value);
    std::printf("%s %s\n", key.c_str(), HexBytes(value).c_str());
  }
  return 0;
}

int Set(const std::vector<std::string>& a) {
  std::vector<uint8_t> bytes;
  if (a.size() != 3) return Usage();
  if (!StoreKeyValid(a[1])) return Fail("bad key " + a[1]);
  if (!ParseHexBytes(a[2], &bytes)) return Fail("bad hex bytes: " + a[2]);
  return StorePut(a[1], bytes) ? 0 : 1;
}

int AddFault(const std::vector<std::string>& a) {
  if (a.size() < 4 || a.size() > 5) return Usage();
  std::string line = a[1] + " " + a[2] + " " + a[3] + (a.size() == 5 ? " " + a[4] : "");
  std::string error;
  if (!ParseFaultRule(line, &error)) return Fail(error);
  StateLock lock;
  AppendText(StatePath("faults"), line + "\n");
  return 0;
}

int PrintOrClear(const std::vector<std::string>& a, const char* file) {
  StateLock lock;
  if (a.size() == 2 && a[1] == "clear") {
    StateRemove(file);
    return 0;
  }
  if (a.size() != 1) return Usage();
  std::string text;
  ReadStateFile(StatePath(file), &text);
  std::fputs(text.c_str(), stdout);
  return 0;
}

int Account() {
  StateLock lock;
  uint64_t handed = AccountCount(AccountItem::kHanded);
  uint64_t freed = AccountCount(AccountItem::kFreed);
  uint64_t bad = AccountCount(AccountItem::kBadFree);
  std::printf("handed=%llu freed=%llu outstanding=%lld badfree=%llu\n", (unsigned long long)handed,
              (unsigned long long)freed, (long long)(handed - freed), (unsigned long long)bad);
  return 0;
}

// SEL and SDR repository records; "load" reads raw 16-byte entries.
int Repository(const std::vector<std::string>& a) {
  const bool sel = a[0] == "sel";
  if (a.size() == 2 && a[1] == "clear") {
    if (sel) SelErase();
    else SdrErase();
    return 0;
  }
  if (a.size() != 3) return Usage();
  std::vector<uint8_t> bytes;
  if (a[1] == "add") {
    if (!ParseHexBytes(a[2], &bytes)) return Fail("bad hex bytes: " + a[2]);
    uint16_t id = 0;
    if (!(sel ? SelAppend(bytes, &id) : SdrAppend(bytes, &id))) return Fail("record refused (size or repository full)");
    std::printf("%u\n", id);
    return 0;
  }
  if (a[1] == "load" && sel) {
    std::string text;
    if (!ReadTextFile(a[2], &text)) return Fail("cannot read " + a[2]);
    bytes.assign(text.begin(), text.end());
    size_t added = 0;
    if (!SelAppendMany(bytes, &added)) return Fail("file is not whole 16-byte entries, or the SEL is full");
    std::printf("%zu\n", added);
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() >= 2 && a[0] == "--state") {
    setenv("QELSIM_STATE", a[1].c_str(), 1);
    a.erase(a.begin(), a.begin() + 2);
  }
  if (a.empty()) return Usage();
  // A refused state directory is named once on stderr.
  if (!StateUsable()) return 1;
  const std::string& c = a[0];
  if (c == "seed") return Seed(a);
  if (c == "sensor") return Sensor(a);
  if (c == "channel") return Channel(a);
  if (c == "show") return Show(a);
  if (c == "set") return Set(a);
  if ((c == "sel" || c == "sdr") && a.size() >= 2) return Repository(a);
  if (c == "erase" && a.size() == 2) return StoreErase(a[1]) ? 0 : Fail("no record " + a[1]);
  if (c == "fault") return AddFault(a);
  if (c == "faults") return PrintOrClear(a, "faults");
  if (c == "log") return PrintOrClear(a, "requests.log");
  if (c == "account" && a.size() == 1) return Account();
  if (c == "reset" && a.size() == 1) {
    StateClear();
    return 0;
  }
  return Usage();
}
