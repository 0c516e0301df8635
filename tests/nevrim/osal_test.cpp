// CVMwareOSAL and its listing sources: programs run through a seam, and the
// cached listings under their lock file when the programs cannot start.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "osal/listing_source.h"
#include "osal/vmware_osal.h"
#include "sim_fixture.h"
#include "vmkmgmt.h"

namespace nevrim::pci {
namespace {

// Answers each command with a fixed output; a command it does not know
// cannot be started.
class FakeRunner : public ProgramRunner {
 public:
  std::map<std::string, ProgramOutput> answers;
  std::vector<std::string> ran;
  ProgramOutput Run(const std::vector<std::string>& argv) override {
    std::string key;
    for (const std::string& a : argv) key += (key.empty() ? "" : " ") + a;
    ran.push_back(key);
    auto it = answers.find(key);
    if (it == answers.end()) return {ProgramOutput::Status::kCannotStart, ""};
    return it->second;
  }
};

std::vector<unsigned> g_sleeps;
void RecordSleep(unsigned seconds) { g_sleeps.push_back(seconds); }

class OsalTest : public SimulatedDriverTest {
 protected:
  void SetUp() override {
    SimulatedDriverTest::SetUp();
    cache_ = dir_ + "/cache";
    std::filesystem::create_directory(cache_);
    sources_.runner = &runner_;
    sources_.cacheDir = cache_;
    sources_.sleepSeconds = RecordSleep;
    g_sleeps.clear();
  }
  void Devices(const std::string& text) {
    runner_.answers["lspci -p"] = {ProgramOutput::Status::kRan, text};
  }
  void Cache(const std::string& file, const std::string& text) {
    std::ofstream(cache_ + "/" + file) << text;
  }
  bool LockExists() const { return std::filesystem::exists(cache_ + "/ompci.lck"); }

  FakeRunner runner_;
  PciSources sources_;
  std::string cache_;
};

TEST_F(OsalTest, TableJoinsAdapterNamesToTheirListingLines) {
  WriteState(Adapter("vmhba3") + Adapter("vmhba4") + Adapter("vmhba5"));
  Devices("0000:03:00.0 144d:a822 1028:1f51 11 A V nvme vmhba3\n"
          "0000:04:00.0 144d:a822 1028:1f51 11 A V nvme vmhba4\n");
  CVMwareOSAL osal(sources_);
  EXPECT_FALSE(osal.ListingFailed());
  std::vector<_NVME_VORN_BDF> bdfs;
  EXPECT_EQ(osal.GetAllConnectedNVMeDevices(bdfs), 2u);
  ASSERT_EQ(bdfs.size(), 2u);
  EXPECT_EQ(bdfs[0].bus, 4);  // last row first
  EXPECT_EQ(bdfs[1].bus, 3);
  char name[10] = {};
  _NVME_VORN_BDF bdf{4, 0, 0};
  EXPECT_EQ(osal.GetDeviceName(&bdf, name), 0u);
  EXPECT_STREQ(name, "vmhba4");
  bdf.bus = 5;  // vmhba5 has no listing line: left out
  EXPECT_EQ(osal.GetDeviceName(&bdf, name), NEVRIM_STATUS_NO_SUCH_ADAPTER);
  EXPECT_EQ(vmksim_OpenHandleCount(), 0);
}

TEST_F(OsalTest, UnknownAdapterLeavesTheObjectUninitialised) {
  WriteState(Adapter("vmhba3") + Adapter("unknown1"));
  Devices("0000:03:00.0 144d:a822 1028:1f51 11 A V nvme vmhba3\n");
  CVMwareOSAL osal(sources_);
  std::vector<_NVME_VORN_BDF> bdfs;
  EXPECT_EQ(osal.GetAllConnectedNVMeDevices(bdfs), 0u);
  EXPECT_TRUE(bdfs.empty());
  EXPECT_EQ(osal.getPCIeCapabilityBuffer("vmhba3"), NEVRIM_STATUS_NOT_SUPPORTED);
}

TEST_F(OsalTest, CachedListingsAreReadUnderTheLock) {
  WriteState(Adapter("vmhba3"));
  Cache("Templspcibdf.txt", "0000:0a:00.0 144d:a822 1028:1f51 11 A V nvme vmhba30\n"
                            "0000:03:00.1 144d:a822 1028:1f61 11 A V nvme vmhba3\n");
  Cache("TempDriverVersion.txt", "nvme 1.4.0-1 VMW\nother 2.0\n");
  CVMwareOSAL osal(sources_);
  char name[10] = {};
  _NVME_VORN_BDF bdf{3, 0, 1};
  EXPECT_EQ(osal.GetDeviceName(&bdf, name), 0u);
  _NVME_VORN_DRIVERINFO info{};
  EXPECT_EQ(osal.GetDriverInfo("vmhba3", &info), 0u);
  EXPECT_STREQ(info.driverName, "nvme");
  EXPECT_STREQ(info.driverVersion, "1.4.0-1 VMW");
  char dev[5] = {}, sub[5] = {};
  EXPECT_EQ(osal.GetDeviceID("vmhba3", dev, sub), 0u);
  EXPECT_STREQ(sub, "1f61");
  EXPECT_FALSE(LockExists());
  EXPECT_TRUE(g_sleeps.empty());
  // No cached configuration space: the capability cannot be read.
  EXPECT_EQ(osal.getPCIeCapabilityBuffer("vmhba3"), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_FALSE(LockExists());
}

TEST_F(OsalTest, HeldLockGivesUpAfterFifteenAttempts) {
  WriteState(Adapter("vmhba3"));
  Cache("Templspcibdf.txt", "0000:03:00.0 144d:a822 1028:1f51 11 A V nvme vmhba3\n");
  Cache("ompci.lck", "");
  CVMwareOSAL osal(sources_);
  EXPECT_EQ(g_sleeps, std::vector<unsigned>(15, 3));
  // No listing could be had: the drive is missing, and that is a failure.
  EXPECT_TRUE(osal.ListingFailed());
  _NVME_VORN_BDF bdf{9, 9, 9};
  EXPECT_EQ(osal.FindBDF("vmhba3", &bdf), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(bdf.bus + bdf.device + bdf.function, 0);
  EXPECT_TRUE(LockExists());  // another holder's lock stays
}

// A lock that cannot be made at all (no cache folder) is not waited for:
// only another holder's lock is.
TEST_F(OsalTest, LockThatCannotBeMadeIsGivenUpAtOnce) {
  WriteState(Adapter("vmhba3"));
  sources_.cacheDir = dir_ + "/no-such-folder";
  CVMwareOSAL osal(sources_);
  EXPECT_TRUE(osal.ListingFailed());
  EXPECT_TRUE(g_sleeps.empty());
}

// A cached listing that is no regular file (a FIFO nobody writes) is no
// listing at once: it is never waited on, and the lock is released.
TEST_F(OsalTest, CachedListingThatIsNoRegularFileIsNoListing) {
  WriteState(Adapter("vmhba3"));
  ASSERT_EQ(mkfifo((cache_ + "/Templspcibdf.txt").c_str(), 0600), 0);
  CVMwareOSAL osal(sources_);
  EXPECT_TRUE(osal.ListingFailed());
  EXPECT_FALSE(LockExists());
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(OsalTest, ListingProgramThatFailsIsNoListing) {
  WriteState(Adapter("vmhba3"));
  runner_.answers["lspci -p"] = {ProgramOutput::Status::kFailed, ""};
  CVMwareOSAL osal(sources_);
  EXPECT_TRUE(osal.ListingFailed());
  EXPECT_EQ(runner_.ran, std::vector<std::string>{"lspci -p"});
}

TEST_F(OsalTest, DriverInfoNeedsNameDriverAndVersion) {
  WriteState(Adapter("vmhba3"));
  Devices("0000:03:00.0 144d:a822 1028:1f51 11 A V nvme_pcie vmhba3\n");
  runner_.answers["esxcli software vib list"] = {
      ProgramOutput::Status::kRan,
      "Name Version\nnvme_pcie_extra 9.9\nnvme_pcie    1.2.3.11-1vmw\n"};
  CVMwareOSAL osal(sources_);
  _NVME_VORN_DRIVERINFO info{};
  EXPECT_EQ(osal.GetDriverInfo("vmhba3", &info), 0u);
  EXPECT_STREQ(info.driverName, "nvme_pcie");
  // The package listing is filtered by the driver name as text.
  EXPECT_STREQ(info.driverVersion, "9.9");
  EXPECT_EQ(osal.GetDriverInfo("", &info), NEVRIM_STATUS_GENERAL_FAILURE);
  EXPECT_EQ(osal.GetDriverInfo("vmhba9", &info), NEVRIM_STATUS_GENERAL_FAILURE);
  runner_.answers["esxcli software vib list"] = {ProgramOutput::Status::kRan, "nvme_pcie   \n"};
  EXPECT_EQ(osal.GetDriverInfo("vmhba3", &info), NEVRIM_STATUS_GENERAL_FAILURE);
}

TEST(ExecRunner, RunsProgramsWithoutAShell) {
  ExecRunner runner;
  ProgramOutput out = runner.Run({"printf", "%s|", "a b", "$(id)"});
  EXPECT_EQ(out.status, ProgramOutput::Status::kRan);
  EXPECT_EQ(out.text, "a b|$(id)|");
  EXPECT_EQ(runner.Run({"false"}).status, ProgramOutput::Status::kFailed);
  EXPECT_EQ(runner.Run({"/nonexistent/lspci"}).status, ProgramOutput::Status::kCannotStart);
}

// Output of 64 MiB is taken whole; one byte more fails the run.
TEST(ExecRunner, OutputIsBoundedAt64MiB) {
  ExecRunner runner;
  ProgramOutput most = runner.Run({"head", "-c", "67108864", "/dev/zero"});
  EXPECT_EQ(most.status, ProgramOutput::Status::kRan);
  EXPECT_EQ(most.text.size(), size_t(64) << 20);
  EXPECT_EQ(runner.Run({"head", "-c", "67108865", "/dev/zero"}).status, ProgramOutput::Status::kFailed);
}

}  // namespace
}  // namespace nevrim::pci
