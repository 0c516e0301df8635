// System, next-boot, watchdog, redundancy, BMC, certificate-file and
// controller-action property functions against the simulated controller.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "core_fixture.h"
#include "property/actions.h"
#include "property/bmc.h"
#include "property/certfiles.h"
#include "property/email.h"
#include "property/system.h"

namespace {

// Checks property getters, setters and actions by seeding the simulated controller with Put,
// calling the function, then reading back its status, its text, the stored bytes or the journal.
// Fault and the "actions.refuse" entry make the controller refuse, which these tests expect to
// surface as status 11, while unsuitable arguments mostly give 2. The journal grows over a test,
// so its expected lists hold the effects of every earlier call in that test, in order. Where a
// call must send nothing, ClearLog comes first so that older requests are not counted.
class PropTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The update progress and the service tag outlive a single call, so both are cleared here.
    // Otherwise a result could depend on which test ran before in the same process.
    QelResetFirmwareUpdateState();
    std::memset(szGlobalServiceTag, 0, sizeof szGlobalServiceTag);
  }
  // Folds status and text into one string: a failure with status 2 reads "<2>", while success
  // gives the text up to its terminator. The '#' fill keeps a getter that returns 0 without
  // writing from passing as empty text.
  std::string Get(int (*getter)(char*, uint16_t), uint16_t length = 300, int* status = nullptr) {
    std::vector<char> buffer(length, '#');
    const int s = getter(buffer.data(), length);
    if (status != nullptr) *status = s;
    return s == 0 ? std::string(buffer.data()) : "<" + std::to_string(s) + ">";
  }
  std::string File(const std::string& name, size_t size, char fill = 'f') {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete before its path is returned. A size of 0 still creates the file.
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }
};

TEST_F(PropTest, SystemTableShowsTheSeededHost) {
  EXPECT_EQ(Get(SystemGetDescription), "Stand-in rack server 2U");
  EXPECT_EQ(Get(SystemGetReseller), "Stand-in Maker");
  EXPECT_EQ(Get(SystemGetBiosVersion), "2.4.1");
  EXPECT_EQ(Get(SystemGetHostName), "standin-host.example");
  EXPECT_EQ(Get(SystemGetOSName), "Debian GNU/Linux 12");
  EXPECT_EQ(Get(SystemGetPowerStatus), "ON");
  EXPECT_EQ(Get(SystemGetSystemRevision), "II");
  EXPECT_EQ(Get(oemSystemPropertyTable[8].getter), "<1>");  // NumberOfNics
  // The same getter succeeds with the default 300 bytes, so this 2 is about the buffer length
  // alone.
  EXPECT_EQ(Get(SystemGetBiosVersion, 256), "<2>");
  Put("sysinfo.01", {1, 'x'});
  EXPECT_EQ(Get(SystemGetBiosVersion), "<15>");
  Put("chassis.status", {0, 0, 0, 0});
  EXPECT_EQ(Get(SystemGetPowerStatus), "OFF");
}

TEST_F(PropTest, ExpressServiceCodeNeedsTheTagFirst) {
  // Without a tag read beforehand the code is empty text with status 0, not an error.
  EXPECT_EQ(Get(SystemGetExpressSvcCode, 12), "");
  EXPECT_EQ(Get(SystemGetServiceTag, 8), "ABC1234");
  // The code is the tag read as a base-36 number, with A as 10. For ABC1234 that is 10*36^6 +
  // 11*36^5 + 12*36^4 + 1*36^3 + 2*36^2 + 3*36 + 4 = 22453156048. Its 11 digits and the terminator
  // just fill the 12 bytes.
  EXPECT_EQ(Get(SystemGetExpressSvcCode, 12), "22453156048");
  // A tag of other characters gives no code rather than a wrong one.
  Put("sysinfo.c5", Text("AB-12"));
  EXPECT_EQ(Get(SystemGetServiceTag, 8), "AB-12");
  EXPECT_EQ(Get(SystemGetExpressSvcCode, 12), "");
}

TEST_F(PropTest, MacAddressesByPortAndKind) {
  EXPECT_EQ(Get(oemSystemPropertyTable[11].getter), "00:1A:2B:3C:4D:01");  // Eth1Mac
  EXPECT_EQ(Get(oemSystemPropertyTable[13].getter), "00:1A:2B:3C:4D:02");  // Eth2Mac
  EXPECT_EQ(Get(oemSystemPropertyTable[12].getter), "00:1A:2B:3C:4D:11");  // iSCSI1
  EXPECT_EQ(Get(oemSystemPropertyTable[14].getter), "N/A");                // iSCSI2
  Put("sysinfo.da", {0x10, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Get(oemSystemPropertyTable[14].getter), "N/A");
  // An empty record is not a failure: even the first port, which had an address above, now reads
  // "N/A" with status 0.
  Put("sysinfo.da", {});
  EXPECT_EQ(Get(oemSystemPropertyTable[11].getter), "N/A");
}

TEST_F(PropTest, HostPowerMethodsDriveTheChassis) {
  // The argument picks the kind of reboot: 0 is journaled as a hard reset, 1 as a power cycle.
  EXPECT_EQ(SystemReboot(0), 0);
  EXPECT_EQ(SystemReboot(1), 0);
  EXPECT_EQ(SystemStop(), 0);
  EXPECT_EQ(SystemStart(), 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"chassis hard-reset", "chassis power-cycle", "chassis power-down",
                                                 "chassis power-up"}));
  Fault("00/02 1 cc 0xd5");
  EXPECT_EQ(SystemStop(), 11);
}

TEST_F(PropTest, BootOnceAndBootDevice) {
  std::vector<uint8_t> flags;
  Put("boot.5", {0x80, 0x08, 0, 0, 0});  // next boot only, HDD
  EXPECT_EQ(Get(ServerInfoGetBootOnce), "1");
  EXPECT_EQ(Get(ServerInfoGetBootDevice), "HDD");
  // Turning boot-once off adds 0x40 and keeps the rest of the byte: 0x80 becomes 0xC0 here, and
  // 0x00 becomes 0x40 below. What goes into boot.3 follows the 0x80 bit, 8 when it was set and 0
  // when it was not.
  ASSERT_EQ(ServerInfoSetBootOnce("0"), 0);
  qelsim::StoreGet("boot.5", &flags);
  EXPECT_EQ(flags[0], 0xC0);
  qelsim::StoreGet("boot.3", &flags);
  EXPECT_EQ(flags[0], 8);
  Put("boot.5", {0x00, 0x00, 0, 0, 0});
  ASSERT_EQ(ServerInfoSetBootOnce("0"), 0);
  qelsim::StoreGet("boot.5", &flags);
  EXPECT_EQ(flags[0], 0x40);
  qelsim::StoreGet("boot.3", &flags);
  EXPECT_EQ(flags[0], 0);

  ASSERT_EQ(ServerInfoSetBootDevice("hdd"), 0);
  qelsim::StoreGet("boot.5", &flags);
  // The device number sits two bits up in the second byte, so HDD, number 2, is stored as 8. The
  // name is matched without regard to case.
  EXPECT_EQ(flags[1], 2 * 4);
  ASSERT_EQ(ServerInfoSetBootDevice("sd"), 0);
  qelsim::StoreGet("boot.5", &flags);
  EXPECT_EQ(flags[1], 0x7C);
  EXPECT_EQ(flags[4], 0x1F);
  // SD and FDD share 0x3C in the second byte, which is 0x0F moved up two bits. Only the fifth byte
  // tells them apart: 0x0F there reads as SD, 0 as FDD.
  Put("boot.5", {0x80, 0x3C, 0, 0, 0x0F});
  EXPECT_EQ(Get(ServerInfoGetBootDevice), "SD");
  Put("boot.5", {0x80, 0x3C, 0, 0, 0x00});
  EXPECT_EQ(Get(ServerInfoGetBootDevice), "FDD");
  ClearLog();
  // Neither this seven-character name nor the three-character "300" below is a device, and both
  // give 2. Four-character names take another path, where an unknown one gives 1.
  EXPECT_EQ(ServerInfoSetBootDevice("sevench"), 2);
  EXPECT_TRUE(Requests("30/a4 14").empty());
  EXPECT_EQ(ServerInfoSetBootDevice("300"), 2);
  // A four-character name that is no device is a partition label.
  EXPECT_EQ(ServerInfoSetBootDevice("DATA"), 1);  // no such partition
  // The label field has a fixed six bytes, so the four letters are padded with zeros.
  const uint8_t label[6] = {'D', 'A', 'T', 'A', 0, 0};
  KinletStatus status = 0;
  ASSERT_EQ(kinletPartitionCreate(table_, 2, label, 1, 4, 1, 8, &status), QELIPMI_SUCCESS);
  ASSERT_EQ(ServerInfoSetBootDevice("DATA"), 0);
  EXPECT_EQ(Get(ServerInfoGetBootDevice), "DATA");
  // Choosing a device again clears the partition choice.
  ASSERT_EQ(ServerInfoSetBootDevice("PXE"), 0);
  EXPECT_EQ(Get(ServerInfoGetBootDevice), "PXE");
}

TEST_F(PropTest, WatchdogTexts) {
  // The countdowns are little-endian counts of 100 ms. Bytes 0x2C 0x01 make 300, shown as 30
  // seconds, and 0x64 0x00 make 100, shown as 10.
  Put("watchdog", {0x04, 0x02, 0, 0, 0x2C, 0x01, 0x64, 0x00});
  EXPECT_EQ(Get(WatchdogGetRecoveryAction), "Power Off");
  EXPECT_EQ(Get(WatchdogGetInitialCountdown), "30");
  EXPECT_EQ(Get(WatchdogGetPresentCountdown), "10");
  EXPECT_EQ(Get(WatchdogGetPresentCountdown, 64), "<2>");
}

TEST_F(PropTest, SensorRedundancy) {
  EXPECT_EQ(Get(SensorRedundancyGetCapabilities), "NonRedundant,1+1Redundant");
  EXPECT_EQ(Get(SensorRedundancyGetPolicy), "1+1Redundant");
  EXPECT_EQ(Get(SensorRedundancyGetStatus), "N/A");
  Put("sensor.74", {0x00, 0xC0, 0x04, 0x00});
  EXPECT_EQ(Get(SensorRedundancyGetStatus), "Degraded");
  ClearLog();
  // "n/a" is accepted as nothing to change: the call succeeds, yet no 06/58 request goes out.
  EXPECT_EQ(SensorRedundancySetPolicy("n/a"), 0);
  EXPECT_TRUE(Requests("06/58").empty());
  EXPECT_EQ(SensorRedundancySetPolicy("2+2redundant"), 0);
  // The setter took the name in lower case, and the getter answers with its own spelling.
  EXPECT_EQ(Get(SensorRedundancyGetPolicy), "2+2Redundant");
  EXPECT_EQ(SensorRedundancySetPolicy("bogus"), 2);
  // Starting from 9 shows that the count is set to 0 even though the call fails.
  uint16_t n = 9;
  EXPECT_EQ(SensorGetNumSensors(&n), 2);
  EXPECT_EQ(n, 0);
}

TEST_F(PropTest, BmcProperties) {
  // The name has 31 characters, so 32 bytes is the smallest buffer that also holds the terminator.
  EXPECT_EQ(Get(BmcGetName, 31), "<2>");
  EXPECT_EQ(Get(BmcGetName, 32), "Baseboard Management Controller");
  // Firmware bytes print as two hex digits each, so 0x01 0x40 is "01.40". The top bit of the first
  // byte is not part of the version: 0x80 0x00 counts as zero and prints as the short "0.0". The
  // IPMI byte has its major number in the low half, so 0x51 is "1.5" and 0x20 is "0.2".
  const struct {
    uint8_t fw1, fw2, ipmi;
    const char* firmware;
    const char* version;
  } cases[] = {{0x01, 0x40, 0x02, "01.40", "2.0"}, {0x02, 0x05, 0x51, "02.05", "1.5"},
               {0x80, 0x00, 0x00, "0.0", "0.0"},   {0x00, 0x00, 0x20, "0.0", "0.2"}};
  for (const auto& c : cases) {
    Put("device.id", {0x20, 0x01, c.fw1, c.fw2, c.ipmi, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Get(BmcGetFirmwareVersion), c.firmware);
    EXPECT_EQ(Get(BmcGetIpmiVersion), c.version);
  }
  EXPECT_EQ(BmcSetLanEnabled("yes"), 2);
}

TEST_F(PropTest, CertificateUploadsCheckBeforeTheFile) {
  EXPECT_EQ(CertUpload(3, File("a.pem", 10).c_str()), 2);
  EXPECT_EQ(CertUserUpload(1, File("b.pem", 10).c_str(), 17), 2);
  // Local file problems have their own statuses: a directory, a missing file or one that is too
  // large gives 16, an empty one 18. The empty journal below shows that none of these uploads
  // reached the controller.
  EXPECT_EQ(CertUpload(1, dir_.c_str()), 16);
  EXPECT_EQ(CertUpload(1, (dir_ + "/none").c_str()), 16);
  EXPECT_EQ(CertUpload(1, File("empty.pem", 0).c_str()), 18);
  EXPECT_EQ(CertUpload(1, File("big.pem", 65535).c_str()), 16);
  // One byte more than a controller file can carry.
  EXPECT_EQ(CertUpload(1, File("over.pem", kCertUploadMax + 1).c_str()), 16);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(CertUpload(1, File("fits.pem", kCertUploadMax).c_str()), 0);
  EXPECT_EQ(CertKeyUpload(File("key.pem", 900).c_str()), 0);
  EXPECT_EQ(CertUserUpload(2, File("u.pem", 5).c_str(), 3), 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"file 22.1 65530 bytes", "file 22.7 900 bytes",
                                                 "file 28.19 5 bytes"}));
}

TEST_F(PropTest, CertificateDownloadAndViews) {
  auto view = std::make_unique<char[]>(65536);
  EXPECT_EQ(CertView(view.get(), 65536, 2), 27);
  EXPECT_EQ(CertUserView(view.get(), 65536, 1, 4), 11);
  EXPECT_EQ(CertView(view.get(), 65534, 1), 2);
  EXPECT_EQ(CertDownload(1, (dir_ + "/cert.pem").c_str()), 11);
  // A refused download must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/cert.pem"));
  Put("file.22.1", Text("-----BEGIN CERTIFICATE-----\nabc\n"));
  ASSERT_EQ(CertDownload(1, (dir_ + "/cert.pem").c_str()), 0);
  std::ifstream in(dir_ + "/cert.pem");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "-----BEGIN CERTIFICATE-----\nabc\n");
  // The certificate is there by now, so 17 comes from the local path, whose directory does not
  // exist.
  EXPECT_EQ(CertDownload(1, (dir_ + "/no/dir/cert.pem").c_str()), 17);
  ASSERT_EQ(CertView(view.get(), 65536, 1), 0);
  EXPECT_NE(std::string(view.get()).find("subject=/C=US"), std::string::npos);
}

TEST_F(PropTest, ControllerActionsReachTheJournalOnce) {
  EXPECT_EQ(QelReset(), 0);
  EXPECT_EQ(QelResetConfiguration(), 0);
  EXPECT_EQ(QelDeleteCoredump(), 0);
  EXPECT_EQ(QelClearAsrScreen(), 0);
  EXPECT_EQ(QelTestEmail(2), 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"action hard-reset index 0", "action config-reset index 0",
                                                 "action clear-coredump index 0", "action clear-asr-screen index 0",
                                                 "action test-email index 2"}));
  EXPECT_EQ(QelTestEmail(5), 11);
  // From here the controller refuses actions with 0xD5. The journal stays at five lines, so
  // neither the refused actions nor the test mail to index 5 were recorded.
  Put("actions.refuse", {0xD5});
  EXPECT_EQ(QelReset(), 11);
  EXPECT_EQ(QelResetConfiguration(), 11);
  EXPECT_EQ(Journal().size(), 5u);
}

TEST_F(PropTest, CoreDumpIsCopiedWithinTheBuffer) {
  auto buffer = std::make_unique<char[]>(65535);
  EXPECT_EQ(QelGetCoredump(buffer.get(), 65534), 2);
  ASSERT_EQ(QelGetCoredump(buffer.get(), 65535), 0);
  EXPECT_STREQ(buffer.get(), "core: stand-in controller core dump\n");
  ASSERT_EQ(QelDeleteCoredump(), 0);
  // With the dump deleted the read still succeeds and gives empty text, so callers cannot use the
  // status to tell whether a dump exists.
  ASSERT_EQ(QelGetCoredump(buffer.get(), 65535), 0);
  EXPECT_STREQ(buffer.get(), "");
}

TEST_F(PropTest, SessionListAndClose) {
  std::vector<uint8_t> entries(32 * kSessionEntrySize, 0xEE);
  // The count works both ways: it goes in as the room in entries, where 31 is refused and 32
  // accepted, and comes back as the number of sessions found. It therefore has to be set again
  // before each call.
  uint16_t count = 31;
  EXPECT_EQ(QelGetSessionInfo(nullptr, entries.data(), &count), 2);
  count = 32;
  ASSERT_EQ(QelGetSessionInfo("*", entries.data(), &count), 0);
  ASSERT_EQ(count, 2);
  // Each entry is a row of fixed-width text fields, so field f starts f * kSessionEntryText bytes
  // into its entry.
  auto field = [&](size_t entry, size_t f) {
    return std::string(reinterpret_cast<char*>(entries.data() + entry * kSessionEntrySize + f * kSessionEntryText));
  };
  EXPECT_EQ(field(0, 0), "root");
  EXPECT_EQ(field(0, 1), "KOVADI");
  EXPECT_EQ(field(0, 2), "127.0.0.1");
  EXPECT_EQ(field(0, 3), "12/26/2026 10:00:00");
  EXPECT_EQ(field(1, 4), "Virtual Media/Virtual Console");
  EXPECT_EQ(field(1, 5), "2");
  count = 32;
  ASSERT_EQ(QelGetSessionInfo("nobody", entries.data(), &count), 0);
  EXPECT_EQ(count, 0);

  uint32_t answer = 5;
  // Kind 4 reports success but closes nothing: the answer is cleared from 5 to 0 and the journal
  // stays empty.
  EXPECT_EQ(QelCloseSsn(4, "x", &answer), 0);
  EXPECT_EQ(answer, 0u);
  EXPECT_EQ(QelCloseSsn(1, nullptr, &answer), 2);
  EXPECT_EQ(QelCloseSsn(2, std::string(256, 'n').c_str(), &answer), 2);
  EXPECT_TRUE(Journal().empty());
  ASSERT_EQ(QelCloseSsn(3, "All", &answer), 0);
  // Closing all sessions is one request with the id 65535, not one request per session.
  EXPECT_EQ(Journal(), std::vector<std::string>{"session-close id 65535"});
}

TEST_F(PropTest, FirmwareUpdateStatusMachine) {
  uint32_t state = 77, percent = 77;
  // Progress is the ratio of two little-endian 32-bit counts. Here 0xB8 0x0B is 3000 and 0xE0 0x2E
  // is 12000, which gives 25 percent.
  Put("fwstatus", {0x04, 0x00, 0x06, 0x40, 0xB8, 0x0B, 0, 0, 0xE0, 0x2E, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(QelGetFirmwareUpdateStatus(&state, &percent), 1);
  EXPECT_EQ(state, 4u);
  EXPECT_EQ(percent, 25u);
  Put("fwstatus", {0x0D, 0x00, 0x06, 0x40});
  EXPECT_EQ(QelGetFirmwareUpdateStatus(&state, &percent), 0);
  EXPECT_EQ(state, 8u);
  // 98 percent, then a failed rollback while the controller resets.
  Put("fwstatus", {0x05, 0x00, 0x06, 0x40, 98, 0, 0, 0, 100, 0, 0, 0});
  EXPECT_EQ(QelGetFirmwareUpdateStatus(&state, &percent), 1);
  Fault("2e/03 1 cc 0xd5");
  // Cleared so that the 98 below can only be the progress remembered from the last successful
  // report, as the rollback request itself fails.
  percent = 0;
  EXPECT_EQ(QelGetFirmwareUpdateRollback(&state, &percent), 1);
  EXPECT_EQ(state, 9u);
  EXPECT_EQ(percent, 98u);
  // The next report finds the controller ready again.
  EXPECT_EQ(QelGetFirmwareUpdateStatus(&state, &percent), 0);
  EXPECT_EQ(state, 5u);
  Put("fwstatus", {0x09, 0x00, 0x06, 0x40});
  EXPECT_EQ(QelGetFirmwareUpdateStatus(&state, &percent), 1);
  EXPECT_EQ(state, 7u);
}

TEST_F(PropTest, TftpUpdateStoresTheSourceThenStarts) {
  // The 40-character address is refused before a fetch or an action is journaled.
  EXPECT_EQ(QelUpdateFirmwareFromTftp(std::string(40, '1').c_str(), "/img", 0), 2);
  EXPECT_TRUE(Journal().empty());
  ASSERT_EQ(QelUpdateFirmwareFromTftp("192.168.0.5", "/fw/image.d9", 0), 0);
  // The controller fetches from the source it was given, then starts.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"tftp-fetch 192.168.0.5 /fw/image.d9", "action tftp-update index 0"}));
}

}  // namespace

namespace {

TEST_F(PropTest, AlertArgumentsAreCheckedBeforeTheController) {
  char buffer[80];
  EXPECT_EQ(AlertGetAlertID(4, buffer), 0);
  EXPECT_STREQ(buffer, "4");
  EXPECT_EQ(AlertGetAlertID(5, buffer), 2);
  ClearLog();
  // 0 and 5 lie just outside the accepted indexes, which start at 1. The 80-byte buffer is large
  // enough, so the index is what gives the 2.
  for (uint8_t index : {0, 5}) {
    EXPECT_EQ(AlertGetEnabled(index, buffer, sizeof buffer), 2);
    EXPECT_EQ(AlertSetEnabled(index, "1"), 2);
    EXPECT_EQ(AlertGetEmailAddress(index, buffer, sizeof buffer), 2);
    EXPECT_EQ(AlertSetCustomMessage(index, "m"), 2);
  }
  EXPECT_EQ(AlertSetEnabled(9, "yes"), 2);
  // The text length is checked before the index: 33 characters give 9 although index 9 is also out
  // of range.
  EXPECT_EQ(AlertSetCustomMessage(9, std::string(33, 'm').c_str()), 9);
  EXPECT_EQ(AlertSetEmailAddress(1, std::string(65, 'a').c_str()), 9);
  EXPECT_EQ(AlertGetEmailAddress(1, buffer, 64), 2);
  EXPECT_TRUE(Lines("requests.log").empty());
}

}  // namespace
