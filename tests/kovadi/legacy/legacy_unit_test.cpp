// OS services, frames, MD5 and the transport library's table, codes and
// host information, without a peer.
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "legacy/os/oscommon_shell.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_thread.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/sockets/csocket.h"
#include "legacy/transport/chap.h"
#include "legacy/transport/ftp_client.h"
#include "legacy/transport/libqel_errors.h"
#include "legacy/transport/libqel_interface.h"
#include "legacy/transport/md5.h"
#include "legacy/transport/spcmp_frame.h"
#include "legacy/kovadixt.h"
#include "base/sys.h"

namespace {

// Checks pure helpers against fixed inputs and worked results, and drives the stateful library
// code through process-wide hooks, tables and counters. Trace output is read back by running a
// body under gtest's stdout capture. Replies and transport calls are built or faked here, so
// retries, counting and refusals can be followed exactly. Much of the state outlives a test: sleep
// hooks, trace options, release file paths and the init count have to be put back before a test
// ends, since later tests start from them.
std::string Capture(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

// The checksum is the value that brings the byte sum to zero modulo 256: 1 + 2 + 3 = 6, and 0x100
// - 6 = 0xFA. A sum of zero must wrap to 0, and a null pointer or a zero length also gives 0.
TEST(OSCommon, Checksum) {
  const uint8_t a[] = {1, 2, 3};
  const uint8_t z[] = {0};
  EXPECT_EQ(OSCommonGetChecksum(a, 3), 0xFA);
  EXPECT_EQ(OSCommonGetChecksum(z, 1), 0);
  EXPECT_EQ(OSCommonGetChecksum(nullptr, 3), 0);
  EXPECT_EQ(OSCommonGetChecksum(a, 0), 0);
}

TEST(OSCommon, TickCountsFromTheEpochOfTheStack) {
  EXPECT_EQ(OSCommonTickFrom(kOSCommonEpochSeconds, 0), 0u);
  // Two seconds give 2000 ms and 345678 microseconds are cut to 345 ms, so the tick is 2345.
  EXPECT_EQ(OSCommonTickFrom(kOSCommonEpochSeconds + 2, 345678), 2345u);
  // The tick is 32 bits wide and wraps: 4294968 * 1000 exceeds 2^32 by 704, so 704 is expected.
  EXPECT_EQ(OSCommonTickFrom(kOSCommonEpochSeconds + 4294968, 0), uint32_t(uint64_t(4294968) * 1000));
}

TEST(OSCommon, TraceFiltersByComponentAndCategory) {
  // Nothing is printed until trace options are set, so this has to run before the call below.
  EXPECT_EQ(Capture([] { LEGACY_TRACE_WARN(kTraceXmlXport, "off\n"); }), "");
  libqelSetTraceOptions(&tracelog);
  std::string on = Capture([] {
    // The per cent signs are in an argument, not in the format, so they must come out unchanged;
    // the check below would fail if the finished text were used as a format again.
    LEGACY_TRACE_WARN(kTraceXmlXport, "name %s\n", "a%sb%n");
    LEGACY_TRACE_WARN(kTraceUnknown, "never\n");
    LEGACY_TRACE_ERROR(kTraceLibqel, "Invalid parameters\n");
  });
  // Component names are padded on the left to 15 columns. LibqelXmlTcpXpo fills them exactly,
  // while Libqel gets nine spaces in the error line.
  EXPECT_NE(on.find(" WARN:  [LibqelXmlTcpXpo] name a%sb%n\n"), std::string::npos) << on;
  EXPECT_EQ(on.find("never"), std::string::npos);
  EXPECT_NE(on.find("ERROR: [         Libqel] File: "), std::string::npos) << on;
  // A number of at least eight digits, possibly negative, stands before the level.
  EXPECT_TRUE(std::regex_search(on, std::regex("^-?[0-9]{8,} WARN:  "))) << on;
  libqelSetTraceOptions(nullptr);
  EXPECT_EQ(Capture([] { LEGACY_TRACE_ERROR(kTraceLibqel, "x\n"); }), "");
  // A long text is cut at the line buffer.
  libqelSetTraceOptions(&tracelog);
  std::string big(3000, 'y');
  std::string cut = Capture([&] { LEGACY_TRACE_WARN(kTraceLibqel, "%s", big.c_str()); });
  // The limit covers the whole captured output, prefix included: 1023 characters, which with a
  // terminator make 1024 bytes.
  EXPECT_EQ(cut.size(), 1023u);
  // The options are process-wide, so tracing is switched off again for the tests that follow.
  libqelSetTraceOptions(nullptr);
}

// Kept at file scope because the hook below is a lambda that captures nothing.
std::vector<uint32_t> g_sleeps;

TEST(OSCommon, SleepGoesThroughTheOneSleep) {
  SysSetSleepHook([](uint32_t ms) { g_sleeps.push_back(ms); });
  OSCommonSleep(1500);
  SysSetSleepHook(nullptr);
  // One entry of 1500 shows that the wait reaches the hook whole and in milliseconds, not split
  // into slices.
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1500});
}

// The caller holds only a pointer that starts as null. Locking fills it, destroying sets it back
// to null, and unlocking a null slot must do nothing, as the last call shows.
TEST(OSCommon, MutexCreatedOnFirstUse) {
  std::mutex* m = nullptr;
  OSCommonMutexLock(&m);
  ASSERT_NE(m, nullptr);
  OSCommonMutexUnlock(&m);
  OSCommonMutexDestroy(&m);
  EXPECT_EQ(m, nullptr);
  OSCommonMutexUnlock(&m);
}

TEST(OSCommon, ShellRunner) {
  // The result is a wait status, not an exit code, so it has to be taken apart with WIFEXITED and
  // WEXITSTATUS.
  int status = OSCommonRunShellCommand("exit 3", 1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  status = OSCommonRunShellCommand("no-such-command-here 2>/dev/null", 1);
  // 127 is the shell's own exit code for a command it cannot find, so the shell itself did start.
  EXPECT_EQ(WEXITSTATUS(status), 127);
  // A null command gives -1, which differs from the status of a command that ran and failed.
  EXPECT_EQ(OSCommonRunShellCommand(nullptr, 1), -1);
  EXPECT_EQ(OSCommonRunShellCommand("true", 0), 0);
}

// A worker that spins until it is told to stop. It follows the base class's protocol: done_ is
// cleared on entry to Run and set on leaving, and running_ is polled in between.
class Counter : public OSCommonThread {
 public:
  // Stopping here, not in the base destructor, ends Run while the Counter part of the object still
  // exists.
  ~Counter() override { Stop(); }
  void Run() override {
    done_ = 0;
    while (running_) turns = turns + 1;
    done_ = 1;
  }
  volatile long turns = 0;
};

TEST(OSCommon, ThreadStartsAndStops) {
  // Any wait that goes through the hook becomes one real millisecond, so the other thread still
  // gets time to run while the test stays quick.
  SysSetSleepHook([](uint32_t) { usleep(1000); });
  Counter c;
  ASSERT_EQ(c.Start(), 0);
  while (c.turns == 0) usleep(100);
  // The destructor calls Stop once more when the test ends, so stopping a thread that has already
  // stopped must be harmless.
  EXPECT_EQ(c.Stop(), 0);
  SysSetSleepHook(nullptr);
}

// Connect waits of a second or more are cut to whole seconds, so 1500 becomes 1000 and 3000 stays.
// Shorter waits are kept, because cutting 500 the same way would leave no wait at all.
TEST(Sockets, ConnectWait) {
  EXPECT_EQ(CSocketConnectWaitMs(1500), 1000u);
  EXPECT_EQ(CSocketConnectWaitMs(500), 500u);
  EXPECT_EQ(CSocketConnectWaitMs(3000), 3000u);
  EXPECT_EQ(CSocketConnectWaitMs(1000), 1000u);
  CSocket s;
  EXPECT_FALSE(s.IsOpen());
  // The top-level name "invalid" is reserved and never resolves, so the failure comes from the
  // name lookup and needs no peer.
  EXPECT_EQ(s.Connect("no.such.host.invalid", 5869, 100), -1);
  char b[2];
  // The failed connect leaves no open socket, so reading and writing must report -1.
  EXPECT_EQ(s.Read(b, 2, 10), -1);
  EXPECT_EQ(s.Write(b, 2), -1);
}

TEST(Frame, RequestLayout) {
  uint8_t payload[4];
  SpcmpObjectReadPayload(2, 3, 5, payload);
  // The first byte is the first argument with the top bit set, 0x80 | 2 = 0x82; the other two
  // follow unchanged and a zero byte ends the payload.
  EXPECT_EQ(std::vector<uint8_t>(payload, payload + 4), (std::vector<uint8_t>{0x82, 0x03, 0x05, 0x00}));
  uint8_t frame[16] = {};
  // Four header bytes, four payload bytes and one checksum byte make 9.
  ASSERT_EQ(SpcmpBuildFrame(kSpcmpTypeObject, false, 7, payload, 4, frame, sizeof frame), 9u);
  EXPECT_EQ(frame[0], 0x30);
  // The length counts the whole frame, checksum included, and is stored low byte first.
  EXPECT_EQ(frame[1], 9);
  EXPECT_EQ(frame[2], 0);
  EXPECT_EQ(frame[3], 7);
  uint8_t sum = 0;
  // The array starts out zeroed, so the bytes past the ninth add nothing and the sum over all 16
  // equals the sum over the frame.
  for (uint8_t b : frame) sum = uint8_t(sum + b);
  EXPECT_EQ(sum, 0);
  ASSERT_EQ(SpcmpBuildFrame(kSpcmpTypeCommand, true, 0, payload, 4, frame, sizeof frame), 9u);
  // The type fills the high four bits and the flag sets 0x08, hence 0x58.
  EXPECT_EQ(frame[0], 0x58);
  // A buffer one byte short gives 0, not a cut frame; the next line shows that an exact fit is
  // enough.
  EXPECT_EQ(SpcmpBuildFrame(kSpcmpTypeCommand, false, 0, payload, 4, frame, 8), 0u);
  EXPECT_EQ(SpcmpBuildFrame(kSpcmpTypeCommand, false, 0, payload, 4, frame, 9), 9u);
  // The length field holds at most 0xFFFF bytes.
  std::vector<uint8_t> big(kSpcmpMaxFrame + 1, 0x11);
  // The output buffer is larger than the biggest frame, so the refusal further down can come only
  // from the length limit and not from lack of room.
  std::vector<uint8_t> bigFrame(kSpcmpMaxFrame + 8);
  EXPECT_EQ(SpcmpBuildFrame(kSpcmpTypeCommand, false, 0, big.data(), kSpcmpMaxFrame - kSpcmpRequestOverhead,
                            bigFrame.data(), bigFrame.size()),
            kSpcmpMaxFrame);
  EXPECT_EQ(bigFrame[1], 0xFF);
  EXPECT_EQ(bigFrame[2], 0xFF);
  // One more payload byte would make the frame 0x10000 bytes long, which two length bytes cannot
  // hold.
  EXPECT_EQ(SpcmpBuildFrame(kSpcmpTypeCommand, false, 0, big.data(), kSpcmpMaxFrame - kSpcmpRequestOverhead + 1,
                            bigFrame.data(), bigFrame.size()),
            0u);
  uint8_t write[16];
  // Three leading bytes, two characters and two closing zero bytes make 7, so the 6-byte buffer in
  // the last check is refused.
  ASSERT_EQ(SpcmpObjectWritePayload(17, 0, 2, "ab", write, sizeof write), 7u);
  EXPECT_EQ(std::vector<uint8_t>(write, write + 7), (std::vector<uint8_t>{17, 0, 2, 'a', 'b', 0, 0}));
  EXPECT_EQ(SpcmpObjectWritePayload(17, 0, 2, "ab", write, 6), 0u);
}

// Builds a valid reply for the checks below: type in the high half of byte 0, length in byte 1,
// sequence in byte 3, status in byte 4, text from byte 8 and the checksum last.
std::vector<uint8_t> Reply(uint8_t type, uint8_t seq, uint8_t status, const std::string& text) {
  // Sized once: GCC 12 at -O2 warns falsely about inserting into a fresh
  // eight-byte vector.
  std::vector<uint8_t> f(8 + text.size(), 0);
  f[0] = uint8_t(type << 4);
  f[3] = seq;
  f[4] = status;
  std::copy(text.begin(), text.end(), f.begin() + 8);
  // The added 1 stands for the checksum, which is not in the vector yet. Byte 2, the high half of
  // the length, stays zero, so the text may have at most 246 characters.
  f[1] = uint8_t(f.size() + 1);
  uint8_t sum = 0;
  for (uint8_t b : f) sum = uint8_t(sum + b);
  // Has to come after every other byte is set, since it brings the sum of the whole frame to zero.
  f.push_back(uint8_t(0u - sum));
  return f;
}

TEST(Frame, ReplyChecks) {
  SpcmpReply r;
  // The explicit length keeps the closing zero byte in the string, so the frame has 8 + 3 + 1 = 12
  // bytes.
  auto good = Reply(6, 4, 9, std::string("hi\0", 3));
  // The third argument is the type of the request: a type 5 request takes a type 6 reply. The
  // fourth is the expected sequence and the fifth the shortest length accepted.
  ASSERT_EQ(SpcmpCheckReply(good.data(), good.size(), 5, 4, 10, &r), 0u);
  EXPECT_EQ(r.status, 9);
  // The zero byte counts as text: 12 bytes less 8 of header and 1 of checksum leave 3.
  EXPECT_EQ(r.textLength, 3u);
  EXPECT_EQ(SpcmpCheckReply(good.data(), good.size(), 5, 5, 10, &r), kLibqelInvalidMessageId);
  EXPECT_EQ(SpcmpCheckReply(good.data(), good.size(), 3, 4, 10, &r), kLibqelInvalidMessageType);
  EXPECT_EQ(SpcmpCheckReply(good.data(), 3, 5, 4, 10, &r), kLibqelInvalidResponse);
  auto bad = good;
  // Byte 5 carries neither type, length, sequence nor status, so only the checksum can reveal the
  // change.
  bad[5] ^= 1;
  EXPECT_EQ(SpcmpCheckReply(bad.data(), bad.size(), 5, 4, 10, &r), kLibqelInvalidResponse);
  // The header announces 12 bytes but only 11 are handed over.
  EXPECT_EQ(SpcmpCheckReply(good.data(), good.size() - 1, 5, 4, 10, &r), kLibqelInvalidResponse);
  auto nine = Reply(6, 0, 0, "");
  // The frame itself is well formed, but its 9 bytes are below the minimum of 10; with a minimum
  // of 6 it passes.
  EXPECT_EQ(SpcmpCheckReply(nine.data(), nine.size(), 5, 0, 10, &r), kLibqelInvalidResponse);
  EXPECT_EQ(SpcmpCheckReply(nine.data(), nine.size(), 5, 0, 6, &r), 0u);
  // Six bytes hold the status and the checksum; five do not.
  const std::vector<uint8_t> six = {0x60, 6, 0, 2, 9, uint8_t(0u - (0x60 + 6 + 2 + 9))};
  ASSERT_EQ(SpcmpCheckReply(six.data(), six.size(), 5, 2, 0, &r), 0u);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.textLength, 0u);
  const std::vector<uint8_t> five = {0x60, 5, 0, 2, uint8_t(0u - (0x60 + 5 + 2))};
  // The caller's minimum is 0 here, so the refusal comes from the check's own lower limit.
  EXPECT_EQ(SpcmpCheckReply(five.data(), five.size(), 5, 2, 0, &r), kLibqelInvalidResponse);
  auto file = Reply(7, 1, 0, "xx");
  // Type 7 is answered with the same type, unlike type 5, which is answered with 6.
  EXPECT_EQ(SpcmpCheckReply(file.data(), file.size(), 7, 1, 10, &r), 0u);

  char out[3];
  // The checks above have overwritten r, so it is filled again before its text is copied.
  ASSERT_EQ(SpcmpCheckReply(good.data(), good.size(), 5, 4, 10, &r), 0u);
  // The text brings its own terminator, so three bytes fit a three-byte buffer exactly.
  EXPECT_EQ(SpcmpCopyText(r, out, 3), 0u);
  EXPECT_STREQ(out, "hi");
  // This text has no closing zero, so three characters need a buffer of four.
  auto full = Reply(6, 4, 0, "abc");
  ASSERT_EQ(SpcmpCheckReply(full.data(), full.size(), 5, 4, 10, &r), 0u);
  EXPECT_EQ(SpcmpCopyText(r, out, 3), kLibqelBufferTooSmall);  // no room for the end
  EXPECT_EQ(SpcmpCopyText(r, out, 2), kLibqelBufferTooSmall);
}

// Runs the whole sequence of init, update and final on one context and returns the 16 bytes as 32
// lowercase hex digits. The two-digit format keeps leading zeros, without which the comparison
// with the published digests would fail.
std::string Md5Hex(const std::string& text) {
  Md5Context c;
  uint8_t d[16];
  EXPECT_TRUE(Md5Init(&c));
  EXPECT_TRUE(Md5Update(&c, text.data(), text.size()));
  EXPECT_TRUE(Md5Final(&c, d));
  std::string out;
  char b[3];
  for (uint8_t x : d) {
    std::snprintf(b, sizeof b, "%02x", x);
    out += b;
  }
  return out;
}

// Each byte of the address and of the port, lowest and highest values.
TEST(Ftp, PortCommandBytes) {
  // The address is a plain number with its first octet in the top byte. The port is sent as high
  // and low byte: 40000 = 156 * 256 + 64. Rows with bytes of 0x80 and above would expose a sign
  // extension.
  const struct {
    uint32_t address;
    uint16_t port;
    const char* line;
  } rows[] = {
      {0xC0A80005, 40000, "PORT 192,168,0,5,156,64\r\n"},
      {0xFFFFFFFF, 0xFFFF, "PORT 255,255,255,255,255,255\r\n"},
      {0x00000000, 0, "PORT 0,0,0,0,0,0\r\n"},
      {0x80018002, 0x8003, "PORT 128,1,128,2,128,3\r\n"},
      {0x7F0000FE, 0x01FF, "PORT 127,0,0,254,1,255\r\n"},
  };
  for (const auto& row : rows) {
    // The function is given no size, so the constant must cover the longest line: 30 characters
    // for all values at 255, plus the terminator.
    char line[kFtpPortCommandSize];
    FtpPortCommand(row.address, row.port, line);
    EXPECT_STREQ(line, row.line);
  }
}

TEST(Md5, Rfc1321Vectors) {
  // The lengths matter as well. 62 characters leave no room for the padding in the first 64-byte
  // block and force a second one, and 80 characters exceed one block before any padding.
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Md5Hex(text), digest) << text;
  // This context never went through Md5Init, and an update on it must be refused.
  Md5Context unused;
  EXPECT_FALSE(Md5Update(&unused, "x", 1));
  EXPECT_FALSE(Md5Final(nullptr, nullptr));
}

TEST(Chap, ResponseDigest) {
  // MD5(0x01, MD5("calvin"), 00 01 02 03) computed independently.
  const uint8_t challenge[] = {0, 1, 2, 3};
  uint8_t digest[16];
  ASSERT_TRUE(ChapDigest(1, "calvin", challenge, sizeof challenge, digest));
  // Builds the same value step by step from the MD5 functions, so what is tested is the order and
  // the content of the input.
  Md5Context c;
  uint8_t secret[16], expected[16];
  Md5Init(&c);
  Md5Update(&c, "calvin", 6);
  Md5Final(&c, secret);
  // The identifier byte comes first, then the secret's 16 raw digest bytes, not their hex form,
  // then the challenge: 21 bytes in all.
  std::vector<uint8_t> all = {1};
  all.insert(all.end(), secret, secret + 16);
  all.insert(all.end(), challenge, challenge + 4);
  // The context was finished above and has to be initialised again before it can take new data.
  Md5Init(&c);
  Md5Update(&c, all.data(), all.size());
  Md5Final(&c, expected);
  EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
}

// The record is a table of function pointers handed out only for the right signature. Comparing
// its slots with the exported functions catches an entry in the wrong place, and its size must
// match the structure the caller was compiled with.
TEST(Interface, RecordAndSignature) {
  const LibqelInterfaceRecord* api = getLibqelInterface(kLibqelSignature);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->header1, 4u);
  EXPECT_EQ(api->header2, 0u);
  EXPECT_EQ(api->size, sizeof(LibqelInterfaceRecord));
  EXPECT_EQ(api->libqelGetErrorString, &libqelGetErrorString);
  EXPECT_EQ(api->libqelSetOutputEnable, &libqelSetOutputEnable);
  EXPECT_EQ(getLibqelInterface(kLibqelSignature + 1), nullptr);
  EXPECT_EQ(api->libqelReserved(), 512u);
  // The call through the record must change the library's own global, which the next line reads.
  EXPECT_EQ(api->libqelSetOutputEnable(0), 0u);
  EXPECT_EQ(libqelOutputEnable, 0u);
}

// One expected pair of code and full text, compared character for character, line ends included.
struct LibRow {
  uint32_t code;
  const char* text;
};
// Every library code and its text.
constexpr LibRow kLibraryTexts[] = {
    {0, "Firmware: [0x00000000] \rOK\n"},
    {512, "An unknown failure ocurred"},
    {513, "Libqel library not initialized"},
    {514, "An invalid parameter was passed into function"},
    {515, "Invalid ZUBTYPE specified"},
    {516, "Libqel library already initialized"},
    {517, "Invalid transport type specified"},
    {518, "Invalid libqel user"},
    {519, "Unknown transport error code [0x00000207]"},
    {520, "A connection to the QEL controller could not be established"},
    {521, "Failed to perform read operation with QEL controller"},
    {522, "Failed to perform write operation with QEL controller"},
    {523, "Invalid message ID"},
    {524, "Invalid message type"},
    {525, "Invalid response message"},
    {526, "Specified user buffer is too small to hold data"},
    {527, "Authentication failed - Invalid user name or password"},
    {528, "Invalid CHAP protocol response encountered"},
    {529, "CHAP buffer too small"},
    {530, "Timeout occurred"},
    {531, "Insufficient user privileges to perform operation"},
    {532, "TFTP write error encountered"},
    {533, "TFTP read error encountered"},
    {534, "TFTP local file write error encountered"},
    {535, "TFTP local file read error encountered"},
    {536, "TFTP write request failed"},
    {537, "TFTP read request failed"},
    {538, "Failed to open file"},
    {539, "Failed to load socket library"},
    {540, "Invalid socket library"},
    {541, "Unable to resolve HostName"},
    {542, "Failed to create socket"},
    {543, "Socket read operation failed"},
    {544, "Socket write operation failed"},
    {545, "Failed to create SSL context object"},
    {546, "Failed to create SSL BIO object"},
    {547, "Unable to create SSL socket connection"},
    {548, "Failed to initialize socket"},
    {549, "Failed to login to QEL successfully"},
    {550, "Invalid session ID specified"},
    {551, "Failed to logout from QEL successfully"},
    {552, "Command execution failed"},
    {553, "FTP Get operation failed"},
    {554, "FTP Put operation failed"},
    {555, "Failed to initialize FTP interface"},
    {556, "Failed to load SSL library"},
    {557, "Failed to initialize libqel library"},
    {558, "Invalid session ID"},
    {559, "SpcmpObjectName failed"},
    {560, "SpcmpObjectIdGet failed"},
    {561, "SpcmpObjectIdSet failed"},
    {562, "Failed to send SPCMP message to QEL"},
    {563, "Invalid transport session info"},
    {564, "LAN Proxy error - please make sure your proxy settings are configured correctly"},
    {565, "QEL service not currently installed"},
    {566, "QEL service is not started"},
    {567, "QEL service is starting"},
    {568, "QEL controller not present"},
    {569, "QEL controller is currently resetting"},
    {570, "Unknown transport error code [0x0000023a]"},
    {767, "Unknown transport error code [0x000002ff]"},
    {1, "Firmware: [0x00000001] UNKNOWN COMMAND\n"},
    {0x34, "Firmware: [0x00000034] Module not loaded"},
    {0x64, "Firmware: [0x00000064] command class has been disabled"},
    {0x65, "UNTRANSLATED ERROR\n"},
    {0xE0, "Firmware: [0x000000e0] SPCMP: generice error"},
    {0xE7, "Firmware: [0x000000e7] SPCMP: device id not found"},
    {0xF2, "Firmware: [0x000000f2] SPCMP: message too large"},
    {0xFD, "Firmware: [0x000000fd] SPCMP: allocation error"},
    {0xFE, "Firmware: [0x000000fe] SPCMP: invalid group"},
    {0x109, "Firmware: [0x00000109] SPCMP: cannot delete last user"},
    {768, "UNTRANSLATED ERROR\n"},
    {0x40090003,
     "Firmware: [0x40090003] Login fails. Make sure Active Directory Authentication feature is enabled in your QEL."},
    {0x40090006, "Firmware: [0x40090006] Login fails. Make sure your networking setting and connection is good."},
    {0x40090009,
     "Firmware: [0x40090009] Login fails. Make sure your user name, domain, QEL configuration, and password are "
     "correct."},
    {0x140008, "Firmware: [0x00140008] Session has not yet been marked valid."},
    {0x140006, "UNTRANSLATED ERROR\n"},
};

TEST(ErrorStrings, EveryCode) {
  char text[256];
  for (const LibRow& row : kLibraryTexts) {
    // The lookup succeeds for unknown codes too; they get a general text in place of an error.
    ASSERT_EQ(libqelGetErrorString(row.code, text, sizeof text), 0u);
    EXPECT_STREQ(text, row.text) << row.code;
  }
  // The size is checked before the text is chosen: 127 bytes are refused although this text has
  // only 26 characters.
  EXPECT_EQ(libqelGetErrorString(512, text, 127), kLibqelInvalidParameter);
  EXPECT_EQ(libqelGetErrorString(512, nullptr, 128), kLibqelInvalidParameter);
  size_t firmware = 0, library = 0;
  // Both tables end with a row whose code is -1, which is not counted.
  for (const LibqelErrorRow* r = err_list; r->code != -1; ++r) ++firmware;
  for (const LibqelErrorRow* r = libqelErrorTable; r->code != -1; ++r) ++library;
  // The two ranges named below account for 101 + 42 = 143 of these rows.
  EXPECT_EQ(firmware, 159u);
  EXPECT_EQ(library, 58u);
  // Codes 0x00 to 0x64 and 0xE0 to 0x109 have a row each.
  for (uint32_t c = 0; c <= 0x109; ++c) {
    ASSERT_EQ(libqelGetErrorString(c, text, sizeof text), 0u);
    // Codes from 0x65 to 0xDF have no row and get a text without the firmware prefix.
    const bool present = c <= 0x64 || c >= 0xE0;
    EXPECT_EQ(std::strncmp(text, "Firmware: ", 10) == 0, present) << c;
  }
}

// A fake transport that fails a given number of times with a given code.
int g_calls = 0;
// With 2 here, calls one and two fail and the third succeeds.
int g_failures = 0;
LibqelStatus g_failure = 0;
int g_inits = 0, g_uninits = 0;
// Counts each call before comparing, so the first g_failures calls return g_failure. Later calls
// succeed with an empty name and a zero status.
LibqelStatus FakeName(uint32_t, const char*, char* out, uint32_t, uint32_t* status) {
  ++g_calls;
  if (g_calls <= g_failures) return g_failure;
  out[0] = '\0';
  *status = 0;
  return 0;
}
// The comma operator raises the counter first and then returns success.
LibqelStatus FakeInit() { return ++g_inits, 0u; }
void FakeUninit() { ++g_uninits; }

TEST(Interface, RetriesOnlyRequestsThatWereNotSent) {
  // Must come before libqelInit, which calls the init function of the installed set. The remaining
  // slots are null, so the requests with null buffers further down have to be refused before any
  // transport function is reached.
  LibqelUseTransportOps({FakeInit, FakeUninit, FakeName, nullptr, nullptr, nullptr, nullptr});
  ASSERT_EQ(libqelInit(), 0u);
  char out[8];
  uint32_t status = 0;
  // How many calls fail, with which code, what the caller then gets and how many calls the
  // transport sees.
  struct Row {
    int failures;
    LibqelStatus code;
    LibqelStatus result;
    int calls;
  } rows[] = {
      {2, kLibqelConnectFailed, 0, 3},
      {3, kLibqelConnectFailed, kLibqelConnectFailed, 3},
      {1, kLibqelWriteFailed, 0, 2},
      {1, kLibqelReadFailed, kLibqelReadFailed, 1},
      {1, kLibqelTimeout, kLibqelTimeout, 1},
      {1, kLibqelAuthenticationFailed, kLibqelAuthenticationFailed, 1},
  };
  for (const Row& r : rows) {
    // The fake compares the running count with the number of failures, so each row has to start
    // from zero.
    g_calls = 0;
    g_failures = r.failures;
    g_failure = r.code;
    // There are at most three attempts. Two connect failures are made good by the third call,
    // while three hand the code to the caller. After a read failure or a timeout the request may
    // already have reached the other side, so it is not repeated.
    EXPECT_EQ(libqelObjectName(3, "x", out, sizeof out, &status), r.result) << r.code;
    EXPECT_EQ(g_calls, r.calls) << r.code;
  }
  EXPECT_EQ(libqelObjectName(3, nullptr, out, sizeof out, &status), kLibqelInvalidParameter);
  EXPECT_EQ(libqelObjectName(3, "x", out, 0, &status), kLibqelInvalidParameter);
  EXPECT_EQ(libqelObjectIdGet(3, 1, 1, 0, nullptr, 8, &status), kLibqelInvalidParameter);
  EXPECT_EQ(libqelObjectIdSet(3, 1, 1, 0, nullptr, &status), kLibqelInvalidParameter);
  // A second init only counts; the transport goes down with the last uninit.
  ASSERT_EQ(libqelInit(), 0u);
  EXPECT_EQ(g_inits, 1);
  libqelUninit();
  EXPECT_EQ(g_uninits, 0);
  EXPECT_EQ(u32InitializeCount, 1u);
  libqelUninit();
  EXPECT_EQ(g_uninits, 1);
  // One uninit too many must neither close the transport again nor push the count below zero.
  libqelUninit();
  EXPECT_EQ(g_uninits, 1);
  EXPECT_EQ(libqelObjectName(3, "x", out, sizeof out, &status), kLibqelNotInitialized);
}

// The session kind selects both the transport and the global session that receives the host: 4
// goes to XML and 3 to SPCMP over TCP, while 1 is refused.
TEST(Interface, SessionInfoAndTransportKinds) {
  EXPECT_EQ(libqelSetSessionInfo(nullptr), kLibqelInvalidParameter);
  LibqelSessionInfo info{};
  info.sessionKind = 1;
  EXPECT_EQ(libqelSetSessionInfo(&info), kLibqelInvalidTransport);
  info.sessionKind = 4;
  std::strcpy(info.host, "127.0.0.1");
  info.port = 1;  // nothing listens there
  EXPECT_EQ(libqelSetSessionInfo(&info), 0u);
  EXPECT_EQ(u32TransportType, kLibqelTransportXml);
  EXPECT_STREQ(g_xmlTcpSession.host, "127.0.0.1");
  // FakeInit from the test above would return 0, so the connect failure shows that the transport
  // picked by the session info is the one being started.
  EXPECT_EQ(libqelInit(), kLibqelConnectFailed);
  // A failed init must not stay counted, or the next one would only raise the count and never try
  // to connect.
  EXPECT_EQ(u32InitializeCount, 0u);
  info.sessionKind = 3;
  EXPECT_EQ(libqelSetSessionInfo(&info), 0u);
  EXPECT_EQ(u32TransportType, kLibqelTransportSpcmpTcp);
  EXPECT_STREQ(g_spcmpTcpSession.host, "127.0.0.1");
  // Session kinds and transport numbers are separate: 3 was accepted as a kind just above but is
  // refused as a transport.
  EXPECT_EQ(libqelSetTransport(3), kLibqelInvalidTransport);
  // Without a session the FTP server cannot be asked for; a missing local file is refused.
  EXPECT_EQ(libqelGetFile(3, "a", "b"), kLibqelFileGetFailed);
  EXPECT_EQ(libqelPutFile(3, "/nonexistent/a", "b"), kLibqelFilePutFailed);
}

TEST(Interface, SignalHandler) {
  // The handler is called as a plain function and works as a switch: one call turns on every
  // category, the next turns them all off.
  libqel_sig_handler(SIGUSR1);
  EXPECT_EQ(libqelDebugLevel, -1);
  EXPECT_EQ(tracelog.categoryMask, 0xFFFFFFFFu);
  libqel_sig_handler(SIGUSR1);
  EXPECT_EQ(libqelDebugLevel, 0);
  EXPECT_EQ(tracelog.categoryMask, 0u);
  LibqelInstallSigpipeHandler();
  // The default action of SIGPIPE ends the process, so coming back at all is the result. The
  // second raise shows that the handler is not dropped after its first delivery.
  EXPECT_EQ(raise(SIGPIPE), 0);  // survives
  EXPECT_EQ(raise(SIGPIPE), 0);  // and stays installed
}

TEST(HostInfo, TimeNameAndType) {
  uint32_t seconds = 0;
  int32_t offset = 1;
  EXPECT_EQ(libqelGetHostTime(nullptr, &offset), 512u);
  ASSERT_EQ(libqelGetHostTime(&seconds, &offset), 0u);
  // One billion seconds after 1970 falls in 2001, so any sensible clock passes, while a tick count
  // or an unset value does not.
  EXPECT_GT(seconds, 1000000000u);
  char name[255];
  // This function reports a null buffer with -1, where its neighbours return 512.
  EXPECT_EQ(libqelGetHostName(nullptr), -1);
  ASSERT_EQ(libqelGetHostName(name), 0);
  char expected[256] = {};
  // The last byte is held back and stays zero, because gethostname need not terminate a name it
  // had to cut.
  gethostname(expected, sizeof expected - 1);
  EXPECT_STREQ(name, expected);
  uint32_t type = 0;
  EXPECT_EQ(libqelGetOsType(nullptr), 512u);
  ASSERT_EQ(libqelGetOsType(&type), 0u);
  // The host's kernel decides, not the program's word size.
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  // A 32-bit build on an x86_64 kernel must still report 3; every other machine name gives 2.
  EXPECT_EQ(type, std::strcmp(names.machine, "x86_64") == 0 ? 3u : 2u);
}

TEST(HostInfo, OsNameFromTheReleaseFiles) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/osnameXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string first = std::string(dir) + "/first", second = std::string(dir) + "/second";
  char name[255];
  LibqelSetOsReleaseFiles(first.c_str(), second.c_str());
  // Neither file exists yet, so there is no name to report.
  EXPECT_EQ(libqelGetOsName(name), 512u);
  EXPECT_EQ(libqelGetOsName(nullptr), 512u);
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read. Only the first line is taken as the name.
  std::ofstream(second) << "Second Linux 1\nmore\n";
  ASSERT_EQ(libqelGetOsName(name), 0u);
  EXPECT_STREQ(name, "Second Linux 1");
  // The first file now exists and goes before the second. 254 characters plus the terminator just
  // fill the 255-byte buffer.
  std::ofstream(first) << std::string(254, 'r');
  ASSERT_EQ(libqelGetOsName(name), 0u);
  EXPECT_EQ(std::strlen(name), 254u);
  std::ofstream(first) << std::string(255, 'r') << "\n";
  ASSERT_EQ(libqelGetOsName(name), 0u);
  // A line one character too long gives an empty name with a success status; it is neither cut nor
  // replaced by the second file's line.
  EXPECT_STREQ(name, "");
  // The paths are process-wide and must not go on pointing into the directory that is removed
  // next.
  LibqelSetOsReleaseFiles("/etc/redhat-release", "/etc/SuSE-release");
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(EngineRecord, ProbeRefusesAMissingVector) {
  const kovadixtInterfaceRecord* r = getKovadixtInterface(kKovadixtSignature);
  ASSERT_NE(r, nullptr);
  uint32_t result = 0;
  // The refusal is reported twice, as the return value and through the result pointer, which
  // started at 0.
  EXPECT_EQ(r->probe(0, nullptr, &result), 2);
  EXPECT_EQ(result, 2u);
}

}  // namespace
