// The management channel, device table and admin command dispatcher of
// CNVMeInterface against the simulated driver.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "device/nvme_interface.h"
#include "sim_fixture.h"
#include "vmkmgmt.h"

namespace {

using ChannelTest = SimulatedDriverTest;

// Runs CNVMeInterface against a driver whose adapters and faults come from a state text. Most
// tests write that text first, load the device table with InitDevNames, open an adapter with
// InitHandle, send requests and close with DeInit. They then compare return codes, the count of
// open handles and the log of requests that reached the driver. Exported copies the table's names
// into strings and frees each one with delete[], because ExportDeviceList hands their ownership to
// the caller.
std::vector<std::string> Exported(CNVMeInterface& nvme) {
  std::vector<char*> names;
  int count = -1;
  EXPECT_EQ(nvme.ExportDeviceList(names, &count), 0u);
  std::vector<std::string> out;
  for (char* n : names) {
    out.emplace_back(n);
    delete[] n;
  }
  EXPECT_EQ(count, int(out.size()));
  return out;
}

// The driver's record is read within its 64 entries of 80 bytes; names
// fill their 32-byte fields without a terminating zero.
TEST(AdapterList, CountAndNamesStayInsideTheRecord) {
  // A count above 64 is cut to 64, so 65 and 0xFFFFFFFF both give 64 and no index can pass the
  // last entry.
  nvme_adapter_list list{};
  for (uint32_t count : {0u, 63u, 64u, 65u, 0xFFFFFFFFu}) {
    qel::PutLe32(list.bytes, count);
    EXPECT_EQ(AdapterCount(list), std::min(count, 64u)) << count;
  }
  // The last entry starts at 4 + 63 * 80 = 5044 and holds two 32-byte names, then the state at
  // offset 64. With both names filled completely, a reader that looked for a terminating zero
  // would run from one field into the next.
  uint8_t* last = list.bytes + 4 + 63 * 80;
  std::memset(last, 'n', 32);
  std::memset(last + 32, 'm', 32);
  qel::PutLe32(last + 64, 7);
  const AdapterEntry entry = GetAdapterEntry(list, 63);
  EXPECT_EQ(entry.name, std::string(32, 'n'));
  EXPECT_EQ(entry.mgmtName, std::string(32, 'm'));
  EXPECT_EQ(entry.state, 7u);
  last[31] = 0;
  EXPECT_EQ(GetAdapterEntry(list, 63).name, std::string(31, 'n'));
}

TEST_F(ChannelTest, TableKeepsTheFirstTenNamesCutToNineCharacters) {
  std::string state;
  // Eleven adapters are listed: vmhba12345 first, then vmhba1 to vmhba10. The table holds ten, so
  // vmhba10 is dropped, and the first name is cut to vmhba1234.
  for (int i = 0; i < 11; ++i) state += Adapter(i == 0 ? "vmhba12345" : "vmhba" + std::to_string(i));
  WriteState(state);
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  EXPECT_EQ(nvme.GetDeviceCount(), 10);
  std::vector<std::string> names = Exported(nvme);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "vmhba1234");
  EXPECT_EQ(names.back(), "vmhba9");
  EXPECT_EQ(nvme.InitHandle("vmhba12345"), NEVRIM_STATUS_NO_SUCH_ADAPTER);
  EXPECT_EQ(nvme.InitHandle("vmhba10"), NEVRIM_STATUS_NO_SUCH_ADAPTER);
  // The cut name is in the table but names no adapter of the driver's list.
  EXPECT_EQ(nvme.InitHandle("vmhba1234"), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(nvme.InitHandle("vmhba9"), 0u);
  EXPECT_EQ(vmksim_OpenHandleCount(), 1);
  EXPECT_EQ(nvme.DeInit(), 0u);
  // A second DeInit has nothing left to close and still succeeds.
  EXPECT_EQ(nvme.DeInit(), 0u);
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

TEST_F(ChannelTest, EmptyListOpensNothing) {
  WriteState("");
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  EXPECT_EQ(nvme.GetDeviceCount(), 0);
  EXPECT_EQ(nvme.InitHandle("vmhba1"), NEVRIM_STATUS_NO_SUCH_ADAPTER);
  // An empty name does not match an empty slot of the table.
  EXPECT_EQ(nvme.InitHandle(""), NEVRIM_STATUS_NO_SUCH_ADAPTER);
  EXPECT_EQ(nvme.ReadNVMeDeviceRegs(nullptr, nullptr), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

TEST_F(ChannelTest, FailedFetchKeepsTheTable) {
  WriteState(Adapter("vmhba1") + Adapter("vmhba2"));
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  // The driver now lists one adapter, but the fetch fails, so the count must stay at the 2 of the
  // earlier list.
  WriteState("list_init_fail=3\n" + Adapter("vmhba1"));
  EXPECT_EQ(nvme.InitDevNames(), kDeviceListFailed);
  EXPECT_EQ(nvme.GetDeviceCount(), 2);
  WriteState("list_invoke_fail=4\n");
  // The direct call passes on the driver's own code, while InitDevNames turned its failure into
  // kDeviceListFailed.
  EXPECT_EQ(nvme.Nvme_GetAdapterList(&adapterList), 4);
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

TEST_F(ChannelTest, AdapterStatesComeFromTheLastList) {
  WriteState(Adapter("vmhba1") + "state=0\n" + Adapter("vmhba2") + "state=7\n");
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  // No handle is opened here: the state is taken from the list that InitDevNames fetched. Since
  // state and error share one return value, an unknown or null name is told apart by the failure
  // code.
  EXPECT_EQ(nvme.GetNvmeDeviceSts("vmhba1"), 0u);
  EXPECT_EQ(nvme.GetNvmeDeviceSts("vmhba2"), 7u);
  EXPECT_EQ(nvme.GetNvmeDeviceSts("vmhba3"), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(nvme.GetNvmeDeviceSts(nullptr), NEVRIM_STATUS_GENERAL_FAILURE);
}

TEST_F(ChannelTest, OpenFailureReleasesTheHandle) {
  WriteState(Adapter("vmhba1", "init_fail=9\n"));
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  // The handle must be given back on this path by InitHandle itself, as the test never calls
  // DeInit.
  EXPECT_EQ(nvme.InitHandle("vmhba1"), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

struct IoctlCase {
  const char* fault;  // adapter setting
  uint32_t expected;
};

TEST_F(ChannelTest, DriverRequestOutcomes) {
  // A status from the drive comes back as it is, without the phase tag: type 1 and code 0x0B give
  // 0x10B. When the driver or the call fails there is no drive status to report, so the general
  // failure code stands in.
  const IoctlCase cases[] = {
      {"", 0},                                         // phase tag only: success
      {"fail.0x6=0x10b\n", 0x10B},                     // SCT 1, SC 0x0B
      {"fail.0x6=0x002\n", 0x002},                     // invalid field
      {"fail.0x6=0x7ff\n", 0x7FF},                     // every status bit
      {"drv.0x6=5\n", NEVRIM_STATUS_GENERAL_FAILURE},  // driver did not carry it out
      {"invoke.1=9\n", NEVRIM_STATUS_GENERAL_FAILURE}, // the call itself failed
  };
  for (const IoctlCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case writes its state before a new interface is made, so no table or handle carries
    // over from the case before.
    WriteState(Adapter("vmhba1", c.fault));
    CNVMeInterface nvme;
    ASSERT_EQ(nvme.InitDevNames(), 0u);
    ASSERT_EQ(nvme.InitHandle("vmhba1"), 0u);
    std::vector<uint8_t> id(kIdentifySize, 0);
    EXPECT_EQ(nvme.ExecuteNVMeIDRequest(1, id.data(), 0), c.expected);
    nvme.DeInit();
  }
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

TEST_F(ChannelTest, CheckCmdStatusLooksAtStatusAndDriverWord) {
  struct Case {
    // This is the raw completion word, with the phase tag in bit 0 and the status above it. So
    // 0x0001 is success, 0x0002 is the lowest bit of the status code and 0x0800 the highest bit of
    // the status code type. A nonzero driver word fails even when the drive's status is good.
    uint16_t status;
    uint32_t driver;
    uint32_t expected;
  } cases[] = {{0x0001, 0, 0}, {0x0000, 0, 0}, {0x0002, 0, NEVRIM_STATUS_GENERAL_FAILURE},
               {0x0800, 0, NEVRIM_STATUS_GENERAL_FAILURE}, {0x0001, 1, NEVRIM_STATUS_GENERAL_FAILURE}};
  CNVMeInterface nvme;
  for (const Case& c : cases) {
    usr_io io;
    qel::PutLe16(io.Data() + 78, c.status);
    qel::PutLe32(io.Data() + 84, c.driver);
    EXPECT_EQ(nvme.CheckCmdStatus(&io), c.expected) << c.status << " " << c.driver;
  }
}

TEST_F(ChannelTest, RegisterDumpAndStateChanges) {
  WriteState(Adapter("vmhba1", "vs=0x00020100\n"));
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  ASSERT_EQ(nvme.InitHandle("vmhba1"), 0u);
  std::vector<uint8_t> regs(kRegisterDumpSize, 0xEE);
  int length = 0;
  ASSERT_EQ(nvme.ReadNVMeDeviceRegs(regs.data(), &length), 0u);
  EXPECT_EQ(length, 8192);
  // Offset 8 of the NVMe registers holds the version, which the adapter setting vs supplies.
  EXPECT_EQ(qel::GetLe32(&regs[8]), 0x00020100u);
  EXPECT_EQ(nvme.ExecuteChangeDeviceStatus(0), 0u);
  EXPECT_EQ(nvme.ExecuteChangeDeviceStatus(3), 0u);
  nvme.DeInit();
  const std::string log = Requests();
  EXPECT_NE(log.find("req=8 "), std::string::npos);
  // The change to 0 is sent as request 10 and the change to 3 as request 9, so 10 has to come
  // first in the log. The space after each number keeps a longer number from matching.
  EXPECT_LT(log.find("req=10 "), log.find("req=9 "));
}

TEST_F(ChannelTest, DispatcherRunsOnlyKnownCommands) {
  WriteState(Adapter("vmhba1"));
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  ASSERT_EQ(nvme.InitHandle("vmhba1"), 0u);
  auto cmd = std::make_unique<_OSV_NVME_COMMAND_SMART_VEC>();
  for (uint32_t id : {0u, 3u, 5u, 7u, 13u, 0xFFFFFFFFu}) {
    *cmd = {};
    cmd->commandId = id;
    EXPECT_EQ(nvme.ExecuteCommand(*cmd), NEVRIM_STATUS_GENERAL_FAILURE) << id;
  }
  *cmd = {};
  cmd->commandId = kCmdFlush;
  EXPECT_EQ(nvme.ExecuteCommand(*cmd), 0u);
  nvme.DeInit();
  // The log holds no request at all: unknown commands are turned down before the driver is asked,
  // and the flush reports success without sending anything.
  EXPECT_EQ(Requests().find("req="), std::string::npos);
}

TEST_F(ChannelTest, ErrorLogLengthFollowsTheEntryCount) {
  WriteState(Adapter("vmhba1", "elpe=255\n"));
  CNVMeInterface nvme;
  ASSERT_EQ(nvme.InitDevNames(), 0u);
  ASSERT_EQ(nvme.InitHandle("vmhba1"), 0u);
  uint8_t* page = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(nvme.ExecuteNVMeGetLogPageRequest(1, &page, &length), 0u);
  // The call allocates the page and the caller frees it with delete[].
  std::unique_ptr<uint8_t[]> owned(page);
  // The entry limit counts from zero, so 255 means 256 entries of 64 bytes, or 16384 bytes. That
  // is 4096 dwords, again sent less one, which puts 0x0fff in the upper half of cdw10 above log
  // page 1.
  EXPECT_EQ(length, 16384u);
  EXPECT_NE(Requests().find("opc=0x02 nsid=0 cdw10=0x0fff0001"), std::string::npos);
  EXPECT_EQ(nvme.ExecuteNVMeGetLogPageRequest(0, &page, &length), NEVRIM_STATUS_NOT_SUPPORTED);
  nvme.DeInit();
}

struct SlotCase {
  const char* label;
  // In oacs, bit 2 tells that firmware commands are supported: 0x06 has it, 0x02 does not. In
  // frmw, bit 0 makes slot 1 read-only and bits 1 to 3 give the slot count, so 0x09 is four slots
  // with the first read-only, 0x08 four writable ones and 0x03 a single read-only one.
  uint8_t oacs, frmw, active;
  std::vector<int> filled;
  uint32_t rc, slot;
};

TEST_F(ChannelTest, TargetFirmwareSlot) {
  // The first empty slot wins. With none empty, the slot after the active one is taken, going back
  // to the start after the last and passing over slot 1 if it is read-only: active 4 of 4 gives 1,
  // or 2 when slot 1 cannot be written. An active number outside the slots also leads to the first
  // writable one.
  const SlotCase cases[] = {
      {"first empty slot", 0x06, 0x09, 1, {1, 2, 3}, 0, 4},
      {"empty slot between", 0x06, 0x09, 1, {1, 3}, 0, 2},
      {"full, last active, slot 1 read-only", 0x06, 0x09, 4, {1, 2, 3, 4}, 0, 2},
      {"full, middle active", 0x06, 0x09, 2, {1, 2, 3, 4}, 0, 3},
      {"full, last active, slot 1 writable", 0x06, 0x08, 4, {1, 2, 3, 4}, 0, 1},
      {"full, active slot outside the slots", 0x06, 0x09, 0, {1, 2, 3, 4}, 0, 2},
      {"full, active slot beyond the count", 0x06, 0x09, 6, {1, 2, 3, 4}, 0, 2},
      {"one read-only slot", 0x06, 0x03, 1, {1}, NEVRIM_STATUS_NOT_SUPPORTED, 0},
      {"no slots", 0x06, 0x00, 1, {}, NEVRIM_STATUS_NOT_SUPPORTED, 0},
      {"no firmware commands", 0x02, 0x09, 1, {1}, NEVRIM_STATUS_NOT_SUPPORTED, 0},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.label);
    char extra[64];
    std::snprintf(extra, sizeof extra, "oacs=0x%02x\nfrmw=0x%02x\n", c.oacs, c.frmw);
    WriteState(Adapter("vmhba1") + extra);
    CNVMeInterface nvme;
    ASSERT_EQ(nvme.InitDevNames(), 0u);
    ASSERT_EQ(nvme.InitHandle("vmhba1"), 0u);
    uint8_t log[512] = {};
    // Byte 0 of the firmware log names the active slot, and slot n keeps its 8-byte revision at 8
    // * n. A revision left at zero marks the slot as empty.
    log[0] = c.active;
    for (int n : c.filled) std::memcpy(&log[8 * n], "REVISION", 8);
    uint32_t slot = 0;
    EXPECT_EQ(nvme.GetTargetFWSlotNo(log, &slot), c.rc);
    // On failure the slot stays at the 0 set above.
    EXPECT_EQ(slot, c.slot);
    nvme.DeInit();
  }
}

}  // namespace

namespace {

TEST_F(ChannelTest, DebugLogFileIsAppendedInTheWorkingDirectory) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The log is opened by a relative name, so the test moves into its own folder. The working
  // directory belongs to the whole process and is put back before the text is compared.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  WriteLogtoFile("first ");
  WriteLogtoFile("second\n");
  // Neither the null text nor the debug message may add anything to the file.
  WriteLogtoFile(nullptr);
  LogDebugMessage("file.cpp", "Function", 1, "discarded %d\n", 1);
  std::ifstream in("NVMeDebugLogs.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(text, "first second\n");
}

}  // namespace
