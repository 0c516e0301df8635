// qelsim: the control program of the simulated controller behind
// libzqhipm.so.8. It seeds a controller kind, shows and sets stored
// records, writes the fault script and reads the request log and the
// answer account, all in the state directory of QELSIM_STATE (or --state).
#include <sys/stat.h>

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

// The state byte is what Seed writes as the third byte of the module status sensor's record.
struct Kind {
  const char* name;
  uint8_t state;
};

// Seed looks names up here before it tries a number. A new row works at once, but kUsage lists the
// kinds by hand and must be kept in step.
constexpr Kind kKinds[] = {
    {"modular", 0x81},
    {"modular-previous", 0x8F},
    {"monolithic", 0x01},
    {"pumo5", 0x07},
};

// Readiness: an unready controller answers the status sensor with this code.
constexpr uint8_t kUnreadyCode = 0xCB;

// Exit status 2 means a malformed command line; Fail returns 1 for a command that was understood
// but could not be carried out.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Base 0 takes decimal, 0x hex and, with a leading 0, octal, so "010" is 8. The value is written
// only on success, and the range is 0 to max inclusive.
bool Number(const char* text, uint32_t max, uint32_t* value) {
  char* end = nullptr;
  // strtoul sets errno on overflow but never clears it, so an older error would otherwise make a
  // good number fail.
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 0);
  // The first test refuses text without digits, the second text left over after the number, such
  // as the "g" of "0x8g".
  if (end == text || *end != '\0' || errno != 0 || v > max) return false;
  *value = uint32_t(v);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "qelsim: %s\n", message.c_str());
  return 1;
}

// Taking a vector lets callers write a short record as a braced list of bytes.
bool PutBytes(const std::string& key, std::vector<uint8_t> bytes) { return StorePut(key, bytes); }

// What a controller of every kind holds when it leaves the factory: its own
// server certificate (self-signed, valid 2026 to 2046), a few SEL records
// of several kinds, the sessions of its users, and the folder of the flash
// engine (libipmi.so.1).
constexpr const char kServerCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIID2zCCAsOgAwIBAgIUeeQ6z5fRDWyKQzCzYjOMwr0ZOUcwDQYJKoZIhvcNAQEL\n"
    "BQAwfTELMAkGA1UEBhMCVVMxDjAMBgNVBAgMBVRleGFzMRMwEQYDVQQHDApSb3Vu\n"
    "ZCBSb2NrMRUwEwYDVQQKDAxRZWwgU3RhbmQtaW4xHDAaBgNVBAsME1JlbW90ZSBB\n"
    "Y2Nlc3MgR3JvdXAxFDASBgNVBAMMC3FlbC1zdGFuZGluMB4XDTI2MDEwMTAwMDAw\n"
    "MFoXDTQ2MDEwMTAwMDAwMFowfTELMAkGA1UEBhMCVVMxDjAMBgNVBAgMBVRleGFz\n"
    "MRMwEQYDVQQHDApSb3VuZCBSb2NrMRUwEwYDVQQKDAxRZWwgU3RhbmQtaW4xHDAa\n"
    "BgNVBAsME1JlbW90ZSBBY2Nlc3MgR3JvdXAxFDASBgNVBAMMC3FlbC1zdGFuZGlu\n"
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAyz57ibaOpxEXqbGlABC6\n"
    "9h2l8nXZjMZ+BXgCHPOQv8u1Qp/jeFvmwJbp2ibXw7wwzflRBzKVvfxkARVWaTzp\n"
    "XzK0ebaws7IpLYnNDLzIbEtM5mrqhfCM2cmJlYumSImSDGbr6t/alDBOhWN6qQie\n"
    "JuZkr0Umw9hYqUx5lhoKxFS9LaWqc2rz43TQ9CkTeWHBnHA8fEugxAYCabHGBWog\n"
    "WHsMTpKyEDFLOxNjw6nLawvA6hbE2J8E9jdhbWCTCG2F9ZJkINrQsOVNra2hAkQH\n"
    "lvQPA2uE2y2qp4ySwNTXjg+1hk8mCaUuCZLndjme6CCknS8FNwpEOOPCJnsGyaIT\n"
    "UQIDAQABo1MwUTAdBgNVHQ4EFgQUQk6GBGml0sCrHUzUImvcEhBSKkEwHwYDVR0j\n"
    "BBgwFoAUQk6GBGml0sCrHUzUImvcEhBSKkEwDwYDVR0TAQH/BAUwAwEB/zANBgkq\n"
    "hkiG9w0BAQsFAAOCAQEANnjIHzX5LPIbm1cCtEnMe56/9/cfnj+N5qJrrmODhJV2\n"
    "4FKznJ7bTpbJMNota+Bx2NyvZVaTOLDGbKvjTPzUeIVRZ+C1BiIh7IuqoMmj8alG\n"
    "oFcFfjOYuxP62DaXFM5X++49TIrTTVzVo9FSlhvYuB/LvXmz5j1Cqh+mDwI15ZFt\n"
    "OsaHviIMQOsyZg5ZOUN98eG2iUzP55jiRVr7+3VBZmfy4vHkghjOasTIdMUzhIlo\n"
    "b+iYrhnXabT1jMcb6qrmiF2ujkpawroFD0tOwANMVR/FpzjYxdPSVKhjzFEEP8Ox\n"
    "xBSJBOHMU3F+uRBsKAiPh55tuiDrJBg9W6NsRkHPpA==\n"
    "-----END CERTIFICATE-----\n";

// Seeded times are offsets from this constant instead of the clock, so every seeding writes the
// same times: SEL records up to 5400 seconds later, session logins up to 9000.
constexpr uint32_t kSeedTime = 1798275600;  // 12/26/2026 09:00:00 UTC

// A system event record: generator 0x20, event message revision 4.
std::vector<uint8_t> SystemEvent(uint32_t time, uint8_t sensorType, uint8_t sensor, uint8_t eventType,
                                 std::initializer_list<uint8_t> data) {
  // The first two bytes are the record id, left 0 because ids are assigned on appending. The time
  // goes low byte first. These are 13 bytes, so data must hold exactly three to make the 16 of a
  // SEL entry.
  std::vector<uint8_t> e = {0, 0, 0x02, uint8_t(time), uint8_t(time >> 8), uint8_t(time >> 16), uint8_t(time >> 24),
                            0x20, 0x00, 0x04, sensorType, sensor, eventType};
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

// Entries are listed oldest first, which is the order SeedContent appends them in. The two power
// supply records share sensor 0x62 and differ in bit 7 of the event type: 0x6F reports the
// failure, and 0xEF (0x6F | 0x80) its end.
std::vector<std::vector<uint8_t>> SeedSel() {
  const uint32_t t = kSeedTime;
  std::vector<std::vector<uint8_t>> sel = {
      SystemEvent(t, 0x10, 0x72, 0x6F, {0x02, 0xFF, 0xFF}),            // the log was cleared
      SystemEvent(t + 900, 0x01, 0x30, 0x01, {0x59, 0x5A, 0x55}),      // temperature above its critical threshold
      SystemEvent(t + 1800, 0x08, 0x62, 0x6F, {0x01, 0xFF, 0xFF}),     // power supply failure
      SystemEvent(t + 2700, 0x0C, 0x01, 0x6F, {0xA0, 0x00, 0x01}),     // correctable memory errors at DIMM A1
      SystemEvent(t + 3600, 0x08, 0x62, 0xEF, {0x01, 0xFF, 0xFF}),     // the power supply failure ended
  };
  // An OEM record with a time stamp: the maker's enterprise number and its own data.
  const uint32_t oem = t + 5400;
  // It shares the id, type and time layout of SystemEvent, then has three bytes of enterprise
  // number, low byte first, and six of data: 7 + 3 + 6 = 16.
  sel.push_back({0, 0, 0xC1, uint8_t(oem), uint8_t(oem >> 8), uint8_t(oem >> 16), uint8_t(oem >> 24), 0xA2, 0x02,
                 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  return sel;
}

// One session as the controller lists it: type, login time, address, flags,
// user, no address text, id.
void AppendSession(std::vector<uint8_t>* table, uint8_t type, uint32_t time, std::initializer_list<uint8_t> ip,
                   uint8_t flags, const std::string& user, uint16_t id) {
  // Entries vary in length and follow each other without a separator, so a reader finds the next
  // one through the length bytes. For "root" an entry takes 1 + 4 + 4 + 1 + 1 + 4 + 1 + 2 = 18
  // bytes, for "admin" 19.
  table->push_back(type);
  for (int shift = 0; shift < 32; shift += 8) table->push_back(uint8_t(time >> shift));
  table->insert(table->end(), ip.begin(), ip.end());
  table->push_back(flags);
  // The length is a single byte, so a user name may have at most 255 characters.
  table->push_back(uint8_t(user.size()));
  table->insert(table->end(), user.begin(), user.end());
  // This is the length of the address text; being 0, no text follows and the id comes next.
  table->push_back(0);
  table->push_back(uint8_t(id));
  table->push_back(uint8_t(id >> 8));
}

// A failed step clears ok but does not stop the later ones, so as much as possible is written and
// the caller gets one verdict.
bool SeedContent() {
  // sizeof counts the closing NUL of the literal; the - 1 keeps it out of the stored certificate
  // text.
  bool ok = PutBytes("file.22.1", std::vector<uint8_t>(kServerCertificate, kServerCertificate + sizeof kServerCertificate - 1));
  // Erasing first keeps a repeated seed at six records instead of adding six more each time.
  SelErase();
  // The append stands left of && so that it runs even after an earlier failure; the other way
  // round, the first failure would skip the remaining records.
  for (const std::vector<uint8_t>& entry : SeedSel()) ok = SelAppend(entry) && ok;
  std::vector<uint8_t> sessions;
  AppendSession(&sessions, 5, kSeedTime + 3600, {127, 0, 0, 1}, 0, "root", 1);       // KOVADI
  AppendSession(&sessions, 4, kSeedTime + 7200, {192, 168, 0, 10}, 3, "admin", 2);   // GUI
  AppendSession(&sessions, 3, kSeedTime + 9000, {192, 168, 0, 20}, 0, "root", 5);    // SSH
  ok = PutBytes("sessions", sessions) && ok;
  const std::string flash = StateDir() + "/flash";
  // A folder left by an earlier seed is accepted along with its contents. Mode 0700 gives access
  // to the owner alone.
  if (mkdir(flash.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "qelsim: cannot make %s: %s\n", flash.c_str(), std::strerror(errno));
    ok = false;
  }
  return ok;
}

// a[0] is the command word itself, so two or three elements mean one or two arguments. Both
// arguments are checked before the lock is taken, so a mistyped command changes nothing.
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
  // A name missing from the table may still be a state byte: "0x81" seeds the same controller as
  // "modular".
  if (!found && !Number(a[1].c_str(), 0xFF, &state)) return Fail("unknown controller kind: " + a[1]);
  bool ready = true;
  if (a.size() == 3) {
    if (a[2] == "unready") ready = false;
    else if (a[2] != "ready") return Usage();
  }
  // The lock is held to the end of the function, so the sensor record, its completion code and the
  // seeded content are all written under it.
  StateLock lock;
  PutBytes(SensorKey(kModuleStatusSensor), {0x00, kDefaultReadingFlags, uint8_t(state), 0x00});
  // Erasing the code undoes an earlier "unready". An unready controller keeps its state byte in
  // the sensor record and has the code stored beside it, under the ".cc" key.
  if (ready) StoreErase(SensorKey(kModuleStatusSensor, ".cc"));
  else PutBytes(SensorKey(kModuleStatusSensor, ".cc"), {kUnreadyCode});
  return SeedContent() ? 0 : Fail("the controller's records could not be written");
}

// The number of words tells the two forms apart: three set a reading, four with "cc" set a
// completion code. Arguments that fit neither form, or exceed 0xFF, end in the usage text.
int Sensor(const std::vector<std::string>& a) {
  uint32_t sensor = 0, value = 0;
  if (a.size() == 3 && Number(a[1].c_str(), 0xFF, &sensor) && Number(a[2].c_str(), 0xFF, &value)) {
    StateLock lock;
    // A code set earlier is removed along with the change of state; otherwise it would remain
    // stored next to the new reading. The "cc" form below leaves the reading in place.
    StoreErase(SensorKey(uint8_t(sensor), ".cc"));
    return PutBytes(SensorKey(uint8_t(sensor)), {0x00, kDefaultReadingFlags, uint8_t(value), 0x00}) ? 0 : 1;
  }
  if (a.size() == 4 && a[2] == "cc" && Number(a[1].c_str(), 0xFF, &sensor) && Number(a[3].c_str(), 0xFF, &value)) {
    return PutBytes(SensorKey(uint8_t(sensor), ".cc"), {uint8_t(value)}) ? 0 : 1;
  }
  return Usage();
}

// "absent" stores a record with medium 0 instead of erasing the channel's record. Channels go up
// to 15, and a medium given as a number up to 0x7F.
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

// With a key, a missing record is an error and the hex stands alone on its line; without one, each
// line is the key, a space and the hex.
int Show(const std::vector<std::string>& a) {
  if (a.size() > 2) return Usage();
  // One lock covers both the list of keys and the reading of their values.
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

// Key and bytes are checked separately so that each has its own message, and nothing is stored
// unless both pass. The bytes are not checked against the layout the key's reader expects.
int Set(const std::vector<std::string>& a) {
  std::vector<uint8_t> bytes;
  if (a.size() != 3) return Usage();
  if (!StoreKeyValid(a[1])) return Fail("bad key " + a[1]);
  if (!ParseHexBytes(a[2], &bytes)) return Fail("bad hex bytes: " + a[2]);
  return StorePut(a[1], bytes) ? 0 : 1;
}

int AddFault(const std::vector<std::string>& a) {
  if (a.size() < 4 || a.size() > 5) return Usage();
  // The words are joined by single spaces into one line of the fault script; the argument and its
  // space are left out when there is none.
  std::string line = a[1] + " " + a[2] + " " + a[3] + (a.size() == 5 ? " " + a[4] : "");
  std::string error;
  // The rule is parsed before the file is touched, so a refused one leaves the script as it was.
  if (!ParseFaultRule(line, &error)) return Fail(error);
  StateLock lock;
  AppendText(StatePath("faults"), line + "\n");
  return 0;
}

// The fault script and the request log share this code. The file is a name within the state
// directory: StateRemove takes the bare name, while reading needs the path from StatePath.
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

// The counters are read under one lock so that their difference belongs to one moment. It is
// printed signed: 3 handed out and 5 freed show as outstanding=-2.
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
  // main sends only "sel" and "sdr" here, so anything that is not "sel" means the SDR repository.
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
    // The id given to the new record is printed in decimal, although the record itself was entered
    // in hex.
    std::printf("%u\n", id);
    return 0;
  }
  // Only the SEL can be loaded from a file; "sdr load" falls through to the usage text.
  if (a[1] == "load" && sel) {
    std::string text;
    if (!ReadTextFile(a[2], &text)) return Fail("cannot read " + a[2]);
    // The file is binary, so the string is copied by its length; zero bytes inside an entry do not
    // end it.
    bytes.assign(text.begin(), text.end());
    size_t added = 0;
    // The whole file goes over in a single call, and the size must be a multiple of 16: one of 40
    // bytes is refused.
    if (!SelAppendMany(bytes, &added)) return Fail("file is not whole 16-byte entries, or the SEL is full");
    std::printf("%zu\n", added);
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  // The option counts only as the first word. It is put into the environment before StateUsable
  // runs, and the final 1 lets it override a QELSIM_STATE already set. Both words are then
  // removed, so that a[0] is the command in either case.
  if (a.size() >= 2 && a[0] == "--state") {
    setenv("QELSIM_STATE", a[1].c_str(), 1);
    a.erase(a.begin(), a.begin() + 2);
  }
  if (a.empty()) return Usage();
  // A refused state directory is named once on stderr.
  if (!StateUsable()) return 1;
  // The reference points into a, which must not be changed from here on; the erase above has to
  // come first.
  const std::string& c = a[0];
  if (c == "seed") return Seed(a);
  if (c == "sensor") return Sensor(a);
  if (c == "channel") return Channel(a);
  if (c == "show") return Show(a);
  if (c == "set") return Set(a);
  // Repository reads a[1], so a bare "sel" or "sdr" goes to the usage text.
  if ((c == "sel" || c == "sdr") && a.size() >= 2) return Repository(a);
  if (c == "erase" && a.size() == 2) return StoreErase(a[1]) ? 0 : Fail("no record " + a[1]);
  if (c == "fault") return AddFault(a);
  if (c == "faults") return PrintOrClear(a, "faults");
  if (c == "log") return PrintOrClear(a, "requests.log");
  // Account and StateClear take no arguments, so extra words are caught here: "reset now" prints
  // the usage text and clears nothing.
  if (c == "account" && a.size() == 1) return Account();
  if (c == "reset" && a.size() == 1) {
    StateClear();
    return 0;
  }
  return Usage();
}
