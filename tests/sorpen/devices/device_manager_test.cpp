// Matching, mapping and the controller's list of virtual disks.
#include "devices/device_manager.h"

#include <gtest/gtest.h>

#include "foundation/error.h"

#include "devices/device_types.h"
#include "fixtures.h"

using namespace sorpen;

namespace {

// Keeps one entry for each notification, even one with both lists empty, so the tests can count
// the calls. It copies ids, not pointers, because a removed disk need not outlive the call.
struct Recorder : DeviceManagerListener {
  struct Call {
    std::vector<int32_t> added, removed;
  };
  std::vector<Call> calls;
  void remoteDeviceListChanged(DeviceManager*, const std::vector<RemoteDevice*>& added,
                               const std::vector<RemoteDevice*>& removed) override {
    Call c;
    for (auto* d : added) c.added.push_back(d->getId());
    for (auto* d : removed) c.removed.push_back(d->getId());
    calls.push_back(c);
  }
};

// Builds the list the controller would report, from pairs of id and type. The order is kept and a
// repeated id is allowed; the manager takes over the ownership.
std::vector<std::unique_ptr<RemoteDevice>> disks(std::initializer_list<std::pair<int32_t, int32_t>> idTypes) {
  std::vector<std::unique_ptr<RemoteDevice>> list;
  for (auto [id, type] : idTypes)
    list.push_back(std::make_unique<RemoteDevice>(nullptr, id, type, 0, "disk " + std::to_string(id)));
  return list;
}

// The order is kept, so comparing the result also checks the order of the devices.
std::vector<int32_t> ids(const std::vector<RemoteDevice*>& devices) {
  std::vector<int32_t> out;
  for (auto* d : devices) out.push_back(d->getId());
  return out;
}

TEST(DeviceManager, MatchingRemoteDevices) {
  DeviceManager manager;
  manager.updateRemoteDeviceList(disks({{0, REMOTE_CD_DVD}, {1, REMOTE_FLOPPY}, {2, REMOTE_BLOCK}}));
  // A block device or its image fits both the floppy and the block disk. CD drives and ISO images
  // fit only the CD disk, and floppy drives and their images only the floppy disk.
  struct {
    int32_t local;
    std::vector<int32_t> remote;
  } cases[] = {{TYPE_BLOCK, {1, 2}},       {TYPE_CD_DVD, {0}},     {TYPE_ISO_IMAGE, {0}},
               {TYPE_FLOPPY_IMAGE, {1}},   {TYPE_FLOPPY, {1}},     {TYPE_BLOCK_IMAGE, {1, 2}}};
  for (const auto& c : cases) EXPECT_EQ(ids(manager.getMatchingRemoteDevices(c.local)), c.remote) << c.local;
}

TEST(DeviceManager, RemoteListKeepsKnownDisksAndReportsChanges) {
  sorpen_test::TempDir dir;
  DeviceManager manager;
  Recorder recorder;
  // The listener is in place before the first update. Adding the local floppy below does not
  // notify it, so the first update makes the first call.
  manager.addListener(&recorder);
  LocalDevice floppy(nullptr, 0, TYPE_FLOPPY_IMAGE, sorpen_test::makeFloppyImage(dir));
  manager.addLocalDevice(&floppy);

  manager.updateRemoteDeviceList(disks({{0, REMOTE_CD_DVD}, {2, REMOTE_FLOPPY}}));
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].added, (std::vector<int32_t>{0, 2}));
  // The pointer is kept across the next update to show that a known disk stays the same object and
  // is not replaced by the new one of equal id.
  RemoteDevice* remote = manager.findRemoteDevice(2);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->getOwner(), &manager);
  manager.mapDevice(&floppy, remote);
  EXPECT_TRUE(remote->isMapped());
  EXPECT_EQ(floppy.getPeer(), remote);

  // The same ids again, one with another kind: nothing changes.
  manager.updateRemoteDeviceList(disks({{0, REMOTE_BLOCK}, {2, REMOTE_FLOPPY}}));
  // The listener is called for an update that changes nothing, too, with both lists empty.
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_TRUE(recorder.calls[1].added.empty());
  EXPECT_TRUE(recorder.calls[1].removed.empty());
  // Disks are matched by id alone, so disk 0 keeps its first type although the new list calls it a
  // block disk.
  EXPECT_EQ(manager.findRemoteDevice(0)->getType(), REMOTE_CD_DVD);
  EXPECT_EQ(manager.findRemoteDevice(2), remote);
  EXPECT_TRUE(remote->isMapped());

  // The mapped disk vanishes: the floppy is unmapped, a new disk is appended.
  manager.updateRemoteDeviceList(disks({{0, REMOTE_CD_DVD}, {3, REMOTE_BLOCK}, {3, REMOTE_FLOPPY}}));
  ASSERT_EQ(recorder.calls.size(), 3u);
  // Id 3 stands twice in the new list but is added, and reported, once.
  EXPECT_EQ(recorder.calls[2].added, (std::vector<int32_t>{3}));
  EXPECT_EQ(recorder.calls[2].removed, (std::vector<int32_t>{2}));
  // Dropping a mapped disk must also clear the local side, or the floppy would keep a peer that
  // has left the list. The remote pointer is not to be used from here on.
  EXPECT_FALSE(floppy.isMapped());
  EXPECT_EQ(manager.findRemoteDevice(2), nullptr);
  // Disk 0 was kept at index 0, so the new disk comes after it at index 1.
  ASSERT_EQ(manager.getRemoteDeviceCount(), 2u);
  EXPECT_EQ(manager.getRemoteDeviceAt(1)->getId(), 3);
  EXPECT_EQ(manager.getRemoteDeviceAt(1)->getType(), REMOTE_BLOCK) << "the first of a repeated id wins";
}

TEST(DeviceManager, UnmapClearsBothSides) {
  DeviceManager manager;
  manager.updateRemoteDeviceList(disks({{1, REMOTE_FLOPPY}}));
  // Mapping just links the two objects: this device is not added to the manager, and its file does
  // not have to exist.
  LocalDevice local(nullptr, 0, TYPE_FLOPPY_IMAGE, "unused.img");
  RemoteDevice* remote = manager.findRemoteDevice(1);
  manager.mapDevice(&local, remote);
  // The remote disk's state follows the mapping: 1 while mapped, 0 once unmapped.
  EXPECT_EQ(remote->getState(), 1);
  manager.unmapDevice(&local);
  EXPECT_EQ(remote->getState(), 0);
  EXPECT_EQ(remote->getPeer(), nullptr);
  EXPECT_FALSE(local.isMapped());
  EXPECT_FALSE(remote->isMapped());
  manager.unmapDevice(&local);  // a second unmap is harmless
}

TEST(DeviceManager, LocalDevicesAndErrors) {
  sorpen_test::TempDir dir;
  DeviceManager manager;
  // There is no provider before a local device is added; the end of the test sees one.
  EXPECT_EQ(manager.getProvider(), nullptr);
  try {
    manager.getLocalDeviceAt(0);
    ADD_FAILURE() << "index 0 of an empty list";
  } catch (const sorpen::TextError& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid index.");
  }
  // The path lies in the fresh directory and no file is made there, so the add must throw and
  // leave the list empty.
  LocalDevice missing(nullptr, 0, TYPE_FLOPPY_IMAGE, dir.file("missing.img"));
  EXPECT_THROW(manager.addLocalDevice(&missing), sorpen::TextError);
  EXPECT_EQ(manager.getLocalDeviceCount(), 0u);

  LocalDevice iso(nullptr, 0, TYPE_ISO_IMAGE, sorpen_test::makeIsoImage(dir));
  manager.addLocalDevice(&iso);
  ASSERT_EQ(manager.getLocalDeviceCount(), 1u);
  EXPECT_EQ(manager.getLocalDeviceAt(0), &iso);
  EXPECT_NE(manager.getProvider(), nullptr);
}

TEST(LocalDevice, TablesOfContents) {
  sorpen_test::TempDir dir;
  DeviceManager manager;
  LocalDevice iso(nullptr, 0, TYPE_ISO_IMAGE, sorpen_test::makeIsoImage(dir));
  manager.addLocalDevice(&iso);
  const int64_t blocks = iso.getCapacity();
  ASSERT_GT(blocks, 0);
  // -1 is no valid length, so a call that left the variable alone would be noticed.
  int32_t length = -1;
  const uint8_t* toc = iso.getTOC(length);
  // A 4-byte header and two descriptors of 8 bytes, one for track 1 and one for the lead-out. The
  // length field in the header holds 18, as it does not count its own two bytes.
  ASSERT_EQ(length, 20);
  const std::vector<uint8_t> head(toc, toc + 16);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x00, 0x12, 0x01, 0x01, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x14, 0xAA, 0x00}));
  // The lead-out is the image's end, not a fixed 2.2 GB.
  EXPECT_EQ(uint32_t(toc[16] << 24 | toc[17] << 16 | toc[18] << 8 | toc[19]), uint32_t(blocks));

  LocalDevice floppy(nullptr, 0, TYPE_FLOPPY_IMAGE, sorpen_test::makeFloppyImage(dir));
  length = -1;
  // A floppy has no table of contents, so the pointer is null and the length is set to 0, not left
  // at -1.
  EXPECT_EQ(floppy.getTOC(length), nullptr);
  EXPECT_EQ(length, 0);

  // More bytes than a table can hold: setTOC keeps the first TOC_SIZE of them, and getTOC reports
  // that length.
  std::vector<uint8_t> big(1000, 0x5A);
  LocalDevice cd(nullptr, 0, TYPE_CD_DVD, "/dev/sr0");
  cd.setTOC(big.data(), int32_t(big.size()));
  cd.getTOC(length);
  EXPECT_EQ(length, int32_t(TOC_SIZE));
}

TEST(LocalDevice, IsoImageAlwaysOpensReadOnly) {
  sorpen_test::TempDir dir;
  DeviceManager manager;
  LocalDevice iso(nullptr, 0, TYPE_ISO_IMAGE, sorpen_test::makeIsoImage(dir));
  manager.addLocalDevice(&iso);
  // The request comes before the open, which overrides it for an ISO image; the flag is therefore
  // checked only after openDevice.
  iso.setWritable(true);
  iso.openDevice();
  EXPECT_FALSE(iso.isWritable());
  EXPECT_GT(iso.getHandle(), 0);
  iso.closeDevice();
  // A handle of 0 stands for a closed device, and closeDevice has to set it back.
  EXPECT_EQ(iso.getHandle(), 0);
}

TEST(LocalDevice, UnopenableMediumCannotBeAccessed) {
  sorpen_test::TempDir dir;
  const std::string path = sorpen_test::makeFloppyImage(dir);
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_FLOPPY_IMAGE, path);
  manager.addLocalDevice(&device);
  // The file goes away only after the add has succeeded, so the failure comes from openDevice and
  // not from the set-up.
  std::remove(path.c_str());
  // openDevice prints its error as well as throwing it, so the capture must start before the call.
  // The printed text has a prefix and a full stop that the exception lacks.
  testing::internal::CaptureStdout();
  try {
    device.openDevice();
    ADD_FAILURE() << "opened a removed file";
  } catch (const sorpen::TextError& e) {
    EXPECT_EQ(std::string(e.what()), "Drive can not be accessed");
  }
  // This also ends the capture, and it stands after the catch so that it runs whether or not the
  // open threw.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Drive can not be accessed.\n");
  EXPECT_EQ(device.getHandle(), 0);
}

}  // namespace
