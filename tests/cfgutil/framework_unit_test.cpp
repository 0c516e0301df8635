// In-process tests of the framework's splitting, bounded functions, lookups,
// services and allocator.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cvcmd.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
  uint32_t chars = 0;
  int32_t n = CVCmdSplitCommandLine(text.c_str(), nullptr, nullptr, &chars);
  std::vector<char*> argv(size_t(n) + 1);
  std::vector<char> buf(chars);
  EXPECT_EQ(CVCmdSplitCommandLine(text.c_str(), argv.data(), buf.data(), &chars), n);
  EXPECT_EQ(argv[size_t(n)], nullptr);
  return std::vector<std::string>(argv.begin(), argv.begin() + n);
}

TEST(Split, Table) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {R"("prog" a b)", {"prog", "a", "b"}},
      {"\"prog\" \t a\t\tb  ", {"prog", "a", "b"}},
      {R"("my prog" x)", {"my prog", "x"}},
      {R"("prog" v="some string" w)", {"prog", "v=some string", "w"}},
      // three backslashes and a quote: one backslash and a literal quote
      {R"("prog" a\\\"b)", {"prog", R"(a\"b)"}},
      // two backslashes and a quote: one backslash, quoting switches on
      {R"("prog" a\\"b c" d)", {"prog", R"(a\b c)", "d"}},
      // backslashes not before a quote stay as they are
      {R"("prog" c:\dir\\x)", {"prog", R"(c:\dir\\x)"}},
      // inside quotes, a doubled quote writes one quote and leaves the quotes
      {R"("prog" "a""b c)", {"prog", "a\"b", "c"}},
      {R"("prog")", {"prog"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.words) << c.text;
}

TEST(Split, BuildArgvIsOneAllocation) {
  int32_t argc = 0;
  char** argv = CVCmdBuildArgv("/usr/bin/lumvek", "command=hello  x=\"1 2\"", &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], "/usr/bin/lumvek");
  EXPECT_STREQ(argv[2], "x=1 2");
  EXPECT_EQ(argv[3], nullptr);
  SMFreeMem(argv);
}

TEST(Safe, BoundedFunctions) {
  char small[4] = "ab";
  EXPECT_EQ(sprintf_s(small, sizeof small, "%s", "hello"), -1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(sprintf_s(small, sizeof small, "%d", 123), 3);
  EXPECT_EQ(strcpy_s(small, sizeof small, "abcd"), 34);
  EXPECT_STREQ(small, "123");
  EXPECT_EQ(strcpy_s(nullptr, 4, "a"), 22);
  EXPECT_EQ(strcat_s(small, sizeof small, "x"), 34);
  char buf[8] = "ab";
  EXPECT_EQ(strcat_s(buf, sizeof buf, "cd"), 0);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(strncpy_s(buf, 3, "wxyz", 10), 0);
  EXPECT_STREQ(buf, "wx");
  EXPECT_EQ(strncpy_s(buf, 0, "w", 1), 22);
  FILE* f = nullptr;
  EXPECT_EQ(fopen_s(&f, "/nonexistent/x", "r"), ENOENT);
  EXPECT_EQ(fopen_s(nullptr, "/x", "r"), 22);
  // "x" makes a new file only; a file made is private to the user.
  char tmpl[] = "/tmp/cfgutil-safe-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string made = dir + "/made";
  ASSERT_EQ(fopen_s(&f, made.c_str(), "wx"), 0);
  std::fclose(f);
  struct stat st {};
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fopen_s(&f, made.c_str(), "wx"), EEXIST);
  EXPECT_EQ(f, nullptr);
  unlink(made.c_str());
  rmdir(dir.c_str());
}

TEST(Lookups, ArgsAndLists) {
  char a0[] = "prog", a1[] = "-Name", a2[] = "value", a3[] = "-last";
  char* words[] = {a0, a1, a2, a3};
  EXPECT_STREQ(CVCmdFindArgValue(4, words, "-name", 0), "value");
  EXPECT_STREQ(CVCmdFindArgValue(4, words, "-name", 1), "-Name");
  EXPECT_EQ(CVCmdFindArgValue(4, words, "-last", 0), nullptr);
  EXPECT_EQ(CVCmdArgPresent(4, words, "-name", 0), 0);
  EXPECT_EQ(CVCmdArgPresent(4, words, "-name", 1), 1);
  const char list[] = "alpha\0Beta\0";
  EXPECT_EQ(CVCmdMultiStrFind(list, "beta", 1), 1);
  EXPECT_EQ(CVCmdMultiStrFind(list, "beta", 0), 0);
  EXPECT_EQ(CVCmdMultiStrFind(nullptr, "beta", 1), 0);
}

// Every row of the type names the help prints, and codes that have none.
TEST(Lookups, TypeNames) {
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {
      {0, "BOOLN"},   {1, "s8"},     {2, "s16"},  {3, "s32"},  {4, "s64"},  {5, "u8"},   {6, "u16"},
      {7, "u32"},     {8, "u64"},    {9, "d64"},  {13, "STRING"}, {14, "USTRING"}, {33, "S16"}, {34, "S32"},
      {35, "S64"},    {37, "U16"},   {38, "U32"}, {39, "U64"}, {40, "D64"},
      {10, "???"},    {36, "???"},   {41, "???"}, {-1, "???"},
      // only the low 16 bits are the code
      {0x10007, "u32"}, {0x107, "???"},
  };
  for (const auto& c : cases) EXPECT_STREQ(CVCmdTypeName(c.type), c.name) << c.type;
}

class Ordinal : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cfgutil-ordinal-XXXXXX";
    dir_ = mkdtemp(tmpl);
    path_ = dir_ + "/index.ini";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  int32_t Alloc(const char* name, uint32_t flags, const char* section = "Index") {
    CVCmdContext ctx{};
    ctx.pOutStream = stdout;
    ctx.pErrStream = stderr;
    return CVCmdLoadINIAliasOrdinalMap(&ctx, name, flags, path_.c_str(), section);
  }
  std::string dir_, path_;
};

// Each case uses its own section name and its own numbers, because the map of
// numbers seen lives for the whole process.
TEST_F(Ordinal, Cases) {
  Write("[Index]\np.0x00=a\np.0x01=b\np.0x03=c\n");
  EXPECT_EQ(Alloc("new", 0), 2);
  EXPECT_EQ(Alloc("b", 0), -2);
  EXPECT_EQ(Alloc("c", CVCMD_ORDINAL_UPDATE), 3);
  Write("[Big]\np.0x40=z\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Alloc("new", 0, "Big"), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Alias ordinal read: 64 is out of bounds, max: 64"),
            std::string::npos);
  // A key without a number marks nothing, but its value still counts.
  Write("[Odd]\np.xyz=dup\np.5=e\n");
  EXPECT_EQ(Alloc("dup", 0, "Odd"), -2);
  EXPECT_EQ(Alloc("other", 0, "Odd"), 2);
  // An update of that value cannot reuse the key: it gets a free number.
  EXPECT_EQ(Alloc("dup", CVCMD_ORDINAL_UPDATE, "Odd"), 2);
  EXPECT_EQ(Alloc(nullptr, 0), -1);
}

std::atomic<int32_t> gBodyCalls{0};
int32_t CountingBody(void*, int32_t index, int32_t) {
  ++gBodyCalls;
  return index == 4 ? 99 : 0;
}

struct RunGuard {
  RunGuard() { EXPECT_EQ(CVCmdInit(), 0); }
  ~RunGuard() { CVCmdExit(); }
};

TEST(Services, IterateAndThreadLimits) {
  RunGuard run;
  CVCmdContext ctx{};
  ctx.pOutStream = stdout;
  ctx.pErrStream = stderr;
  int32_t status = 0;
  gBodyCalls = 0;
  EXPECT_EQ(CVCmdIterate(&ctx, CountingBody, nullptr, &status, 3, 0), 0);
  EXPECT_EQ(gBodyCalls, 3);
  gBodyCalls = 0;
  // Unlimited: ends with the body's first non-zero status.
  EXPECT_EQ(CVCmdIterate(&ctx, CountingBody, nullptr, &status, -1, 0), 99);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(gBodyCalls, 5);

  char p1[] = "numthreads=9";
  char* params[] = {p1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(CVCmdStartThreadsByParam(&ctx, 1, params, CountingBody, nullptr, &status, 1, 8, 2), nullptr);
  EXPECT_EQ(status, CVCMD_STATUS_INVALID);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Parameter numthreads exceeds limits min: 1 max: 8"),
            std::string::npos);
  gBodyCalls = 0;
  char p2[] = "numthreads=-1";
  params[0] = p2;
  CVCmdNThreadControl* ntc = CVCmdStartThreadsByParam(&ctx, 1, params, CountingBody, nullptr, &status, 1, 3, 2);
  ASSERT_NE(ntc, nullptr);
  EXPECT_EQ(ntc->threadCount, 3);
  CVCmdWaitThreads(ntc, 1000);
  EXPECT_EQ(gBodyCalls, 3);
  CVCmdStopThreads(ntc);
  // Absent: the default, and a maximum of 0 is no upper limit.
  ntc = CVCmdStartThreadsByParam(&ctx, 0, nullptr, CountingBody, nullptr, &status, 1, 0, 12);
  ASSERT_NE(ntc, nullptr);
  EXPECT_EQ(ntc->threadCount, 12);
  CVCmdWaitThreads(ntc, 1000);
  CVCmdStopThreads(ntc);
}

std::atomic<bool> gCleanupDone{false};
void SlowCleanup(void*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  gCleanupDone = true;
}

// A wait that begins after the stop was requested but before the clean-ups
// ended returns only once they ended.
TEST(Services, AWaitDuringTheCleanUpsEndsAfterThem) {
  RunGuard run;
  gCleanupDone = false;
  ASSERT_EQ(CVCmdAddCleanup(SlowCleanup, nullptr), 0);
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!CVCmdStopRequested() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  ASSERT_TRUE(CVCmdStopRequested());
  CVCmdWaitForStop();
  EXPECT_TRUE(gCleanupDone);
}

// Formats of up to 127 characters and messages of up to 255 are kept.
TEST(Services, ErrorMessageLimits) {
  struct Case {
    std::string format;
    std::string arg;
    bool kept;
    std::string stderrText;
  };
  const std::string f127 = std::string(125, 'f') + "%s", f128 = std::string(126, 'f') + "%s";
  const Case cases[] = {
      {f127, "x", true, ""},
      {f128, "x", false, ""},
      {"%s", std::string(255, 'm'), true, ""},
      {"%s", std::string(256, 'm'), false,
       "CVCmdControlAddErrorMssgf: ERROR: buffer overflow with size (256)\nMessage format is (%s)\n"},
      {"%s", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.size()) + " " + std::to_string(c.arg.size()));
    CVCmdContext ctx{};
    testing::internal::CaptureStderr();
    CVCmdControlAddErrorMssgf(&ctx, c.format.c_str(), c.arg.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
    const std::string kept = c.kept ? c.format.substr(0, c.format.size() - 2) + c.arg + '\0' : "";
    EXPECT_EQ(std::string(ctx.errorText.pStr ? ctx.errorText.pStr : "", ctx.errorText.length), kept);
    SMSSUTF8StrFree(&ctx.errorText);
  }
}

// A label is padded to the width asked for, and cut at 63 characters.
TEST(Services, PaddedLabels) {
  const struct {
    uint32_t width;
    std::string label;
    std::string shown;
  } cases[] = {
      {5, "ab", "ab   "},
      {63, "ab", "ab" + std::string(61, ' ')},
      {64, "ab", "ab" + std::string(61, ' ')},
      {64, std::string(70, 'x'), std::string(63, 'x')},
  };
  for (const auto& c : cases) {
    CVCmdContext ctx{};
    ctx.pOutStream = stdout;
    ctx.pErrStream = stderr;
    testing::internal::CaptureStdout();
    CVCmdPrintPadded(&ctx, c.label.c_str(), c.width, "%s", "|");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown + "|") << c.width << " " << c.label.size();
  }
}

// A stream that is closed but named is opened for one write, appended to,
// and a file it makes is private to the user.
TEST(Services, ClosedNamedStreamIsAppendedForOneWrite) {
  char tmpl[] = "/tmp/cfgutil-stream-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/out.txt";
  CVCmdContext ctx{};
  ctx.pErrStream = stderr;
  std::snprintf(ctx.outFileName, sizeof ctx.outFileName, "%s", path.c_str());
  EXPECT_EQ(CVCmdPrintf(&ctx, "one\n"), 4);
  EXPECT_EQ(CVCmdPrintf(&ctx, "two\n"), 4);
  EXPECT_EQ(ctx.pOutStream, nullptr);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(Services, ValidateParams) {
  CVCmdContext ctx{};
  static constexpr CVCmdParamDesc rows[] = {{"name", CVCMD_TYPE_STRING, 0, ""}, {"value", CVCMD_TYPE_U32, 0, ""}};
  constexpr CVCmdDescriptor desc = {"", nullptr, rows, 2};
  char w1[] = "name==x", w2[] = "valuex", w3[] = "value=1", w4[] = "commandfoo", w5[] = "password=secret",
       w6[] = "comman=1", w7[] = "B==old", w8[] = "name=";
  char* words[] = {w1, w2, w3, w4, w5, w6, w7, w8};
  EXPECT_EQ(CVCmdValidateParams(&ctx, 8, words, &desc), 0);
  // Reported last first, each whole word as typed, except the value of a
  // password-like name or of a name the program lists as secret ("b" of the
  // test program's echo, in any letter case).
  const std::string errors(ctx.errorText.pStr, ctx.errorText.length);
  const std::string want = std::string("invalid parameter: B=********") + '\0' + "invalid parameter: comman=1" +
                           '\0' + "invalid parameter: password=********" + '\0' + "invalid parameter: valuex" +
                           '\0' + "invalid parameter: name==x" + '\0';
  EXPECT_EQ(errors, want);
  SMSSUTF8StrFree(&ctx.errorText);
  EXPECT_EQ(CVCmdValidateParams(&ctx, 0, nullptr, &desc), 1);
  EXPECT_EQ(CVCmdValidateParams(nullptr, 1, words, &desc), 0);
}

// The test program's secret is parameter b of echo.
TEST(Secrets, WipeSecretParams) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> after;
  };
  const std::string wiped = std::string("b=") + std::string(6, '\0');
  const Case cases[] = {
      {{"p", "command=echo", "a=secret", "b=secret"}, {"p", "command=echo", "a=secret", wiped}},
      {{"p", "command=echo", "b=secret", "-outc", "f", "b=secret"}, {"p", "command=echo", wiped, "-outc", "f", wiped}},
      {{"p", "command=echo", "b=", "bb=secret", "b", "B=secret"}, {"p", "command=echo", "b=", "bb=secret", "b", "B=secret"}},
      {{"p", "command=echo", "b==secret"}, {"p", "command=echo", std::string("b=") + std::string(7, '\0')}},
      {{"p", "command=status", "b=secret"}, {"p", "command=status", "b=secret"}},
      {{"p", "command=Echo", "b=secret"}, {"p", "command=Echo", "b=secret"}},
      {{"p", "b=secret", "command=echo"}, {"p", "b=secret", "command=echo"}},
      {{"p", "command=echo"}, {"p", "command=echo"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    CVCmdWipeSecretParams(int(words.size()), argv.data());
    EXPECT_EQ(words, c.after) << c.words[1] << " " << c.words.back();
  }
}

}  // namespace
