// The ISO image reader on images made by xorriso, and the drive reader on a
// fake drive behind the device seam.
#include <map>

#include "readers/cdrom_drive_reader.h"
#include "readers/cdrom_image_reader.h"
#include "scsi_fixture.h"

namespace morbay::test {
namespace {

// Sends SCSI command blocks to two CD readers and compares the sense, the answer length and the
// data. The image reader works on an ISO that xorriso builds for each test. The drive reader works
// on a fake drive, to which the fixture keeps a pointer so that a test can change the disc between
// commands. The two differ in ways the tests pin down: an opened image must first pass two
// preliminary answers, which Open takes, while the drive reader serves READ CAPACITY at once, and
// their tables of contents are cut and counted differently.
constexpr uint8_t kTestUnitReady = 0x00, kReadCapacity = 0x25, kRead = 0x28, kReadToc = 0x43;

// Builds a READ TOC command block; bytes not set here stay zero. Bit 1 of byte 1 asks for
// addresses as minute, second and frame, and the allocation length is big-endian in bytes 7 and 8.
// Start track 0xAA asks for the lead-out alone.
std::vector<uint8_t> Toc(uint8_t startTrack, uint16_t allocation, bool msf) {
  std::vector<uint8_t> cdb(10);
  cdb[0] = kReadToc;
  cdb[1] = msf ? 0x02 : 0x00;
  cdb[6] = startTrack;
  qel::PutBe16(&cdb[7], allocation);
  return cdb;
}

class MorbayCdromImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Random content makes a block served twice or from the wrong place show up in the hash.
    Sh("mkdir -p " + (dir_ / "tree") + " && head -c 300000 /dev/urandom > " + (dir_ / "tree/data.bin"));
    iso_ = dir_ / "cd.iso";
    Sh("xorriso -as mkisofs -quiet -o " + iso_ + " " + (dir_ / "tree"));
  }
  // Opens and passes the fresh answer and the medium change.
  void Open(CCDROMImgFileReader& reader, const std::string& path) {
    ASSERT_EQ(reader.OpenDevice(path, 0), 0);
    // The first command after opening succeeds without data, even a read. The second reports unit
    // attention, key 6 with code 0x28, for a changed medium. Tests call Open so that their own
    // first command is served normally.
    Answer fresh = Execute(reader, Request(Rw10(kRead, 0, 1)));
    ASSERT_TRUE(fresh.Sense(0, 0, 0)) << fresh;
    ASSERT_EQ(fresh.n, 0u);
    ASSERT_TRUE(Execute(reader, Request({kTestUnitReady})).Sense(1, 6, 0x28));
  }
  uint64_t Blocks(const std::string& path) { return std::filesystem::file_size(path) / 2048; }
  TempDir dir_;
  std::string iso_;
};

TEST_F(MorbayCdromImage, FreshThenAttentionThenCapacity) {
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  EXPECT_TRUE(Execute(reader, Request({kTestUnitReady})).Sense(0, 0, 0));
  Answer cap = Execute(reader, Request({kReadCapacity}));
  ASSERT_EQ(cap.n, 8u);
  // READ CAPACITY names the address of the last block, one less than the number of blocks.
  EXPECT_EQ(qel::GetBe32(&cap.data[0]), Blocks(iso_) - 1);
  EXPECT_EQ(qel::GetBe32(&cap.data[4]), 2048u);
}

TEST_F(MorbayCdromImage, AllBlocksReadBackByteExact) {
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  const uint64_t blocks = Blocks(iso_);
  std::vector<uint8_t> served;
  // 128 blocks of 2048 bytes, 262144 bytes, is the most one read may ask for; the last round asks
  // only for what is left.
  for (uint64_t block = 0; block < blocks; block += 128) {
    const uint16_t count = uint16_t(std::min<uint64_t>(128, blocks - block));
    Answer a = Execute(reader, Request(Rw10(kRead, uint32_t(block), count)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
    served.insert(served.end(), a.data.begin(), a.data.end());
  }
  EXPECT_EQ(Sha256(served), Sha256(ReadAll(iso_)));
}

TEST_F(MorbayCdromImage, ReadLimitsAndShortRead) {
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  const uint32_t last = uint32_t(Blocks(iso_) - 1);
  EXPECT_TRUE(Execute(reader, Request(Rw10(kRead, 0, 129))).Sense(1, 5, 0x26));
  EXPECT_TRUE(Execute(reader, Request(Rw10(kRead, last + 1, 1))).Sense(1, 5, 0x21));
  // Two blocks asked, one left: the answer carries only what was read.
  Answer a = Execute(reader, Request(Rw10(kRead, last, 2)));
  // A short read reports a medium error, key 3 with code 0x11, and still hands over the whole
  // block it did read.
  EXPECT_TRUE(a.Sense(1, 3, 0x11)) << a;
  EXPECT_EQ(a.n, 2048u);
  EXPECT_TRUE(Execute(reader, Request({0x2A})).Sense(1, 5, 0x20)) << "no writes to a CD";
  // A trailing piece of a block, one byte short of a whole one, is a short read.
  Sh("truncate -s +2047 " + iso_);
  // The same address was refused as out of range above. Now that the file has grown under the open
  // reader, it is reached and gives 2047 bytes.
  Answer piece = Execute(reader, Request(Rw10(kRead, last + 1, 1)));
  EXPECT_TRUE(piece.Sense(1, 3, 0x11)) << piece;
  EXPECT_EQ(piece.n, 2047u);
}

TEST_F(MorbayCdromImage, TableOfContents) {
  struct Case {
    uint8_t start;
    uint16_t allocation;
    bool msf;
    uint32_t n;
    // Counts the bytes after the field itself, so it is n - 2: a whole table of 4 header bytes and
    // two 8-byte descriptors has n 20 and field 18. It follows the cut, so an allocation of 12
    // gives 10.
    uint16_t lengthField;
    size_t leadOut;  // offset of the lead-out descriptor, 0: none in the answer
  };
  // The table is cut to the allocation length: at each table length, one
  // below and one above it, and below the length field itself.
  const Case cases[] = {
      {0, 12, true, 12, 10, 0},     {0, 19, false, 19, 17, 0},     {0, 20, false, 20, 18, 12},
      {0, 21, false, 20, 18, 12},   {1, 100, true, 20, 18, 12},    {0xAA, 11, false, 11, 9, 0},
      {0xAA, 12, false, 12, 10, 4}, {0xAA, 13, false, 12, 10, 4},  {0, 3, false, 3, 1, 0},
      {0, 1, false, 1, 0, 0},       {0, 0, false, 0, 0, 0},        {2, 100, true, 0, 0, 0},
  };
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  // Disc time starts two seconds before block 0, which is 150 frames at 75 a second.
  const uint64_t frames = Blocks(iso_) + 150;
  for (const Case& c : cases) {
    Answer a = Execute(reader, Request(Toc(c.start, c.allocation, c.msf)));
    SCOPED_TRACE(std::to_string(c.start) + " allocation " + std::to_string(c.allocation));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
    ASSERT_EQ(a.n, c.n);
    if (c.n == 1) {
      EXPECT_EQ(a.data[0], 0);
    }
    // Shorter answers do not hold the whole four-byte header that the checks below read.
    if (c.n < 4) continue;
    EXPECT_EQ(qel::GetBe16(&a.data[0]), c.lengthField);
    EXPECT_EQ(a.data[2], 1);
    EXPECT_EQ(a.data[3], 1);
    // A table that starts at 0xAA holds only the lead-out at offset 4, so there is no track 1
    // descriptor to look at.
    if (c.start != 0xAA) {
      EXPECT_EQ(a.data[5], 0x14);
      EXPECT_EQ(a.data[6], 1);
      // Track 1 starts at block 0, which is frame 150 or 00:02:00 in disc time, so the seconds
      // byte is 2; as a block address it is 0.
      EXPECT_EQ(a.data[10], c.msf ? 2 : 0);
    }
    if (c.leadOut) {
      const uint8_t* d = &a.data[c.leadOut];
      EXPECT_EQ(d[1], 0x16);
      EXPECT_EQ(d[2], 0xAA);
      // A minute is 60 * 75 = 4500 frames. The lead-out is expected as minute, second and frame
      // even in the cases that ask for block addresses.
      EXPECT_EQ(d[5], frames / 4500);
      EXPECT_EQ(d[6], (frames / 75) % 60);
      EXPECT_EQ(d[7], frames % 75);
    }
  }
}

TEST_F(MorbayCdromImage, SevenHundredMegabyteDiscLeadOut) {
  Sh("truncate -s " + std::to_string(358400ull * 2048) + " " + iso_);
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  Answer cap = Execute(reader, Request({kReadCapacity}));
  EXPECT_EQ(qel::GetBe32(&cap.data[0]), 358399u);
  Answer toc = Execute(reader, Request(Toc(0xAA, 12, true)));
  // 358400 + 150 = 358550 frames: 79 minutes take 355500, 40 of the remaining seconds take 3000,
  // and 50 frames are left.
  EXPECT_EQ(toc.data[9], 79);
  EXPECT_EQ(toc.data[10], 40);
  EXPECT_EQ(toc.data[11], 50);
}

TEST_F(MorbayCdromImage, BlocksBeyondFourGibibytes) {
  constexpr uint32_t kBlock = 2500000;  // byte 5,120,000,000
  // A byte offset kept in 32 bits would wrap 5,120,000,000 to 825,032,704 and miss the marker.
  // conv=notrunc keeps dd from cutting the file after it.
  Sh("truncate -s 5G " + iso_ + " && printf MARKER-PAST-4G | dd of=" + iso_ + " bs=2048 seek=" +
     std::to_string(kBlock) + " conv=notrunc");
  CCDROMImgFileReader reader;
  Open(reader, iso_);
  Answer a = Execute(reader, Request(Rw10(kRead, kBlock, 1)));
  ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
  EXPECT_EQ(std::string(a.data.begin(), a.data.begin() + 14), "MARKER-PAST-4G");
}

TEST_F(MorbayCdromImage, OpenRefusesWhatIsNoIso) {
  const std::string blank = dir_ / "blank.iso";
  Sh("truncate -s 1M " + blank);
  CCDROMImgFileReader reader;
  EXPECT_EQ(reader.OpenDevice(blank, 0), -2);
  // The volume descriptor's "CD001" counts to its first and its last byte.
  for (const auto& [at, byte] : {std::pair{32769, 'X'}, std::pair{32773, 'X'}}) {
    // Block 16 starts at byte 32768 and the five letters follow its first byte, so 32769 is the
    // "C" and 32773 the final "1". Each is changed in its own copy, leaving the image intact.
    const std::string changed = dir_ / ("changed" + std::to_string(at) + ".iso");
    Sh("cp " + iso_ + " " + changed + " && printf " + byte + " | dd of=" + changed + " bs=1 seek=" +
       std::to_string(at) + " conv=notrunc status=none");
    CCDROMImgFileReader other;
    EXPECT_EQ(other.OpenDevice(changed, 0), -2) << at;
  }
  EXPECT_EQ(reader.OpenDevice(dir_ / "missing.iso", 0), -5);
  // 257 characters with the slash, one over the limit; this has its own result, apart from a
  // missing file's -5.
  EXPECT_EQ(reader.OpenDevice("/" + std::string(256, 'y'), 0), -10);
  // The failed opens leave the reader without a medium: key 2 with code 0x3A.
  Answer a = Execute(reader, Request({kTestUnitReady}));
  EXPECT_TRUE(a.Sense(1, 2, 0x3A)) << a;
  // A path of exactly 256 characters is opened.
  const std::string longest = PathOfLength(dir_, "cd.iso", 256);
  Sh("cp " + iso_ + " '" + longest + "'");
  EXPECT_EQ(reader.OpenDevice(longest, 0), 0);
}

// A drive for the seam: a disc of some kind and size, and a table of tracks.
class FakeDrive : public CdromDevice {
 public:
  DiscKind kind = DiscKind::kData1;
  int64_t size = 2048 * 1000;
  uint8_t first = 1, last = 2;
  // Start blocks by track number, with 0xAA for the lead-out. Its 1000 agrees with the size above,
  // 1000 blocks of 2048 bytes.
  std::map<uint8_t, uint32_t> trackStart{{1, 0}, {2, 500}, {0xAA, 1000}};
  // Counted so that a test can check that each open is matched by a close.
  int opens = 0, closes = 0;

  bool Exists(const std::string& path) override { return path == "/dev/cdrom"; }
  bool Open(const std::string&) override { return ++opens, true; }
  void Close() override { ++closes; }
  DiscKind DiscStatus() override { return kind; }
  int64_t Size() override { return size; }
  ssize_t ReadAt(uint8_t* buffer, size_t length, uint64_t offset) override {
    // At or past the end nothing is read, as at the end of a file; a read that crosses the end is
    // cut to what is left.
    if (offset >= uint64_t(size)) return 0;
    const size_t n = std::min<uint64_t>(length, uint64_t(size) - offset);
    // Each byte is its disc offset modulo 251. Since 251 does not divide 2048, neighbouring blocks
    // start differently: block 0 with 0, block 1 with 40.
    for (size_t i = 0; i < n; ++i) buffer[i] = uint8_t((offset + i) % 251);
    return ssize_t(n);
  }
  bool TocHeader(uint8_t* f, uint8_t* l) override { return *f = first, *l = last, true; }
  bool TocEntryOf(uint8_t track, bool msf, TocEntry* entry) override {
    auto it = trackStart.find(track);
    if (it == trackStart.end()) return false;
    entry->adr = 1;
    entry->control = track == 0xAA ? 0x6 : 0x4;
    if (msf) {
      // Disc time runs 150 frames ahead of the block number, so block 500 is frame 650, or
      // 00:08:50.
      const uint32_t f = it->second + 150;
      entry->address[1] = uint8_t(f / 4500);
      entry->address[2] = uint8_t(f / 75 % 60);
      entry->address[3] = uint8_t(f % 75);
    } else {
      qel::PutBe32(entry->address, it->second);
    }
    return true;
  }
};

class MorbayCdromDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<FakeDrive>();
    // Taken before the move, which gives the drive to the reader. The pointer stays good only as
    // long as reader_ lives.
    drive_ = fake.get();
    reader_ = std::make_unique<CLinuxMediaReader>(std::move(fake));
    ASSERT_EQ(reader_->OpenDevice("/dev/cdrom", 0), 0);
  }
  FakeDrive* drive_;
  std::unique_ptr<CLinuxMediaReader> reader_;
};

TEST_F(MorbayCdromDrive, MediumChangeBetweenTestUnitReadies) {
  EXPECT_TRUE(Execute(*reader_, Request({kTestUnitReady})).Sense(1, 6, 0x28)) << "first sight of the disc";
  EXPECT_TRUE(Execute(*reader_, Request({kTestUnitReady})).Sense(0, 0, 0));
  // Another size alone is enough for the reader to see a new disc and report unit attention once
  // more.
  drive_->size = 2048 * 2000;
  EXPECT_TRUE(Execute(*reader_, Request({kTestUnitReady})).Sense(1, 6, 0x28));
  EXPECT_TRUE(Execute(*reader_, Request({kTestUnitReady})).Sense(0, 0, 0));
  EXPECT_EQ(drive_->opens, drive_->closes) << "every command closes the drive";
}

TEST_F(MorbayCdromDrive, BlockSizesByDiscKind) {
  struct Case {
    DiscKind kind;
    uint32_t blockSize;
  };
  for (const Case& c : {Case{DiscKind::kAudio, 2352}, Case{DiscKind::kData1, 2048}, Case{DiscKind::kXa21, 2048},
                        Case{DiscKind::kData2, 2336}, Case{DiscKind::kXa22, 2328}}) {
    drive_->kind = c.kind;
    Answer a = Execute(*reader_, Request({kReadCapacity}));
    ASSERT_EQ(a.n, 8u);
    EXPECT_EQ(qel::GetBe32(&a.data[4]), c.blockSize);
    // The division drops a partial block: 2048000 bytes hold 870 whole audio blocks of 2352, so
    // the last address is 869.
    EXPECT_EQ(qel::GetBe32(&a.data[0]), uint32_t(drive_->size / c.blockSize) - 1);
  }
  drive_->kind = DiscKind::kNone;
  Answer none = Execute(*reader_, Request({kReadCapacity}));
  EXPECT_TRUE(none.Sense(1, 2, 0x3A)) << none;
}

TEST_F(MorbayCdromDrive, ReadLimits) {
  drive_->kind = DiscKind::kAudio;
  drive_->size = 2352 * 1000;
  // The limit is in bytes as well as blocks: 128 audio blocks pass the count but need more than
  // the 262144 bytes of the data area. The 100 blocks read below take 235200.
  EXPECT_TRUE(Execute(*reader_, Request(Rw10(kRead, 0, 128))).Sense(1, 5, 0x26)) << "301056 bytes";
  EXPECT_TRUE(Execute(*reader_, Request(Rw10(kRead, 0, 129))).Sense(1, 5, 0x26));
  Answer a = Execute(*reader_, Request(Rw10(kRead, 10, 100)));
  ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
  ASSERT_EQ(a.n, 235200u);
  EXPECT_EQ(a.data[0], uint8_t(10 * 2352 % 251));
  EXPECT_TRUE(Execute(*reader_, Request(Rw10(kRead, 1000, 1))).Sense(1, 5, 0x21));
  // 128 blocks of 2048 bytes fill the data area exactly.
  CLinuxMediaReader data(std::make_unique<FakeDrive>());
  ASSERT_EQ(data.OpenDevice("/dev/cdrom", 0), 0);
  Answer whole = Execute(data, Request(Rw10(kRead, 0, 128)));
  ASSERT_TRUE(whole.Sense(0, 0, 0)) << whole;
  EXPECT_EQ(whole.n, 262144u);
  // The last byte lies at offset 262143, which is 99 modulo 251.
  EXPECT_EQ(whole.data.back(), uint8_t((262144 - 1) % 251));
  EXPECT_TRUE(Execute(data, Request(Rw10(kRead, 0, 129))).Sense(1, 5, 0x26));
}

TEST_F(MorbayCdromDrive, TableOfContentsFromTheDrive) {
  Answer a = Execute(*reader_, Request(Toc(0, 100, false)));
  ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
  // The drive reader fills the answer up to the allocation, though header and three descriptors
  // take only 28 bytes. The image reader stops at the end of its table.
  ASSERT_EQ(a.n, 100u);
  EXPECT_EQ(qel::GetBe16(&a.data[0]), 100) << "the allocation length field";
  EXPECT_EQ(a.data[2], 1);
  EXPECT_EQ(a.data[3], 2);
  const uint8_t tracks[] = {1, 2, 0xAA};
  const uint32_t starts[] = {0, 500, 1000};
  for (size_t i = 0; i < 3; ++i) {
    const uint8_t* d = &a.data[4 + 8 * i];
    EXPECT_EQ(d[1], i == 2 ? 0x16 : 0x14);
    EXPECT_EQ(d[2], tracks[i]);
    EXPECT_EQ(qel::GetBe32(d + 4), starts[i]);
  }
  // Byte 30 is where a fourth descriptor would hold its track number.
  EXPECT_EQ(a.data[4 + 8 * 3 + 2], 0) << "nothing after the lead-out";
  Answer msf = Execute(*reader_, Request(Toc(0, 12, true)));
  EXPECT_EQ(msf.n, 12u);
  EXPECT_EQ(msf.data[11], 0);  // track 1 at 00:02:00
  EXPECT_EQ(msf.data[10], 2);
}

// The answer is as long as the allocation; it holds the descriptors that fit
// whole, up to the lead-out, and the head fields that fit.
TEST_F(MorbayCdromDrive, TableOfContentsCutToTheAllocation) {
  struct Case {
    uint16_t allocation;
    // How many 8-byte descriptors fit whole after the 4-byte header, three at most: 19 leaves 15
    // bytes and room for one, 28 leaves 24 and room for three.
    size_t descriptors;
  };
  const Case cases[] = {{0, 0},  {1, 0},  {2, 0},  {3, 0},  {4, 0},  {11, 0},  {12, 1},
                        {19, 1}, {20, 2}, {27, 2}, {28, 3}, {36, 3}, {300, 3}};
  const uint8_t tracks[] = {1, 2, 0xAA};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allocation);
    Answer a = Execute(*reader_, Request(Toc(0, c.allocation, false)));
    ASSERT_TRUE(a.Sense(0, 0, 0)) << a;
    ASSERT_EQ(a.n, c.allocation);
    // Starts as zeros, so bytes behind the last whole descriptor must be zero too: for 19 those
    // are bytes 12 to 18.
    std::vector<uint8_t> want(c.allocation, 0);
    if (c.allocation >= 2) qel::PutBe16(want.data(), c.allocation);
    if (c.allocation >= 4) {
      want[2] = 1;
      want[3] = 2;
    }
    for (size_t i = 0; i < c.descriptors; ++i) {
      uint8_t* d = &want[4 + 8 * i];
      d[1] = i == 2 ? 0x16 : 0x14;
      d[2] = tracks[i];
      qel::PutBe32(d + 4, drive_->trackStart[tracks[i]]);
    }
    EXPECT_EQ(a.data, want);
  }
}

TEST(MorbayCdromDriveOpen, MissingDeviceIsNoMedium) {
  CLinuxMediaReader reader(std::make_unique<FakeDrive>());
  testing::internal::CaptureStdout();
  EXPECT_EQ(reader.OpenDevice("/dev/nothing", 0), -5);
  // The text is compared byte for byte, spelling included, so a change to the message in the
  // reader breaks this test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stat return value retrun no_media\n");
  EXPECT_TRUE(Execute(reader, Request({kTestUnitReady})).Sense(1, 2, 0x3A));
  // 256 characters are looked up; one more is too long to try.
  testing::internal::CaptureStdout();
  EXPECT_EQ(reader.OpenDevice("/dev/" + std::string(251, 'c'), 0), -5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stat return value retrun no_media\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(reader.OpenDevice("/dev/" + std::string(252, 'c'), 0), -10);
  // The silence shows that the length is checked before the device is looked up.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace morbay::test
