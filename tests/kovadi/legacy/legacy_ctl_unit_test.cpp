// The older engine's own controller commands against a fake transport and a
// fake host: version order, every transport and controller failure, and
// setqel's copies of the host's clock, names and OS type.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_ctl.h"
#include "legacy_argv.h"

namespace {

using legacy_test::Argv;

// The fake controller: answers by command text and by object address.
struct Fake {
  // A nonzero value makes the matching fake return it at once, before it writes an answer or a
  // status and before anything goes into sent.
  LibqelStatus nameFails = 0;
  LibqelStatus getFails = 0;
  LibqelStatus setFails = 0;
  // These travel in *status while the call itself returns 0, so a test can tell a controller's
  // refusal from a failed transport.
  uint32_t getStatus = 0;
  uint32_t setStatus = 0;
  std::string firmware = "FIRMWARE_REVISION=3.10\n";
  // Keys are "group.object.index", as Key builds them. An object no test has set reads as an empty
  // string, since operator[] creates it.
  std::map<std::string, std::string> objects;
  // Holds command texts and object writes in the order they arrived. Reads are not recorded, so
  // tests that compare the whole list need not count them.
  std::vector<std::string> sent;
} g_fake;

LibqelStatus FakeInit() { return 0; }
void FakeUninit() {}
LibqelStatus FakeName(uint32_t, const char* command, char* out, uint32_t size, uint32_t* status) {
  if (g_fake.nameFails) return g_fake.nameFails;
  // Recorded after the failure check, so a command that met nameFails leaves no trace here.
  g_fake.sent.push_back(command);
  const std::string answer = std::string(command) == "p3debug propget FIRMWARE_REVISION" ? g_fake.firmware : "done\n";
  std::snprintf(out, size, "%s", answer.c_str());
  *status = 0;
  return 0;
}
std::string Key(uint32_t group, uint32_t object, uint32_t index) {
  return std::to_string(group) + "." + std::to_string(object) + "." + std::to_string(index);
}
LibqelStatus FakeGet(uint32_t, uint32_t group, uint32_t object, uint32_t index, char* out, uint32_t size,
                     uint32_t* status) {
  if (g_fake.getFails) return g_fake.getFails;
  std::snprintf(out, size, "%s", g_fake.objects[Key(group, object, index)].c_str());
  *status = g_fake.getStatus;
  return 0;
}
LibqelStatus FakeSet(uint32_t, uint32_t group, uint32_t object, uint32_t index, const char* value,
                     uint32_t* status) {
  if (g_fake.setFails) return g_fake.setFails;
  // Recorded before the status is handed back, so a write refused through setStatus still shows
  // up. The value is not stored in objects, and a later read gives the old one.
  g_fake.sent.push_back("set " + Key(group, object, index) + "=" + value);
  *status = g_fake.setStatus;
  return 0;
}

// The fake host and the writes that reach the controller through it.
uint32_t g_hostTime = 0x5F000000;
std::vector<std::string> g_hostWrites;
// Read by HostTime and HostName alone; OsName and OsType succeed whatever it holds.
LibqelStatus g_hostFails = 0;
// The outputs are filled even when the call fails. The offset -3600 appears as 0xFFFFF1F0 where
// setqel prints it in hexadecimal.
LibqelStatus HostTime(uint32_t* t, int32_t* o) { return *t = g_hostTime, *o = -3600, g_hostFails; }
// Any nonzero g_hostFails becomes -1 here, which is why the host name error reads RC=-1 while the
// clock error shows the number itself.
int32_t HostName(char* b) { return std::snprintf(b, 256, "host-a"), g_hostFails ? -1 : 0; }
LibqelStatus OsName(char* b) { return std::snprintf(b, 256, "Os X"), 0; }
LibqelStatus OsType(uint32_t* t) { return *t = 3, 0; }
LibqelStatus SetTime(uint32_t, uint32_t t, int32_t o) {
  return g_hostWrites.push_back("time " + std::to_string(t) + " " + std::to_string(o)), 0;
}
LibqelStatus SetHost(uint32_t, const char* v) { return g_hostWrites.push_back(std::string("host ") + v), 0; }
// The controller refuses the OS name with 7.
LibqelStatus SetOsNameRefused(uint32_t, const char* v) { return g_hostWrites.push_back(std::string("os ") + v), 7; }
LibqelStatus SetOsName(uint32_t, const char* v) { return g_hostWrites.push_back(std::string("os ") + v), 0; }
LibqelStatus SetOsType(uint32_t, uint32_t v) { return g_hostWrites.push_back("type " + std::to_string(v)), 0; }

class Ctl : public testing::Test {
 protected:
  // Fakes and engine globals outlive a test, so each test starts by setting them all again. The
  // transport has to be in place before libqelInit, and the host record is finished before the
  // engine is pointed at it.
  void SetUp() override {
    g_fake = Fake{};
    // setqeltime reads this object before it builds its command: with "3" the command carries -R,
    // with "4" it does not.
    g_fake.objects["1.2.0"] = "3";
    g_hostWrites.clear();
    g_hostFails = 0;
    g_hostTime = 0x5F000000;
    // Lets both normal output and errors reach the screen; the exact output comparisons depend on
    // it.
    g_verbo = 3;
    g_bRemote = 0;
    card_type = kCardPumo3;
    LibqelUseTransportOps({FakeInit, FakeUninit, FakeName, FakeGet, FakeSet, nullptr, nullptr});
    ASSERT_EQ(libqelInit(), 0u);
    // Starts from the library's full record and replaces just the host functions, so the remaining
    // entries stay as the library set them.
    host = *spadm_lib();
    host.libqelGetHostTime = HostTime;
    host.libqelGetHostName = HostName;
    host.libqelGetOsName = OsName;
    host.libqelGetOsType = OsType;
    host.libqelSetTime = SetTime;
    host.libqelSetHostName = SetHost;
    host.libqelSetOsName = SetOsName;
    host.libqelSetOsType = SetOsType;
    // The engine gets a pointer, not a copy of its own: a test that changes host afterwards
    // changes what the next handler run sees.
    spadm_ctl_use_lib(&host);
  }
  void TearDown() override {
    // host is a member of the fixture, so the engine must let go of it before the fixture is
    // destroyed.
    spadm_ctl_use_lib(nullptr);
    libqelUninit();
  }

  // Runs one handler as the dispatcher would: (result, standard output).
  std::pair<int, std::string> Run(int (*handler)(int, char**), std::vector<std::string> words) {
    // The prefix is built from words[0] here because the next line moves the words away.
    std::snprintf(g_hdr_str, sizeof g_hdr_str, "kovadi %s:", words[0].c_str());
    Argv a(std::move(words));
    testing::internal::CaptureStdout();
    const int rc = handler(a.argc(), a.argv());
    return {rc, testing::internal::GetCapturedStdout()};
  }

  LibqelInterfaceRecord host{};
};

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Covers numeric parts (3.3 is below 3.20, as 3 < 20), a part left out counting as zero (2 equals
// 2.0), letters after a number ranking higher (2.0a above 2.0), and a number too long for 64 bits
// still ranking above 1.
TEST(SpadmVersions, DottedPartsCompareAsNumbers) {
  struct Row {
    const char* a;
    const char* b;
    int order;
  } rows[] = {
      {"10.0", "2.0", 1}, {"1.9", "2.0", -1}, {"2.0", "2.0", 0},  {"3.1", "3.20", -1},     {"3.20", "3.20", 0},
      {"3.3", "3.20", -1}, {"2.0a", "2.0", 1}, {"", "2.0", -1},   {"2", "2.0", 0},         {"2.0.1", "2.0", 1},
      {"99999999999999999999", "1", 1},       {"v2", "1.0", -1}, {"3.20b", "3.20a", 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(spadm_compare_versions(r.a, r.b), r.order) << r.a << " " << r.b;
    // Swapping the operands must flip the sign, so each row also checks the opposite order.
    EXPECT_EQ(spadm_compare_versions(r.b, r.a), -r.order) << r.b << " " << r.a;
  }
}

TEST_F(Ctl, TransportFailuresArePrintedAndReturned) {
  using Handler = int (*)(int, char**);
  struct Row {
    Handler handler;
    std::vector<std::string> words;
    // Most handlers hand back the transport's own code; serveraction turns it into kSpadmRefused.
    int result;
  } rows[] = {
      {spadm_prefixed, {"testemail", "-i", "1"}, int(kLibqelReadFailed)},
      {spadm_getqeltime, {"getqeltime"}, int(kLibqelReadFailed)},
      {spadm_qelreset, {"qelreset", "soft"}, int(kLibqelReadFailed)},
      {spadm_clearasrscreen, {"clearasrscreen"}, int(kLibqelReadFailed)},
      {spadm_localauthenable, {"localauthenable"}, int(kLibqelReadFailed)},
      {spadm_serveraction, {"serveraction", "powerup"}, kSpadmRefused},
  };
  g_fake.nameFails = kLibqelReadFailed;
  for (Row& r : rows) {
    auto [rc, out] = Run(r.handler, r.words);
    EXPECT_EQ(rc, r.result) << r.words[0];
    EXPECT_TRUE(Has(out, "kovadi " + r.words[0] + ": ERROR")) << out;
  }
  // With commands working again, localauthenable gets past its version question and fails at the
  // object read instead.
  g_fake.nameFails = 0;
  g_fake.getFails = kLibqelTimeout;
  auto [rc, out] = Run(spadm_testtrap, {"testtrap", "-i", "2"});
  EXPECT_EQ(rc, int(kLibqelTimeout));
  EXPECT_TRUE(Has(out, "kovadi testtrap: ERROR")) << out;
  std::tie(rc, out) = Run(spadm_localauthenable, {"localauthenable"});
  EXPECT_EQ(rc, int(kLibqelTimeout));
  std::tie(rc, out) = Run(spadm_setqeltime, {"setqeltime", "-u", "5"});
  // setqeltime puts the transport's code in its message but returns kSpadmRefused, unlike testtrap
  // and localauthenable above.
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "kovadi setqeltime: ERROR: objectIdGet failure for pfTypeStr RC = " +
                           std::to_string(kLibqelTimeout) + "\n"))
      << out;
  g_fake.getFails = 0;
  // Reads work now, so the failure comes from the write of the new setting.
  g_fake.setFails = kLibqelTimeout;
  std::tie(rc, out) = Run(spadm_localauthenable, {"localauthenable", "TRUE"});
  EXPECT_EQ(rc, int(kLibqelTimeout));
  // Nothing but the version questions of the two localauthenable runs went out.
  EXPECT_EQ(g_fake.sent, std::vector<std::string>(2, "p3debug propget FIRMWARE_REVISION"));
}

TEST_F(Ctl, ControllerRefusalsOfObjects) {
  // The transport succeeds and the controller answers with status 3, so handlers must look at the
  // status and not just at the return value.
  g_fake.getStatus = 3;
  auto [rc, out] = Run(spadm_localauthenable, {"localauthenable"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "kovadi localauthenable: FIRMWARE: Failure reading localauthenable internal setting.\n"));
  std::tie(rc, out) = Run(spadm_setqeltime, {"setqeltime", "-u", "5"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "objectIdGet failure for pfTypeStr RC = 3\n")) << out;
  // A trap entry the controller cannot read is not configured.
  std::tie(rc, out) = Run(spadm_testtrap, {"testtrap", "-i", "2"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "trap with index 2 is not configured properly")) << out;
  g_fake.getStatus = 0;
  g_fake.setStatus = 4;
  std::tie(rc, out) = Run(spadm_localauthenable, {"localauthenable", "false"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "kovadi localauthenable: FIRMWARE: Failure writing localauthenable setting.\n"));
  // The word was given in lower case and goes out as FALSE. It is in the list although status 4
  // refused it.
  EXPECT_EQ(g_fake.sent.back(), "set 18.13.0=FALSE");
}

TEST_F(Ctl, SetqeltimeFromTheHostClock) {
  g_hostTime = 3000000000u;  // past 2038: still unsigned
  auto [rc, out] = Run(spadm_setqeltime, {"setqeltime", "-s"});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g_fake.sent.back(), "setgmt -R -u 3000000000 -o -3600");
  g_fake.objects["1.2.0"] = "4";
  std::tie(rc, out) = Run(spadm_setqeltime, {"setqeltime", "-s"});
  EXPECT_EQ(g_fake.sent.back(), "setgmt -u 3000000000 -o -3600");
  g_hostFails = 9;
  // A failed clock read must stop the command before anything is sent, so the count may not grow.
  const size_t before = g_fake.sent.size();
  std::tie(rc, out) = Run(spadm_setqeltime, {"setqeltime", "-s"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_TRUE(Has(out, "kovadi setqeltime: ERROR: getting time from OS RC=9\n")) << out;
  EXPECT_EQ(g_fake.sent.size(), before);
}

// Output is compared whole and writes in order. 0x5F000000 on the screen is 1593835520 in the
// write. The PUMO 4 row leaves the time out by default but refuses an explicit -t, -d shows values
// without writing, and -Th still handles the name before the type, so option order does not
// matter.
TEST_F(Ctl, SetqelCopiesTheHost) {
  struct Row {
    uint32_t card;
    std::vector<std::string> words;
    int result;
    std::string output;
    std::vector<std::string> writes;
  } rows[] = {
      {kCardPumo3, {"setqel"}, 0,
       "\nHost parameters written to QEL:\nOS utc time=0x5F000000 offset=0xFFFFF1F0\nHost Name=host-a\n"
       "OS Name=Os X\nOS Type=0x3\n",
       {"time 1593835520 -3600", "host host-a", "os Os X", "type 3"}},
      {kCardPumo4, {"setqel"}, 0, "\nHost parameters written to QEL:\nHost Name=host-a\nOS Name=Os X\nOS Type=0x3\n",
       {"host host-a", "os Os X", "type 3"}},
      {kCardPumo3, {"setqel", "-d"}, 0,
       "\nReading Host parameters only:\nOS utc time=0x5F000000 offset=0xFFFFF1F0\nHost Name=host-a\n"
       "OS Name=Os X\nOS Type=0x3\n",
       {}},
      {kCardPumo3, {"setqel", "-Th"}, 0, "\nHost parameters written to QEL:\nHost Name=host-a\nOS Type=0x3\n",
       {"host host-a", "type 3"}},
      {kCardPumo4, {"setqel", "-t"}, kSpadmRefused, "kovadi setqel: ERROR: -t is not a valid option for the target QEL\n",
       {}},
      {kCardPumo3, {"setqel", "-x"}, kSpadmRefused, "kovadi setqel: ERROR: illegal option -- x\n", {}},
  };
  for (Row& r : rows) {
    // SetUp runs once for the whole table, so each row has to drop the writes of the one before.
    g_hostWrites.clear();
    card_type = r.card;
    auto [rc, out] = Run(spadm_setqel, r.words);
    EXPECT_EQ(rc, r.result) << r.words.size();
    EXPECT_EQ(out, r.output);
    EXPECT_EQ(g_hostWrites, r.writes);
  }
  // Remote use is refused even with -d, which would write nothing.
  g_bRemote = 1;
  auto [rc, out] = Run(spadm_setqel, {"setqel", "-d"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_EQ(out, "kovadi:ERROR: The setqel command is not available for remote QEL administration.\n");
}

TEST_F(Ctl, SetqelFailuresStopAtTheItem) {
  g_hostFails = 1;
  auto [rc, out] = Run(spadm_setqel, {"setqel", "-h", "-o"});
  EXPECT_EQ(rc, kSpadmRefused);
  // The whole output is the error: no heading is printed once an item fails.
  EXPECT_EQ(out, "kovadi setqel: ERROR: getting hostname from OS RC=-1\n");
  g_hostFails = 0;
  host.libqelSetOsName = SetOsNameRefused;
  std::tie(rc, out) = Run(spadm_setqel, {"setqel", "-h", "-o", "-T"});
  EXPECT_EQ(rc, kSpadmRefused);
  EXPECT_EQ(out, "kovadi setqel: ERROR: setting OS name to QEL RC=7\n");
  // The host name written before the refusal stays written, the refused OS name is listed because
  // the fake records first, and the type is never attempted.
  EXPECT_EQ(g_hostWrites, (std::vector<std::string>{"host host-a", "os Os X"}));

  // An operation the library lacks, for reading and for writing.
  struct Missing {
    // Removes one function from the record; option then selects the item that needs it.
    std::function<void(LibqelInterfaceRecord&)> clear;
    const char* option;
    const char* text;
  } rows[] = {
      {[](LibqelInterfaceRecord& l) { l.libqelGetHostTime = nullptr; }, "-t", "GetOsTime function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelSetTime = nullptr; }, "-t", "SetTimeOnPumo function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelGetHostName = nullptr; }, "-h", "GetOsHostname function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelSetHostName = nullptr; }, "-h", "SetHostnameOnPumo function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelGetOsName = nullptr; }, "-o", "GetOsName function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelSetOsName = nullptr; }, "-o", "SetOsNameOnPumo function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelGetOsType = nullptr; }, "-T", "GetOsType function invalid"},
      {[](LibqelInterfaceRecord& l) { l.libqelSetOsType = nullptr; }, "-T", "SetOsTypeOnPumo function invalid"},
  };
  // Taken after SetOsNameRefused was put in, so that writer is still part of it. No row gets as
  // far as calling it: both -o rows lack the reader or the writer.
  const LibqelInterfaceRecord full = host;
  for (Missing& m : rows) {
    // Restores the function removed by the previous row, so each run lacks exactly one. Assigning
    // to host keeps the engine's pointer valid.
    host = full;
    m.clear(host);
    std::tie(rc, out) = Run(spadm_setqel, {"setqel", m.option});
    EXPECT_EQ(rc, kSpadmRefused) << m.text;
    EXPECT_EQ(out, std::string("kovadi setqel: ERROR: ") + m.text + " for current OS\n");
  }
  // Shown only, a missing writer does not matter.
  host = full;
  host.libqelSetHostName = nullptr;
  std::tie(rc, out) = Run(spadm_setqel, {"setqel", "-h", "-d"});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "\nReading Host parameters only:\nHost Name=host-a\n");
}

}  // namespace
