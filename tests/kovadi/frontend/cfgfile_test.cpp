// Readers, writer and access operations of the configuration-file model.
#include "frontend/cfgfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "cfg_test_util.h"

namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;
// A plain copy of one group in a configuration file. Flatten turns the tree behind the opaque
// pointers into a list of these, so a test can compare a complete result with one EXPECT_EQ.
struct Group {
  std::string name;
  int line;
  Objects objects;
};

// Counts upwards until the getter returns null for an index past the end, so the order in the file
// is kept and groups with equal names stay separate. The texts are copied, and the result outlives
// the tree.
std::vector<Group> Flatten(const CfgFile* file) {
  std::vector<Group> groups;
  for (int g = 0; CfgGroup* group = CfgFileGetGroup(file, g); ++g) {
    Group flat{CfgGroupGetName(group), CfgGroupGetLine(group), {}};
    for (int o = 0; CfgObject* object = CfgGroupGetObject(group, o); ++o)
      flat.objects.emplace_back(CfgObjectGetName(object), CfgObjectGetValue(object));
    groups.push_back(flat);
  }
  return groups;
}

// Includes the line number, so a reader that miscounts comments or blank lines fails even when
// names and values are right.
bool operator==(const Group& a, const Group& b) {
  return a.name == b.name && a.line == b.line && a.objects == b.objects;
}
// GoogleTest finds this overload by its argument type and uses it in failure messages instead of
// dumping raw bytes.
void PrintTo(const Group& g, std::ostream* os) {
  *os << "[" << g.name << "]@" << g.line;
  for (const auto& [n, v] : g.objects) *os << " " << n << "=" << v;
}

struct ReadCase {
  const char* label;
  std::string text;
  // Selects the reader: KovadiConfigReadFile if true, CfgFileRead if false.
  bool configDashF;
  std::vector<Group> groups;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
class CfgReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(CfgReadTable, ReadsTheTree) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("a.cfg");
  WriteText(path, c.text);
  CfgFile* raw = nullptr;
  const int status = c.configDashF ? KovadiConfigReadFile(path.c_str(), &raw) : CfgFileRead(path.c_str(), &raw);
  ASSERT_EQ(status, 0);
  // Takes over the tree, so it is released even when the comparison fails.
  CfgFilePtr file(raw);
  EXPECT_EQ(Flatten(file.get()), c.groups) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CfgReadTable,
    testing::Values(
        ReadCase{"brackets", "  [ cfgLanNetworking ]  ; trailing\ncfgNicEnable = 1 ; comment\n", false,
                 {{"cfgLanNetworking", 1, {{"cfgNicEnable", "1"}}}}},
        ReadCase{"comments and blanks", "# top\n\n; semi\n[g]\n  # inner\n\na=1\nplain line\n", false,
                 {{"g", 4, {{"a", "1"}}}}},
        ReadCase{"object before any group", "a=1\n[g]\nb=2\n", false, {{"g", 2, {{"b", "2"}}}}},
        ReadCase{"value cut at ';' and tabs removed", "[g]\nna\tme=va\tl;ue\n", false, {{"g", 1, {{"name", "val"}}}}},
        ReadCase{"empty name, empty value, '=' in value", "[g]\n=x\nk=\nu=a=b\n", false,
                 {{"g", 1, {{"", "x"}, {"k", ""}, {"u", "a=b"}}}}},
        ReadCase{"no final line end, CRLF", "[g]\r\na=1\r\nb=2", false, {{"g", 1, {{"a", "1"}, {"b", "2"}}}}},
        ReadCase{"duplicate groups kept in order", "[g]\na=1\n[h]\n[g]\nb=2\n", false,
                 {{"g", 1, {{"a", "1"}}}, {"h", 3, {}}, {"g", 4, {{"b", "2"}}}}},
        ReadCase{"generic reader keeps '# ' lines as comments", "[g]\n# ro=1\n", false, {{"g", 1, {}}}},
        ReadCase{"config -f reads '# ' lines and drops write-only placeholders",
                 "[g]\n# ro=1\nw=******** (Write-Only)\n;skip=1\n#  [h]\nx=2\n", true,
                 {{"g", 1, {{"ro", "1"}}}, {"h", 5, {{"x", "2"}}}}}));

// The reader of a controller's own files.
TEST(RemoteConfigFileRead, ReadsCommentedIndexAndPasswordsAndKeepsSemicolonValues) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<Group> groups;
  };
  // Behind a '#' only the index and password lines count, so the privilege line is dropped. A ';'
  // starts a remark only after a blank or tab: "pa;ss" stays whole and "x\t;y" becomes "x".
  // CfgFileRead differs here, as it cuts at the ';' even inside a value.
  const Case cases[] = {
      {"index and password lines behind '#' are read; other comments are not",
       "[cfgUserAdmin]\n## cfgUserAdminIndex=2\n# cfgUserAdminPassword=pw\n# cfgUserAdminPrivilege=0x1ff\n"
       "#cfgLdapBindPassword=l\n",
       {{"cfgUserAdmin", 1, {{"cfgUserAdminIndex", "2"}, {"cfgUserAdminPassword", "pw"}, {"cfgLdapBindPassword", "l"}}}}},
      {"a remark after a blank is cut; a ';' inside a value is kept",
       "[g]\na=1 ; remark\nb=pa;ss\nc=x\t;y\n;d=1\n",
       {{"g", 1, {{"a", "1"}, {"b", "pa;ss"}, {"c", "x"}}}}},
      {"write-only placeholders and objects before a group are dropped",
       "a=0\n [ g ] \nw=******** (Write-Only)\nv=1\n", {{"g", 2, {{"v", "1"}}}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("a.cfg");
    WriteText(path, c.text);
    CfgFile* raw = nullptr;
    ASSERT_EQ(RemoteConfigFileRead(path.c_str(), &raw), 0) << c.label;
    CfgFilePtr file(raw);
    EXPECT_EQ(Flatten(file.get()), c.groups) << c.label;
  }
}

// The limit is 255 characters in this reader, while CfgFileRead takes values of up to 1024.
TEST(RemoteConfigFileRead, ValueBeyond255IsAnErrorWithItsLine) {
  TempDir dir;
  const std::string path = dir.File("a.cfg");
  WriteText(path, "[g]\na=1\nb=" + std::string(256, 'v') + "\n");
  CfgFile* raw = nullptr;
  int line = 0;
  EXPECT_EQ(RemoteConfigFileRead(path.c_str(), &raw, &line), kCfgReadBadLine);
  // On an error the caller gets no partial tree, so there is nothing to free.
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(line, 3);
  WriteText(path, "[g]\nb=" + std::string(255, 'v') + "\n");
  ASSERT_EQ(RemoteConfigFileRead(path.c_str(), &raw, &line), 0);
  // Freed by hand because the same pointer is used again for the next call.
  CfgFileFree(raw);
  EXPECT_EQ(RemoteConfigFileRead(dir.File("absent").c_str(), &raw), kCfgReadCannotOpen);
}

TEST(CfgFileRead, OpenFailuresAndBadArguments) {
  // A junk pointer instead of null, so the check below proves that the reader itself clears the
  // output when it fails.
  CfgFile* file = reinterpret_cast<CfgFile*>(1);
  EXPECT_EQ(CfgFileRead("/nonexistent/a.cfg", &file), 1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(CfgFileRead(nullptr, &file), 1);
  // "/tmp/" has 5 characters, so the path is 256 long and one over the limit.
  const std::string longPath = "/tmp/" + std::string(251, 'p');
  EXPECT_EQ(CfgFileRead(longPath.c_str(), &file), 1);
}

TEST(CfgFileRead, PathOf255CharactersIsReadAnd256IsNot) {
  TempDir dir;
  // File("") yields the directory with its slash, 21 characters for the pattern in TempDir. The
  // file name then gets 255 - 21 = 234 characters.
  const size_t folder = dir.File("").size();
  // Keeps the subtractions below from wrapping around and leaves a file name of reasonable length.
  ASSERT_LT(folder, 200u);
  const std::string edge = dir.File(std::string(255 - folder, 'p'));
  const std::string past = dir.File(std::string(256 - folder, 'p'));
  ASSERT_EQ(edge.size(), 255u);
  ASSERT_EQ(past.size(), 256u);
  WriteText(edge, "[g]\na=1\n");
  // The longer path exists as well, so its failure comes from the length and not from a missing
  // file.
  WriteText(past, "[g]\na=1\n");
  for (auto reader : {CfgFileRead, KovadiConfigReadFile}) {
    CfgFile* raw = nullptr;
    // The third argument is written out because default arguments do not apply to a call through a
    // function pointer.
    EXPECT_EQ(reader(edge.c_str(), &raw, nullptr), 0);
    CfgFilePtr file(raw);
    EXPECT_EQ(CfgGroupGetObjectCount(CfgFileGetGroup(file.get(), 0)), 1);
    raw = reinterpret_cast<CfgFile*>(1);
    EXPECT_EQ(reader(past.c_str(), &raw, nullptr), kCfgReadCannotOpen);
    EXPECT_EQ(raw, nullptr);
  }
}

TEST(CfgFileRead, LongValueRoundTripsThroughWriteAndRead) {
  TempDir dir;
  // The longest value and the longest name that are accepted.
  const std::string value(1024, 'v');
  const std::string name(255, 'n');
  CfgFilePtr file(CfgFileCreate());
  CfgGroup* group = CfgFileAddGroup(file.get(), "cfgLdap");
  ASSERT_EQ(CfgGroupSetValue(group, "cfgLdapSearchFilter", value.c_str()), 0);
  ASSERT_EQ(CfgGroupSetValue(group, name.c_str(), "1"), 0);
  // Placed after the long entries to show that the reader finds the start of the next line again.
  ASSERT_EQ(CfgGroupSetValue(group, "after", "2"), 0);
  const std::string path = dir.File("long.cfg");
  ASSERT_EQ(CfgFileWrite(file.get(), path.c_str()), 0);
  for (auto reader : {CfgFileRead, KovadiConfigReadFile}) {
    CfgFile* raw = nullptr;
    ASSERT_EQ(reader(path.c_str(), &raw, nullptr), 0);
    CfgFilePtr back(raw);
    ASSERT_EQ(CfgFileGetGroupCount(back.get()), 1);
    CfgGroup* g = CfgFileGetGroup(back.get(), 0);
    ASSERT_EQ(CfgGroupGetObjectCount(g), 3);
    EXPECT_EQ(CfgObjectGetValue(CfgGroupFindObject(g, "cfgLdapSearchFilter")), value);
    EXPECT_STREQ(CfgObjectGetValue(CfgGroupFindObject(g, name.c_str())), "1");
    EXPECT_STREQ(CfgObjectGetValue(CfgGroupFindObject(g, "after")), "2");
  }
}

TEST(CfgFileRead, GroupNameOf255CharactersIsRead) {
  TempDir dir;
  const std::string path = dir.File("edge.cfg");
  const std::string name(255, 'g');
  WriteText(path, "[" + name + "]\na=1\n");
  for (auto reader : {CfgFileRead, KovadiConfigReadFile}) {
    CfgFile* raw = nullptr;
    ASSERT_EQ(reader(path.c_str(), &raw, nullptr), 0);
    CfgFilePtr file(raw);
    ASSERT_EQ(CfgFileGetGroupCount(file.get()), 1);
    EXPECT_STREQ(CfgObjectGetValue(CfgGroupFindObject(CfgFileGetGroup(file.get(), 0), "a")), "1");
    EXPECT_NE(CfgFileFindGroup(file.get(), name.c_str()), nullptr);
  }
}

TEST(CfgFileRead, OverlongNameOrValueIsAnErrorWithItsLine) {
  TempDir dir;
  const std::string path = dir.File("bad.cfg");
  for (const std::string& text : {"[g]\na=1\nv=" + std::string(1025, 'x') + "\nb=2\n",
                                  "[g]\na=1\n" + std::string(256, 'n') + "=1\n",
                                  "[g]\na=1\n[" + std::string(256, 'n') + "]\n"}) {
    WriteText(path, text);
    for (auto reader : {CfgFileRead, KovadiConfigReadFile}) {
      CfgFile* file = reinterpret_cast<CfgFile*>(1);
      int line = 0;
      EXPECT_EQ(reader(path.c_str(), &file, &line), kCfgReadBadLine);
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(line, 3);
    }
  }
}

TEST(CfgFileRead, LinesAreReadBounded) {
  TempDir dir;
  const std::string path = dir.File("huge.cfg");
  // One byte more than a line may have.
  const std::string huge(kCfgMaxLine + 1, 'x');
  struct Case {
    std::string text;
    int status;
    int line;
  };
  // An overlong comment is skipped without an error, but an overlong value or plain line is bad.
  // The third text contains a null byte, so its length of 12 is given explicitly, since the string
  // would otherwise end there.
  for (const Case& c : {Case{"[g]\na=1\n;" + huge + "\nb=2\n", kCfgReadOk, 0},
                        Case{"[g]\na=1\nv=" + huge + "\nb=2\n", kCfgReadBadLine, 3},
                        Case{std::string("[g]\na=1\nb=\0\n", 12), kCfgReadBadLine, 3},
                        // A line without '=' at the bound is read (and skipped); one byte more is bad.
                        Case{"[g]\na=1\n" + std::string(kCfgMaxLine, 'p') + "\nb=2\n", kCfgReadOk, 0},
                        Case{"[g]\na=1\n" + std::string(kCfgMaxLine + 1, 'p') + "\nb=2\n", kCfgReadBadLine, 3}}) {
    WriteText(path, c.text);
    for (auto reader : {CfgFileRead, KovadiConfigReadFile}) {
      CfgFile* raw = nullptr;
      int line = 0;
      EXPECT_EQ(reader(path.c_str(), &raw, &line), c.status);
      CfgFilePtr file(raw);
      EXPECT_EQ(line, c.line);
      if (c.status == kCfgReadOk) {
        // One object stands before the long line and one after it, so a count of 2 shows that
        // reading went on behind it.
        EXPECT_EQ(CfgGroupGetObjectCount(CfgFileGetGroup(file.get(), 0)), 2);
      }
    }
  }
}

TEST(CfgFileRead, FifoDeviceAndDirectoryDoNotWait) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CfgFile* raw = nullptr;
  // No writer: the FIFO opens at once and reads as an empty file.
  ASSERT_EQ(CfgFileRead(fifo.c_str(), &raw), kCfgReadOk);
  CfgFilePtr empty(raw);
  EXPECT_EQ(CfgFileGetGroupCount(empty.get()), 0);
  int line = 0;
  // The device delivers bytes without end and without a line feed. The reader can return only
  // because the length of a line is bounded, and it reports the first line.
  EXPECT_EQ(CfgFileRead("/dev/zero", &raw, &line), kCfgReadBadLine);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(CfgFileRead(dir.File("").c_str(), &raw), kCfgReadCannotOpen);
  // The readers of config -f take regular files only.
  for (auto reader : {CfgFileReadRegular, KovadiConfigReadFile, RemoteConfigFileRead}) {
    // The FIFO that CfgFileRead accepted above is refused here, as are a device and a directory.
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.File("")}) {
      raw = nullptr;
      EXPECT_EQ(reader(path.c_str(), &raw, nullptr), kCfgReadCannotOpen) << path;
      EXPECT_EQ(raw, nullptr);
    }
  }
}

TEST(CfgFileWrite, GoldenOutputPrivateMode) {
  TempDir dir;
  CfgFilePtr file(CfgFileCreate());
  CfgGroup* a = CfgFileAddGroup(file.get(), "first");
  CfgGroupSetValue(a, "x", "1");
  // An object without a name is accepted into the model but left out of the written file.
  CfgGroupSetValue(a, "", "skipped");
  // Must come out unchanged. If the writer used a value as a format string, "%s%n" would read and
  // write through arguments that do not exist.
  CfgGroupSetValue(a, "y", "%s%n");
  // A group without a name gets no header and shows up only as blank lines in the output.
  CfgFileAddGroup(file.get(), "");
  CfgGroup* c = CfgFileAddGroup(file.get(), "last");
  CfgGroupSetValue(c, "z", "");
  const std::string path = dir.File("out.cfg");
  // Longer than the new content, so remains of the old file would show up in the comparison.
  WriteText(path, "old content that is longer than the new one ......................................\n");
  ASSERT_EQ(CfgFileWrite(file.get(), path.c_str()), 0);
  EXPECT_EQ(ReadText(path), "[first]\nx=1\ny=%s%n\n\n\n[last]\nz=\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The file already existed with the default mode, so writing must also narrow the permissions
  // and not just set them on new files.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.Entries().size(), 1u);  // no temporary file left
  EXPECT_EQ(CfgFileWrite(file.get(), dir.File("missing/out.cfg").c_str()), kCfgCannotWrite);
  EXPECT_EQ(CfgFileWrite(nullptr, path.c_str()), kCfgNullArgument);
}

TEST(CfgModel, AccessOperationsAndMagicChecks) {
  CfgFilePtr file(CfgFileCreate());
  ASSERT_NE(file, nullptr);
  CfgGroup* g = CfgFileAddGroup(file.get(), "Group");
  EXPECT_EQ(CfgFileAddGroup(file.get(), std::string(256, 'n').c_str()), nullptr);
  EXPECT_NE(CfgFileAddGroup(file.get(), "Group"), g);  // appended although the name exists
  // With two groups of the same name the search returns the first. The next check shows that case
  // matters.
  EXPECT_EQ(CfgFileFindGroup(file.get(), "Group"), g);
  EXPECT_EQ(CfgFileFindGroup(file.get(), "group"), nullptr);
  EXPECT_EQ(CfgGroupSetValue(g, "a", "1"), 0);
  // Setting an existing name replaces its value and adds no second object, unlike CfgFileAddGroup,
  // which appends.
  EXPECT_EQ(CfgGroupSetValue(g, "a", "2"), 0);
  EXPECT_EQ(CfgGroupGetObjectCount(g), 1);
  EXPECT_STREQ(CfgObjectGetValue(CfgGroupGetObject(g, 0)), "2");
  EXPECT_EQ(CfgGroupSetValue(g, nullptr, "1"), kCfgNullArgument);
  EXPECT_EQ(CfgGroupSetValue(g, "a", nullptr), kCfgNullArgument);
  EXPECT_EQ(CfgGroupSetValue(g, std::string(256, 'n').c_str(), "1"), kCfgNameTooLong);
  EXPECT_EQ(CfgGroupSetValue(g, "b", std::string(1025, 'v').c_str()), kCfgValueTooLong);
  // A null group counts as a bad record, while a null name or value is reported as a null
  // argument.
  EXPECT_EQ(CfgGroupSetValue(nullptr, "a", "1"), kCfgBadRecord);
  EXPECT_EQ(CfgGroupGetObject(g, 1), nullptr);
  // A negative index is treated like one past the end.
  EXPECT_EQ(CfgGroupGetObject(g, -1), nullptr);
  EXPECT_EQ(CfgGroupGetLine(nullptr), -1);
  EXPECT_EQ(CfgObjectGetLine(nullptr), -1);
  EXPECT_EQ(CfgGroupGetName(nullptr), nullptr);

  // A real object with a cleared magic number. The functions must check that number first and
  // refuse the record.
  CfgGroup forged;
  forged.magic = 0;
  EXPECT_EQ(CfgGroupSetValue(&forged, "a", "1"), kCfgBadRecord);
  EXPECT_EQ(CfgGroupGetName(&forged), nullptr);
  CfgFile wrong;
  wrong.magic = 0;
  // This object lives on the stack, so releasing it would be an error. The check must come before
  // the delete.
  EXPECT_EQ(CfgFileFree(&wrong), kCfgBadRecord);
  TempDir dir;
  EXPECT_EQ(CfgFileWrite(&wrong, dir.File("x").c_str()), kCfgBadRecord);
  // The bad record is refused before an output file is created.
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_EQ(CfgFileAddGroup(&wrong, "g"), nullptr);
  EXPECT_EQ(CfgFileFree(nullptr), kCfgNullArgument);
  // release() gives up ownership first, otherwise the smart pointer would free the same tree again
  // at the end of the test.
  EXPECT_EQ(CfgFileFree(file.release()), 0);
}

TEST(CfgModel, TextHelpers) {
  // The helpers change the text in place, so the tests use arrays and not string literals.
  char a[] = "  \t lead";
  CfgTrimLeft(a);
  EXPECT_STREQ(a, "lead");
  char b[] = "trail \t ";
  CfgTrimRight(b);
  EXPECT_STREQ(b, "trail");
  char c[] = "a\tb\tc";
  CfgStripChar(c, '\t');
  EXPECT_STREQ(c, "abc");
  // Removes the whole leading run of blanks and '#' characters and stops at the "x". The later '#'
  // belongs to the text and stays.
  char d[] = " # #x # y";
  KovadiConfigStripLead(d);
  EXPECT_STREQ(d, "x # y");
}

}  // namespace
