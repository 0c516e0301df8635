// Boot sector kinds and the geometry they give, on hand-made sectors and on
// images made by mkfs.fat and sfdisk.
#include "devices/boot_sector.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/error.h"

#include "common/byteorder.h"
#include "devices/device_manager.h"
#include "devices/device_types.h"
#include "devices/local_device.h"
#include "fixtures.h"

using namespace sorpen;
using sorpen_test::TempDir;

namespace {

using Sector = std::vector<uint8_t>;

// Fills one 16-byte entry of the partition table at 0x1BE; index must be 0 to 3 and the sector 512
// bytes long. Heads count from 0, so an endHead of 254 means 255 heads, while sectors count from
// 1. The start address bytes and the low cylinder byte stay zero, as the geometry comes from the
// end head, the end sector and the block numbers.
void putEntry(Sector& s, int index, uint8_t endHead, uint8_t endSector, uint32_t start, uint32_t count) {
  uint8_t* e = s.data() + 0x1BE + 16 * index;
  e[4] = 0x0C;
  e[5] = endHead;
  e[6] = endSector;
  qel::PutLe32(e + 8, start);
  qel::PutLe32(e + 12, count);
}

// A sector with the boot signature and an empty table. The first byte must be neither 0 nor 0xEB,
// since those give the kinds "NOG" and "BPB" in the cases below.
Sector mbr() {
  Sector s(512, 0);
  s[0] = 0xFA;
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

// One sector and what must be read from it. capacityIn is the size of the medium handed to
// getGeometry, and capacityOut is what it leaves in the same variable: the partition's size if one
// is used, else the size unchanged.
struct GeometryCase {
  const char* name;
  std::function<Sector()> sector;
  int64_t capacityIn;
  const char* kind;
  size_t partitions;
  int32_t cylinders, heads, sectors;
  int64_t firstBlock, capacityOut;
};

// Cylinders are rounded down. A boot sector with a BPB divides the medium's capacity by heads
// times sectors; a partition divides its end block, start plus count. Where heads or sectors are 0
// there is no division and cylinders stay 0.
const GeometryCase kCases[] = {
    {"zeroed sector", [] { return Sector(512, 0); }, 2880, "NOG", 0, 0, 0, 0, 0, 2880},
    {"FAT16 with 256 sectors per FAT",
     [] {
       Sector s(512, 0);
       s[0] = 0xEB;
       // 256 puts 0x01 into byte 23, so a read of the sectors per track that began one byte early
       // would give 0x3F01 instead of 63.
       qel::PutLe16(s.data() + 22, 256);  // sectors per FAT, just before sectors per track
       qel::PutLe16(s.data() + 24, 63);
       // 1032192 / (255 * 63) is 64.25, which gives 64 cylinders.
       qel::PutLe16(s.data() + 26, 255);
       return s;
     },
     1032192, "BPB", 0, 64, 255, 63, 0, 1032192},
    {"BPB with zero heads", [] { Sector s(512, 0); s[0] = 0xEB; qel::PutLe16(s.data() + 24, 18); return s; },
     2880, "BPB", 0, 0, 0, 18, 0, 2880},
    {"0xE9 jump counts as a master boot record", [] { Sector s(512, 0); s[0] = 0xE9; return s; }, 2880, "MBR", 0,
     0, 0, 0, 0, 2880},
    {"four empty entries", [] { return mbr(); }, 5000, "MBR", 0, 0, 0, 0, 0, 5000},
    {"second entry at 63",
     [] {
       Sector s = mbr();
       // The first entry stays empty and is passed over, so one partition is counted. It ends at
       // block 1000063, and 1000063 / 16065 gives 62 cylinders.
       putEntry(s, 1, 254, 63, 63, 1000000);
       return s;
     },
     2000000, "MBR", 1, 62, 255, 63, 63, 1000000},
    {"past the ATA limit",
     [] {
       Sector s = mbr();
       // The limit is 16383 * 16 * 63 = 16514064 blocks. The count alone just meets it, but the
       // end block 2048 + 16514064 is past it, so the fixed geometry is given.
       putEntry(s, 0, 254, 63, 2048, 16514064);
       return s;
     },
     20000000, "MBR", 1, 16383, 16, 63, 2048, 16514064},
    {"at the ATA limit",
     [] {
       Sector s = mbr();
       // The end block is exactly 16514064, which still counts as within the limit: 16514064 /
       // 16065 gives 1027 cylinders.
       putEntry(s, 0, 254, 63, 63, 16514064 - 63);
       return s;
     },
     20000000, "MBR", 1, 1027, 255, 63, 63, 16514064 - 63},
    {"one block past the ATA limit",
     [] {
       Sector s = mbr();
       putEntry(s, 0, 254, 63, 63, 16514064 - 62);
       return s;
     },
     20000000, "MBR", 1, 16383, 16, 63, 63, 16514064 - 62},
    {"partition ending at the end of the medium",
     [] {
       Sector s = mbr();
       // An end block equal to the capacity is accepted. 4096 blocks are less than one cylinder of
       // 16065, hence 0 cylinders.
       putEntry(s, 0, 254, 63, 63, 4096 - 63);
       return s;
     },
     4096, "MBR", 1, 0, 255, 63, 63, 4096 - 63},
    {"partition one block past the end of the medium",
     [] {
       Sector s = mbr();
       // The end block is 4097 on a medium of 4096. The partition stays in the list, but the
       // geometry ignores it and the capacity is left alone.
       putEntry(s, 0, 254, 63, 63, 4096 - 62);
       return s;
     },
     4096, "MBR", 1, 0, 0, 0, 0, 4096},
    {"partition past the end of the medium",
     [] {
       Sector s = mbr();
       putEntry(s, 0, 254, 63, 63, 5000);
       return s;
     },
     4096, "MBR", 1, 0, 0, 0, 0, 4096},
    {"end sector 0",
     [] {
       Sector s = mbr();
       // End head 3 gives 4 heads, but sector 0 gives no sectors to divide by. The start and size
       // of the partition are used all the same.
       putEntry(s, 0, 3, 0, 10, 100);
       return s;
     },
     200, "MBR", 1, 0, 4, 0, 10, 100},
    {"start with the top bit set is dropped",
     [] {
       Sector s = mbr();
       // This entry does not even reach the partition list, unlike one that merely runs past the
       // medium, so the geometry comes from the third entry.
       putEntry(s, 0, 254, 63, 0x80000000u, 100);
       // The end block decides the cylinders: (32 + 4064) / (16 * 32) is 8, where the count alone
       // would give 7.
       putEntry(s, 2, 15, 32, 32, 4064);
       return s;
     },
     4096, "MBR", 1, 8, 16, 32, 32, 4064},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GeometryCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTable, KindAndGeometry) {
  const GeometryCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("sector.bin");
  FILE* f = fopen(path.c_str(), "wb");
  const Sector bytes = c.sector();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The constructor reads the sector, and the descriptor is closed right after it, so the calls
  // below must manage with what was read here.
  BootSector boot(fd, TYPE_FLOPPY);
  close(fd);
  EXPECT_EQ(boot.kind(), c.kind);
  EXPECT_EQ(boot.partitions().size(), c.partitions);
  // getGeometry changes the capacity in place, so it gets a copy and the table stays constant.
  int64_t capacity = c.capacityIn;
  Geometry g;
  boot.getGeometry(capacity, g);
  EXPECT_EQ(g.cylinders, c.cylinders);
  EXPECT_EQ(g.heads, c.heads);
  EXPECT_EQ(g.sectors, c.sectors);
  EXPECT_EQ(g.firstBlock, c.firstBlock);
  EXPECT_EQ(capacity, c.capacityOut);
}

INSTANTIATE_TEST_SUITE_P(BootSector, GeometryTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and they must be unique. Two case names that differ just in
                           // punctuation would therefore collide.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(BootSector, PartitionEntryFields) {
  Sector s = mbr();
  uint8_t* e = s.data() + 0x1BE;
  // The sector bytes carry cylinder bits 8 and 9 on top. 0xC1 is sector 1 plus 0x300, which with
  // 0x02 makes cylinder 0x302; 0xFF is sector 63 plus 0x300, which with 0x07 makes 0x307. The last
  // four bytes are 0x2710, or 10000 blocks, in little-endian order.
  const uint8_t entry[16] = {0x80, 0x01, 0xC1, 0x02, 0x0C, 0xFE, 0xFF, 0x07, 63, 0, 0, 0, 0x10, 0x27, 0, 0};
  std::copy(std::begin(entry), std::end(entry), e);
  PartitionInfo p(s.data(), 0x1BE);
  EXPECT_EQ(p.bootable(), 1);
  EXPECT_EQ(p.startHead(), 1);
  EXPECT_EQ(p.startSector(), 1);
  EXPECT_EQ(p.startCylinder(), 0x302);
  EXPECT_EQ(p.partitionType(), 0x0C);
  EXPECT_EQ(p.endHead(), 254);
  EXPECT_EQ(p.endSector(), 63);
  EXPECT_EQ(p.endCylinder(), 0x307);
  EXPECT_EQ(p.startBlock(), 63);
  EXPECT_EQ(p.sectorCount(), 10000);
}

TEST(BootSector, UnreadableSectorIsDriveNotAvailable) {
  TempDir dir;
  const std::string path = dir.file("short.bin");
  // 100 bytes are less than one sector, so the file opens but a full sector cannot be read from
  // it.
  sorpen_test::run("head -c 100 /dev/zero > '" + path + "'");
  const int fd = open(path.c_str(), O_RDONLY);
  try {
    BootSector boot(fd, TYPE_FLOPPY);
    ADD_FAILURE() << "a 100-byte medium was read";
  } catch (const sorpen::TextError& e) {
    EXPECT_EQ(std::string(e.what()), "Drive is not available.");
  }
  close(fd);
}

// Real images through the provider, as a device being added sees them.
struct ImageCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;
  int64_t capacity, partitionSize, startOffset;
  int32_t cylinders, heads, sectors;
};

TEST(BootSector, ImagesMadeByRealTools) {
  // The floppy has 80 * 2 * 18 = 2880 blocks, and the partition ends at 63 + 128457 = 128520 = 8 *
  // 255 * 63. The two patched images change just the first byte: 0xE9 makes the BPB go unread, and
  // 0x00 hides a partition table that is still there.
  const ImageCase cases[] = {
      {"mkfs.fat 1.44 MB", [](const TempDir& d) { return sorpen_test::makeFloppyImage(d); }, 2880, 2880, 0, 80, 2,
       18},
      {"mkfs.fat floppy with an 0xE9 jump",
       [](const TempDir& d) {
         std::string p = sorpen_test::makeFloppyImage(d);
         sorpen_test::writeBytes(p, 0, {0xE9});
         return p;
       },
       2880, 2880, 0, 0, 0, 0},
      {"sfdisk partition at 63", [](const TempDir& d) { return sorpen_test::makePartitionedImage(d); }, 128520,
       128457, 63, 8, 255, 63},
      {"sfdisk table without boot code",
       [](const TempDir& d) {
         std::string p = sorpen_test::makePartitionedImage(d);
         sorpen_test::writeBytes(p, 0, {0x00});
         return p;
       },
       128520, 128520, 0, 0, 0, 0},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    DeviceManager manager;
    LocalDevice device(nullptr, 0, TYPE_FLOPPY_IMAGE, c.make(dir));
    // Adding the device is what reads its boot sector and fills in the sizes, so the getters below
    // depend on it.
    manager.addLocalDevice(&device);
    EXPECT_EQ(device.getBlockSize(), 512);
    EXPECT_EQ(device.getMediumCapacity(), c.capacity);
    EXPECT_EQ(device.getPartitionSize(), c.partitionSize);
    EXPECT_EQ(device.getCylinders(), c.cylinders);
    EXPECT_EQ(device.getHeads(), c.heads);
    EXPECT_EQ(device.getSectors(), c.sectors);
    // The partition is what the controller sees only once the flag is set.
    EXPECT_EQ(device.getStartOffset(), 0);
    EXPECT_EQ(device.getCapacity(), c.capacity);
    device.setPartitionFlag(true);
    EXPECT_EQ(device.getStartOffset(), c.startOffset);
    EXPECT_EQ(device.getCapacity(), c.partitionSize);
    EXPECT_EQ(device.getHandle(), 0) << "the set-up handle is closed again";
  }
}

}  // namespace
