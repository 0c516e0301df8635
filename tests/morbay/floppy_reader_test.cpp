// The floppy/USB image reader on images made by mkfs.fat and mtools.
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "readers/floppy_drive_reader.h"
#include "readers/floppy_image_reader.h"
#include "scsi_fixture.h"

namespace morbay::test {
namespace {

// Sends SCSI commands to the floppy and USB image reader and checks the sense, the answers and the
// bytes left in the image file. Images come from mkfs.fat or are built by hand with a few boot
// sector fields set. The file is the state that commands share: a write to block 0 changes the
// boot sector, from which later commands take capacity and geometry. After opening, the first
// command is used up by a unit attention, so most tests pass it through Open. The last test covers
// real drives, whose list is read from a fixture tree.
constexpr uint8_t kTestUnitReady = 0x00, kReadFormatCapacities = 0x23, kReadCapacity = 0x25, kRead = 0x28,
                  kWrite = 0x2A, kModeSense = 0x5A;

class MorbayFloppyImage : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = dir_ / "fl.img";
    // -C creates the file with the given size in KiB: 1440 KiB are 2880 blocks of 512 bytes.
    Sh("mkfs.fat -C " + image_ + " 1440");
    Sh("echo hello > " + (dir_ / "a.txt") + " && mcopy -i " + image_ + " " + (dir_ / "a.txt") + " ::A.TXT");
  }
  // Opens and takes the unit attention that the first command answers.
  void Open(CFloppyImgFileReader& reader, const std::string& path) {
    ASSERT_EQ(reader.OpenDevice(path, 0), 0);
    Answer first = Execute(reader, Request({kTestUnitReady}));
    ASSERT_TRUE(first.Sense(1, 6, 0x28)) << first;
  }
  TempDir dir_;
  std::string image_;
};

TEST_F(MorbayFloppyImage, FirstCommandIsUnitAttentionThenCapacity) {
  CFloppyImgFileReader reader;
  ASSERT_EQ(reader.OpenDevice(image_, 0), 0);
  // The attention answers whatever command comes first and carries no data; the same command sent
  // again is served.
  Answer first = Execute(reader, Request({kReadCapacity}));
  EXPECT_TRUE(first.Sense(1, 6, 0x28)) << first;
  EXPECT_EQ(first.n, 0u);
  Answer capacity = Execute(reader, Request({kReadCapacity}));
  ASSERT_TRUE(capacity.Sense(0, 0, 0)) << capacity;
  ASSERT_EQ(capacity.n, 8u);
  EXPECT_EQ(qel::GetBe32(&capacity.data[0]), 2879u);
  EXPECT_EQ(qel::GetBe32(&capacity.data[4]), 512u);

  Answer formats = Execute(reader, Request({kReadFormatCapacities}));
  ASSERT_EQ(formats.n, 12u);
  // The list holds one 8-byte descriptor after its 4-byte header, which makes the 12 bytes.
  EXPECT_EQ(formats.data[3], 8);
  // Here the number of blocks is given, 2880, where READ CAPACITY above gives the last address,
  // 2879.
  EXPECT_EQ(qel::GetBe32(&formats.data[4]), 2880u);
  EXPECT_EQ(formats.data[8], 2);  // formatted medium
  EXPECT_EQ(qel::GetBe16(&formats.data[10]), 512u);
}

TEST_F(MorbayFloppyImage, ModeSenseFlexibleDiskPage) {
  CFloppyImgFileReader reader;
  Open(reader, image_);
  // Byte 2 is the page code and byte 8 the low byte of the allocation length, 40.
  Answer page = Execute(reader, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
  ASSERT_TRUE(page.Sense(0, 0, 0)) << page;
  ASSERT_EQ(page.n, 40u);
  const std::vector<uint8_t>& d = page.data;
  // 38, the bytes that follow this two-byte field in an answer of 40.
  EXPECT_EQ(qel::GetBe16(&d[0]), 0x0026);
  EXPECT_EQ(d[2], 0x94);
  EXPECT_EQ(d[8], 5);
  // The page starts behind the 8-byte header, and 30 bytes follow its own two: 8 + 2 + 30 = 40.
  EXPECT_EQ(d[9], 0x1E);
  EXPECT_EQ(qel::GetBe16(&d[10]), 0x01F4);
  EXPECT_EQ(d[12], 2);   // heads
  EXPECT_EQ(d[13], 18);  // sectors per track
  EXPECT_EQ(qel::GetBe16(&d[14]), 512);
  // 2 heads * 18 sectors * 80 cylinders = 2880 blocks, the whole medium.
  EXPECT_EQ(qel::GetBe16(&d[16]), 80);  // cylinders
  EXPECT_EQ(d[27], 0x05);
  EXPECT_EQ(d[28], 0x1E);
  EXPECT_EQ(qel::GetBe16(&d[36]), 300);

  // Code 0x3F asks for all pages at once; the reader serves page 5 alone and refuses this as an
  // unknown command.
  Answer all = Execute(reader, Request({kModeSense, 0, 0x3F}));
  EXPECT_TRUE(all.Sense(1, 5, 0x20)) << all;
  // The page code is the low six bits: the page control bits above them
  // still ask for page 5; page 0x25 is another page.
  for (uint8_t code : {0x45, 0x85, 0xC5}) {
    // For example 0xC5 with its top two bits taken off is 0x05.
    Answer control = Execute(reader, Request({kModeSense, 0, code, 0, 0, 0, 0, 0, 40}));
    EXPECT_TRUE(control.Sense(0, 0, 0)) << int(code) << ": " << control;
    EXPECT_EQ(control.n, 40u) << int(code);
  }
  for (uint8_t code : {0x25, 0x15, 0x04, 0x06}) {
    EXPECT_TRUE(Execute(reader, Request({kModeSense, 0, code})).Sense(1, 5, 0x20)) << int(code);
  }
  // A boot sector that names no heads and no sectors per track counts one of each.
  std::vector<uint8_t> boot = Execute(reader, Request(Rw10(kRead, 0, 1))).data;
  ASSERT_EQ(boot.size(), 512u);
  // Bytes 24 and 26 of a FAT boot sector hold the sectors per track and the heads. The sector goes
  // back through the reader, so this also shows that MODE SENSE uses what was just written.
  qel::PutLe16(&boot[24], 0);
  qel::PutLe16(&boot[26], 0);
  ASSERT_TRUE(Execute(reader, Request(Rw10(kWrite, 0, 1), boot)).Sense(0, 0, 0));
  Answer none = Execute(reader, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
  ASSERT_TRUE(none.Sense(0, 0, 0)) << none;
  EXPECT_EQ(none.data[12], 1) << "heads";
  EXPECT_EQ(none.data[13], 1) << "sectors per track";
  // 2880 / (1 * 1). Taking the zeros as they stand would mean dividing by zero here.
  EXPECT_EQ(qel::GetBe16(&none.data[16]), 2880) << "cylinders";
}

TEST_F(MorbayFloppyImage, AllBlocksReadBackByteExact) {
  CFloppyImgFileReader reader;
  Open(reader, image_);
  std::vector<uint8_t> served;
  // 2880 is 11 * 256 + 64, so eleven full reads are followed by one of 64 blocks.
  for (uint32_t block = 0; block < 2880; block += 256) {
    const uint16_t count = uint16_t(std::min<uint32_t>(256, 2880 - block));
    Answer a = Execute(reader, Request(Rw10(kRead, block, count)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a << " at " << block;
    ASSERT_EQ(a.n, count * 512u);
    served.insert(served.end(), a.data.begin(), a.data.end());
  }
  EXPECT_EQ(Sha256(served), Sha256(ReadAll(image_)));
}

TEST_F(MorbayFloppyImage, TransferLimitsAndRanges) {
  struct Case {
    const char* what;
    std::vector<uint8_t> request;
    uint8_t key, asc;
  };
  const std::vector<uint8_t> twoBlocks(1024, 0xAB);
  std::vector<uint8_t> shortWrite = Request(Rw10(kWrite, 10, 2), twoBlocks);
  // The length at byte 12 of the request counts 29 bytes besides the data. All 1024 bytes are
  // still sent; only the promise is lowered, and the reader must go by it.
  qel::PutLe32(&shortWrite[12], 29 + 512);  // the header promises one block only
  std::vector<uint8_t> oneShort = Request(Rw10(kWrite, 10, 2), twoBlocks);
  qel::PutLe32(&oneShort[12], 29 + 1023);    // the header promises one byte less than two blocks
  std::vector<uint8_t> noData = Request(Rw10(kWrite, 10, 1));
  qel::PutLe32(&noData[12], 0);              // below 29: no data at all
  // Code 0x26 refuses the size of a transfer and 0x21 its place. Each case breaks one rule: the
  // write of 257 blocks starts at 0 and brings all its data, so only its count is too high.
  const Case cases[] = {
      {"257 blocks", Request(Rw10(kRead, 0, 257)), 5, 0x26},
      {"write of 257 blocks", Request(Rw10(kWrite, 0, 257), std::vector<uint8_t>(257 * 512)), 5, 0x26},
      {"write one byte longer than its data", oneShort, 5, 0x26},
      {"write of one block past the end", Request(Rw10(kWrite, 2880, 1), twoBlocks), 5, 0x21},
      {"read past the end", Request(Rw10(kRead, 2880, 1)), 5, 0x21},
      {"write past the end", Request(Rw10(kWrite, 2879, 2), twoBlocks), 5, 0x21},
      {"write longer than its data", shortWrite, 5, 0x26},
      {"write with a header length below 29", noData, 5, 0x26},
      {"unknown command", Request({0xA8}), 5, 0x20},
  };
  CFloppyImgFileReader reader;
  Open(reader, image_);
  // Taken once before all cases; the comparison after the loop then covers every refused write
  // together.
  const std::vector<uint8_t> before = ReadAll(image_);
  for (const Case& c : cases) {
    Answer a = Execute(reader, c.request);
    EXPECT_TRUE(a.Sense(1, c.key, c.asc)) << c.what << ": " << a;
    EXPECT_EQ(a.n, 0u) << c.what;
  }
  EXPECT_EQ(ReadAll(image_), before) << "a refused write changed the image";
}

TEST_F(MorbayFloppyImage, WriteLandsAtItsBlock) {
  CFloppyImgFileReader reader;
  Open(reader, image_);
  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  Answer a = Execute(reader, Request(Rw10(kWrite, 2000, 2), data));
  ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
  const std::vector<uint8_t> after = ReadAll(image_);
  // Still 2880 * 512 bytes: a write replaces bytes and does not lengthen the file.
  ASSERT_EQ(after.size(), 1474560u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.begin() + 2000 * 512));
  // The last block is the medium's too.
  Answer last = Execute(reader, Request(Rw10(kWrite, 2879, 1), std::vector<uint8_t>(data.begin(), data.begin() + 512)));
  ASSERT_TRUE(last.Sense(0, 0, 0)) << last;
  const std::vector<uint8_t> end = ReadAll(image_);
  // The last block begins at byte 2879 * 512 = 1474048 and ends with the file.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 512, end.begin() + 2879 * 512));
}

TEST_F(MorbayFloppyImage, OpenErrorsAndCommandsBeforeOpen) {
  CFloppyImgFileReader reader;
  EXPECT_TRUE(Execute(reader, Request({kTestUnitReady})).Sense(1, 2, 0x3A));
  // The slash and 256 letters make 257 characters, one over the limit.
  EXPECT_EQ(reader.OpenDevice("/" + std::string(256, 'x'), 0), -10);
  EXPECT_EQ(reader.OpenDevice(dir_ / "missing.img", 0), -5);
  // A path of exactly 256 characters is opened.
  const std::string longest = PathOfLength(dir_, "fl.img", 256);
  Sh("cp " + image_ + " '" + longest + "'");
  EXPECT_EQ(reader.OpenDevice(longest, 0), 0);
  // An open reader answers a further OpenDevice with -12, as checked below, so it has to be closed
  // in between.
  reader.Close();
  ASSERT_EQ(reader.OpenDevice(image_, 0), 0);
  EXPECT_EQ(reader.OpenDevice(image_, 0), -12);
  reader.Close();
  // Closing brings back the state before the first open: no medium, key 2 with code 0x3A.
  EXPECT_TRUE(Execute(reader, Request({kTestUnitReady})).Sense(1, 2, 0x3A));
}

TEST_F(MorbayFloppyImage, CopiesBetweenImageAndFile) {
  CFloppyImgFileReader reader;
  EXPECT_EQ(reader.CopyImageToFile(dir_ / "copy.img"), -5) << "no image open";
  ASSERT_EQ(reader.OpenDevice(image_, 0), 0);
  // A longer file there is replaced whole, not overwritten at its start.
  Sh("truncate -s 2M " + (dir_ / "copy.img"));
  ASSERT_EQ(reader.CopyImageToFile(dir_ / "copy.img"), 0);
  EXPECT_EQ(ReadAll(dir_ / "copy.img"), ReadAll(image_));
  Sh("mkfs.fat -C " + (dir_ / "other.img") + " 1440");
  ASSERT_EQ(reader.CopyFileToImage(dir_ / "other.img"), 0);
  // The image held A.TXT from the set-up and the other file does not, so equality means the
  // content really was replaced.
  EXPECT_EQ(ReadAll(image_), ReadAll(dir_ / "other.img"));
}

TEST_F(MorbayFloppyImage, LogLineNamesPriorityAndSource) {
  CFloppyImgFileReader reader;
  // Capturing has to begin before the call that logs.
  testing::internal::CaptureStderr();
  reader.OpenDevice(dir_ / "missing.img", 0);
  const std::string line = testing::internal::GetCapturedStderr();
  // The two numbers in the line may be any digits; the level, the source name and the two line
  // ends must match exactly.
  EXPECT_THAT(line, ::testing::MatchesRegex("\\[[0-9]+ CRITICAL\\]\\[floppyimagereader:[0-9]+\\]Unable to open "
                                            "image file - .*/missing.img\n\n"));
}

// A medium too small for one of its blocks: the format capacities name a
// 1.44 MB floppy with descriptor code 3 (no medium), and the error.
TEST_F(MorbayFloppyImage, MediumWithoutAWholeBlockHasNoFormattedCapacity) {
  const std::string small = dir_ / "small.img";
  {
    std::vector<uint8_t> sector(1024, 0);
    // Offset 11 holds the bytes per sector and offset 19 the sector count. The file has 1024
    // bytes, so not one block of 4096 fits, whatever the count says.
    qel::PutLe16(&sector[11], 4096);
    qel::PutLe16(&sector[19], 64);
    sector[21] = 0xF8;
    std::ofstream(small, std::ios::binary).write(reinterpret_cast<const char*>(sector.data()), 1024);
  }
  CFloppyImgFileReader reader;
  Open(reader, small);
  Answer formats = Execute(reader, Request({kReadFormatCapacities}));
  // The error and the 12 bytes of data come in the same answer, so both are checked.
  EXPECT_TRUE(formats.Sense(1, 3, 0x30, 0x02)) << formats;
  ASSERT_EQ(formats.n, 12u);
  EXPECT_EQ(qel::GetBe32(&formats.data[4]), 2880u);
  EXPECT_EQ(formats.data[8], 3) << "no medium";
  EXPECT_EQ(qel::GetBe16(&formats.data[10]), 512u);
}

TEST_F(MorbayFloppyImage, ImageWithoutBpbCountsItsSize) {
  const std::string raw = dir_ / "raw.img";
  Sh("truncate -s 10M " + raw);
  CFloppyImgFileReader reader;
  Open(reader, raw);
  Answer a = Execute(reader, Request({kReadCapacity}));
  ASSERT_EQ(a.n, 8u);
  // The boot sector is all zeros and names no block size, so 512 is used: 10 MiB / 512 = 20480
  // blocks, the last one 20479.
  EXPECT_EQ(qel::GetBe32(&a.data[0]), 20479u);
  EXPECT_EQ(qel::GetBe32(&a.data[4]), 512u);
}

TEST_F(MorbayFloppyImage, LargeBlocksStayWithinOneResponse) {
  struct Case {
    uint16_t blockSize;  // declared by the boot sector, with 64 blocks
    uint16_t count;      // blocks read
    bool fits;           // count x block size within the 262144-byte data area
  };
  // 4096 * 64 is exactly 262144 and fits. 52428 * 5 = 262140 fits as well, while 52429 * 5 =
  // 262145 is one byte too many. The 256 blocks are within the limit on the count, so the byte
  // limit must refuse them.
  const Case cases[] = {{4096, 64, true}, {4096, 65, false}, {4096, 256, false},
                        {52428, 5, true},  {52429, 5, false}, {52429, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockSize) + " x " + std::to_string(c.count));
    const std::string big = dir_ / "big.img";
    // Removing the file first gives each case fresh zeros, with room for exactly 64 blocks of its
    // size.
    Sh("rm -f " + big + " && truncate -s " + std::to_string(64 * c.blockSize) + " " + big);
    {
      // Opening for input and output keeps the existing content. The braces close the stream, so
      // the fields are in the file before the reader opens it.
      std::fstream f(big, std::ios::in | std::ios::out | std::ios::binary);
      uint8_t field[2];
      qel::PutLe16(field, c.blockSize);
      f.seekp(11);
      f.write(reinterpret_cast<const char*>(field), 2);
      qel::PutLe16(field, 64);
      f.seekp(19);
      f.write(reinterpret_cast<const char*>(field), 2);
      f.seekp(21);
      f.put(char(0xF8));
    }
    CFloppyImgFileReader reader;
    Open(reader, big);
    Answer a = Execute(reader, Request(Rw10(kRead, 0, c.count)));
    if (c.fits) {
      EXPECT_TRUE(a.Sense(0, 0, 0)) << a;
      EXPECT_EQ(a.n, uint32_t(c.count) * c.blockSize);
    } else {
      EXPECT_TRUE(a.Sense(1, 5, 0x26)) << a;
      EXPECT_EQ(a.n, 0u);
    }
  }
}

TEST_F(MorbayFloppyImage, WriteOnReadOnlyFileSystemIsWriteProtected) {
  const std::string mnt = dir_ / "ro";
  std::filesystem::create_directory(mnt);
  // Mounting needs privileges; without them the test is skipped and not failed.
  if (::mount("none", mnt.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "mount refused";
  std::filesystem::copy_file(image_, mnt + "/fl.img");
  // The file system becomes read-only only after the image has been copied into it.
  ASSERT_EQ(::mount("none", mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  CFloppyImgFileReader reader;
  // Opening still succeeds on the read-only file system; the write is what gets refused, with key
  // 7 and code 0x27.
  Open(reader, mnt + "/fl.img");
  Answer a = Execute(reader, Request(Rw10(kWrite, 0, 1), std::vector<uint8_t>(512)));
  EXPECT_TRUE(a.Sense(1, 7, 0x27)) << a;
  ::umount(mnt.c_str());
}

// The boot sector is the controller's to write: it may narrow the medium,
// never widen it past the image's own size.
TEST_F(MorbayFloppyImage, BootSectorNarrowsButNeverWidens) {
  struct Case {
    const char* what;
    uint32_t sectors;   // 32-bit count written into the boot sector
    uint32_t lastBlock; // READ CAPACITY afterwards
  };
  const Case cases[] = {{"widened", 0xFFFFFFFF, 2879}, {"narrowed", 100, 99}};
  for (const Case& c : cases) {
    Sh("rm -f " + (dir_ / "w.img") + " && mkfs.fat -C " + (dir_ / "w.img") + " 1440");
    CFloppyImgFileReader reader;
    Open(reader, dir_ / "w.img");
    std::vector<uint8_t> boot = Execute(reader, Request(Rw10(kRead, 0, 1))).data;
    ASSERT_EQ(boot.size(), 512u) << c.what;
    boot[21] = 0xF0;
    // A 16-bit count of zero makes the 32-bit count at offset 32 the one that holds; otherwise the
    // count from mkfs.fat would still be in force.
    qel::PutLe16(&boot[19], 0);
    qel::PutLe32(&boot[32], c.sectors);
    ASSERT_TRUE(Execute(reader, Request(Rw10(kWrite, 0, 1), boot)).Sense(0, 0, 0)) << c.what;
    // Taken after the boot sector was written, so a difference later can only come from a write
    // that should have been refused.
    const std::vector<uint8_t> before = ReadAll(dir_ / "w.img");

    Answer capacity = Execute(reader, Request({kReadCapacity}));
    ASSERT_EQ(capacity.n, 8u) << c.what;
    // The smaller of the two counts wins: 0xFFFFFFFF is held to the file's 2880 blocks, and 100 is
    // taken as it is.
    EXPECT_EQ(qel::GetBe32(&capacity.data[0]), c.lastBlock) << c.what;
    Answer formats = Execute(reader, Request({kReadFormatCapacities}));
    EXPECT_EQ(qel::GetBe32(&formats.data[4]), c.lastBlock + 1) << c.what;
    const uint32_t end = c.lastBlock + 1;
    // 0xFFFFFFFF plus one block is 0 in 32 bits, so a range check that added them in that width
    // would let it through.
    for (uint32_t block : {end, end + 1, end + 1000, 0x7FFFFF00u, 0xFFFFFFFFu}) {
      Answer w = Execute(reader, Request(Rw10(kWrite, block, 1), std::vector<uint8_t>(512, 0xA5)));
      EXPECT_TRUE(w.Sense(1, 5, 0x21)) << c.what << " write at " << block << ": " << w;
      Answer r = Execute(reader, Request(Rw10(kRead, block, 1)));
      EXPECT_TRUE(r.Sense(1, 5, 0x21)) << c.what << " read at " << block << ": " << r;
      EXPECT_EQ(r.n, 0u);
    }
    // A read across the end gives what lies before it, as a short read.
    Answer across = Execute(reader, Request(Rw10(kRead, end - 1, 2)));
    // In the narrowed case block 100 is present in the file, yet the read ends after block 99,
    // because the boot sector's count sets the end.
    EXPECT_TRUE(across.Sense(1, 3, 0x11)) << c.what << ": " << across;
    EXPECT_EQ(across.n, 512u) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "w.img"), before) << c.what << ": the image changed";
    EXPECT_EQ(std::filesystem::file_size(dir_ / "w.img"), 1474560u) << c.what;
  }
}

// A mode without the owner's write bit keeps the image read-only, also for
// the superuser, whom the kernel lets open it for writing.
TEST_F(MorbayFloppyImage, ImageWithoutOwnerWriteIsWriteProtected) {
  const std::string copy = dir_ / "copy.img";
  Sh("mkfs.fat -C " + copy + " 1440");
  // 0444 lets nobody write; 0044 takes the owner's read bit away too, and the image must still be
  // served.
  for (mode_t mode : {0444, 0044}) {
    ::chmod(image_.c_str(), mode);
    const std::vector<uint8_t> before = ReadAll(image_);
    CFloppyImgFileReader reader;
    Open(reader, image_);
    Answer w = Execute(reader, Request(Rw10(kWrite, 3, 1), std::vector<uint8_t>(512, 0xC3)));
    EXPECT_TRUE(w.Sense(1, 7, 0x27)) << std::oct << mode << ": " << w;
    Answer page = Execute(reader, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
    ASSERT_TRUE(page.Sense(0, 0, 0)) << page;
    EXPECT_EQ(page.data[3], 0x80) << "write-protect bit";
    EXPECT_TRUE(Execute(reader, Request(Rw10(kRead, 3, 1))).Sense(0, 0, 0));
    // The source has the image's own size, so the protection is the reason for the refusal and not
    // the length.
    EXPECT_EQ(reader.CopyFileToImage(copy), -13);
    EXPECT_EQ(ReadAll(image_), before) << std::oct << mode;
  }
  ::chmod(image_.c_str(), 0644);
  CFloppyImgFileReader writable;
  Open(writable, image_);
  Answer page = Execute(writable, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
  // With the owner's write bit back the protect bit is clear, and the same write goes through.
  EXPECT_EQ(page.data[3], 0);
  EXPECT_TRUE(Execute(writable, Request(Rw10(kWrite, 3, 1), std::vector<uint8_t>(512, 0xC3))).Sense(0, 0, 0));
  // A file longer than the image, by one byte or more, is not copied onto it.
  const std::vector<uint8_t> before = ReadAll(image_);
  // The image has 1474560 bytes, so the first size is over by a single byte. The comparison after
  // it shows that nothing was copied before the refusal.
  for (const char* size : {"1474561", "2M"}) {
    Sh(std::string("truncate -s ") + size + " " + (dir_ / "long.img"));
    EXPECT_EQ(writable.CopyFileToImage(dir_ / "long.img"), -6) << size;
    EXPECT_EQ(ReadAll(image_), before) << size;
  }
}

// An image named through a folder link that another user planted in a
// world-writable sticky folder is served, but never opened for writing:
// it shows write-protected and the image the link leads to keeps its bytes.
TEST_F(MorbayFloppyImage, ImageThroughAPlantedFolderLinkIsWriteProtected) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  const std::string shared = dir_ / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  // mkdir's mode is subject to the umask; chmod sets the sticky bit and write access for all
  // exactly.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::symlink(dir_.path().c_str(), (shared + "/d").c_str()), 0);
  // lchown changes the link itself and not the folder it leads to, which makes the link another
  // user's.
  ASSERT_EQ(::lchown((shared + "/d").c_str(), 65534, 65534), 0);
  const std::vector<uint8_t> before = ReadAll(image_);
  CFloppyImgFileReader reader;
  // This path leads to the same file as image_, which can be written when named directly, so the
  // link alone makes the difference.
  Open(reader, shared + "/d/fl.img");
  Answer w = Execute(reader, Request(Rw10(kWrite, 3, 1), std::vector<uint8_t>(512, 0xC3)));
  EXPECT_TRUE(w.Sense(1, 7, 0x27)) << w;
  Answer page = Execute(reader, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
  ASSERT_TRUE(page.Sense(0, 0, 0)) << page;
  EXPECT_EQ(page.data[3], 0x80) << "write-protect bit";
  EXPECT_TRUE(Execute(reader, Request(Rw10(kRead, 3, 1))).Sense(0, 0, 0));
  EXPECT_EQ(reader.CopyFileToImage(image_), -13);
  EXPECT_EQ(ReadAll(image_), before);
  // A copy out of the image is no way through the link either.
  EXPECT_NE(reader.CopyImageToFile(shared + "/d/copy.img"), 0);
  // Looked up by the direct path, where a copy made through the link would have landed.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy.img"));
}

// Block 0 of a large FAT medium shows a USB key's geometry; the file keeps its own.
TEST(MorbayFloppyLargeFat, BootSectorPatchedInReplyOnly) {
  // driveNumber is the offset of that byte in the boot sector: 64 for FAT32, 36 for FAT16.
  struct Case {
    const char* fat;
    const char* kilobytes;
    size_t driveNumber;
  };
  for (const Case& c : {Case{"32", "4194304", 64}, Case{"16", "65536", 36}}) {
    TempDir dir;
    const std::string image = dir / "key.img";
    // 2048 hidden sectors, 64 heads, 32 sectors per track and drive 0x80 all differ from the
    // values expected in the reply (0, 255, 63 and 0), so each replaced field can be seen.
    Sh(std::string("mkfs.fat -C -F ") + c.fat + " -h 2048 -g 64/32 -D 0x80 " + image + " " + c.kilobytes);
    CFloppyImgFileReader reader;
    ASSERT_EQ(reader.OpenDevice(image, 0), 0);
    // Uses up the unit attention, so that the read below is served.
    Execute(reader, Request({kTestUnitReady}));
    Answer a = Execute(reader, Request(Rw10(kRead, 0, 1)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << c.fat << ": " << a;
    EXPECT_EQ(qel::GetLe32(&a.data[28]), 0u) << c.fat;
    EXPECT_EQ(qel::GetLe16(&a.data[24]), 63u) << c.fat;
    EXPECT_EQ(qel::GetLe16(&a.data[26]), 255u) << c.fat;
    EXPECT_EQ(a.data[c.driveNumber], 0) << c.fat;
    std::vector<uint8_t> sector(512);
    // Read past the reader, straight from the file, to show that the new values exist only in the
    // reply.
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(sector.data()), 512);
    EXPECT_EQ(qel::GetLe32(&sector[28]), 2048u) << c.fat;
    EXPECT_EQ(qel::GetLe16(&sector[24]), 32u) << c.fat;
    EXPECT_EQ(qel::GetLe16(&sector[26]), 64u) << c.fat;
    EXPECT_EQ(sector[c.driveNumber], 0x80) << c.fat;
    // Only block 0: FAT32's copy of the boot sector in block 6 is served as it is.
    if (c.driveNumber == 64) {
      Answer copy = Execute(reader, Request(Rw10(kRead, 6, 1)));
      ASSERT_TRUE(copy.Sense(0, 0, 0)) << copy;
      std::vector<uint8_t> six(512);
      std::ifstream in(image, std::ios::binary);
      in.seekg(6 * 512);
      in.read(reinterpret_cast<char*>(six.data()), 512);
      EXPECT_EQ(qel::GetLe16(&six[26]), 64u) << "mkfs.fat writes the copy";
      // Block 6 holds the same geometry fields as block 0, so a patch that went by content and not
      // by block number would show here.
      EXPECT_EQ(copy.data, six);
    }
  }
}

// Only a boot sector with both bytes of its end signature and a FAT
// signature of 0x28 or 0x29 gets the USB key's geometry.
TEST(MorbayFloppyLargeFat, PatchedOnlyWithBothSignatures) {
  struct Case {
    uint8_t end510, end511, fat;
    bool patched;
  };
  // Each refused case has one byte wrong and the other two right, so every byte is tested alone.
  const Case cases[] = {{0x55, 0xAA, 0x29, true},  {0x55, 0xAA, 0x28, true},  {0x55, 0xAA, 0x27, false},
                        {0x55, 0xAA, 0x2A, false}, {0x54, 0xAA, 0x29, false}, {0x55, 0xAB, 0x29, false}};
  TempDir dir;
  const std::string image = dir / "key.img";
  Sh("mkfs.fat -C -F 16 -h 2048 -g 64/32 -D 0x80 " + image + " 65536");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end510) + " " + std::to_string(c.end511) + " " + std::to_string(c.fat));
    {
      std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
      // On FAT16 the signature is at offset 38. The image is made once, and each case overwrites
      // only these three bytes, so no case depends on the one before.
      f.seekp(38);
      f.put(char(c.fat));
      f.seekp(510);
      f.put(char(c.end510));
      f.put(char(c.end511));
    }
    CFloppyImgFileReader reader;
    ASSERT_EQ(reader.OpenDevice(image, 0), 0);
    Execute(reader, Request({kTestUnitReady}));
    Answer a = Execute(reader, Request(Rw10(kRead, 0, 1)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
    EXPECT_EQ(qel::GetLe16(&a.data[26]), c.patched ? 255u : 64u);
    EXPECT_EQ(qel::GetLe32(&a.data[28]), c.patched ? 0u : 2048u);
  }
}

// 16064 blocks are still read with the boot sector's own geometry; one
// block more gets a USB key's.
TEST(MorbayFloppyLargeFat, GeometryChangesOnlyAbove16064Blocks) {
  struct Case {
    uint32_t blocks;
    bool large;
  };
  // 255 heads * 63 sectors are 16065 blocks, so the second case is the first size that holds one
  // whole cylinder of the new geometry.
  for (const Case& c : {Case{16064, false}, Case{16065, true}}) {
    SCOPED_TRACE(c.blocks);
    TempDir dir;
    const std::string image = dir / "key.img";
    // Without -C mkfs.fat formats a file that already exists, so truncate makes it first, at the
    // exact size.
    Sh("truncate -s " + std::to_string(c.blocks * 512ull) + " " + image + " && mkfs.fat -F 16 -s 1 -h 7 -g 16/32 -D 0x80 " +
       image);
    {
      // mkfs.fat rounds the sector count down; the boot sector names them all.
      std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
      uint8_t field[2];
      // Both counts fit the 16-bit field. The capacity check below confirms that the reader took
      // them before the geometry is looked at.
      qel::PutLe16(field, uint16_t(c.blocks));
      f.seekp(19);
      f.write(reinterpret_cast<const char*>(field), 2);
    }
    CFloppyImgFileReader reader;
    ASSERT_EQ(reader.OpenDevice(image, 0), 0);
    Execute(reader, Request({kTestUnitReady}));
    Answer capacity = Execute(reader, Request({kReadCapacity}));
    ASSERT_EQ(qel::GetBe32(&capacity.data[0]), c.blocks - 1);
    Answer a = Execute(reader, Request(Rw10(kRead, 0, 1)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
    EXPECT_EQ(qel::GetLe32(&a.data[28]), c.large ? 0u : 7u);
    EXPECT_EQ(qel::GetLe16(&a.data[24]), c.large ? 63u : 32u);
    EXPECT_EQ(qel::GetLe16(&a.data[26]), c.large ? 255u : 16u);
    EXPECT_EQ(a.data[36], c.large ? 0 : 0x80);
    Answer page = Execute(reader, Request({kModeSense, 0, 0x05, 0, 0, 0, 0, 0, 40}));
    ASSERT_TRUE(page.Sense(0, 0, 0)) << page;
    EXPECT_EQ(page.data[12], c.large ? 255 : 16) << "heads";
    EXPECT_EQ(page.data[13], c.large ? 63 : 32) << "sectors per track";
    // 16065 / 16065 = 1 cylinder for the large medium and 16064 / 512 = 31 for the other, rounded
    // down. MODE SENSE and the patched boot sector must agree on the geometry.
    EXPECT_EQ(qel::GetBe16(&page.data[16]), c.large ? c.blocks / (255 * 63) : c.blocks / (16 * 32)) << "cylinders";
    // No 1.44 MB floppy: medium type 0, transfer rate 0xF000, none of the floppy's own fields.
    EXPECT_EQ(page.data[2], 0);
    EXPECT_EQ(qel::GetBe16(&page.data[10]), 0xF000);
    // The four bytes joined by OR are zero only if each of them is.
    EXPECT_EQ(page.data[27] | page.data[28] | page.data[36] | page.data[37], 0);
  }
}

// Drives open only when listed; the list comes from a fixture tree.
TEST(MorbayFloppyDrive, DriveListAndUnlistedNames) {
  TempDir root;
  // sdb gets a partition folder, a removable flag and a device link that leads through a usb1
  // folder, while sda's folder stays empty. The two also end up in the list differently: sda as a
  // whole disk, sdb by its partition.
  Sh("mkdir -p " + (root / "proc/scsi/usb-storage") + " " + (root / "sys/block/sdb/sdb1") + " " +
     (root / "sys/block/sda") + " " + (root / "sys/devices/pci0/usb1/host/disk"));
  std::ofstream(root / "proc/scsi/scsi") << "Host: scsi0\n  Type:   Direct-Access\nHost: scsi1\n  Type:   Direct-Access\n";
  std::ofstream(root / "proc/scsi/usb-storage/1") << "   Protocol: Uniform Floppy Interface (UFI)\n   Attached: Yes\n";
  std::ofstream(root / "sys/block/sdb/removable") << "1\n";
  Sh("ln -s " + (root / "sys/devices/pci0/usb1/host/disk") + " " + (root / "sys/block/sdb/device"));
  const std::vector<std::string> drives = FloppyDriveList(root.path());
  EXPECT_EQ(drives, (std::vector<std::string>{"/dev/sda", "/dev/sdb1"}));
  // Given the same root as the list above, so the reader checks names against the fixture and not
  // the machine's own drives.
  CLinuxFloppyReader reader(root.path());
  EXPECT_EQ(reader.OpenDevice("/tmp/floppy", 0), -5);
  EXPECT_EQ(reader.OpenDevice("/dev/sda", 0), 0);
  // As with images, a second open without a close in between is answered with -12.
  EXPECT_EQ(reader.OpenDevice("/dev/sda", 0), -12);
}

}  // namespace
}  // namespace morbay::test
