// Password stripping of config -p: whole lines, atomic replacement, no copy left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cfg_test_util.h"
#include "frontend/cfgfile.h"
#include "frontend/cfgtempfile.h"

namespace {

TEST(KovadiConfigRemovePasswords, RemovesLivePasswordLinesOnly) {
  TempDir dir;
  const std::string path = dir.File("a.cfg");
  const std::string longSecret(3000, 's');
  WriteText(path,
            "[cfgUserAdmin]\n"
            "cfgUserAdminPassword=" + longSecret + "\n"
            "cfgUserAdminUserName=root ; no password here\n"
            "#cfgUserAdminPassword=kept\n"
            "note=1 ; Password after a comment\n"
            "both=password ; Password\n"
            "lower=password\n"
            "last=Password");
  chmod(path.c_str(), 0640);
  ASSERT_EQ(KovadiConfigRemovePasswords(path.c_str()), 0);
  EXPECT_EQ(ReadText(path),
            "[cfgUserAdmin]\n"
            "cfgUserAdminUserName=root ; no password here\n"
            "#cfgUserAdminPassword=kept\n"
            "note=1 ; Password after a comment\n"
            "both=password ; Password\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(KovadiConfigRemovePasswords, FileWithoutPasswordsIsLeftAloneWithoutCopy) {
  TempDir dir;
  const std::string path = dir.File("b.cfg");
  WriteText(path, "[g]\na=1\n");
  ASSERT_EQ(KovadiConfigRemovePasswords(path.c_str()), 0);
  EXPECT_EQ(ReadText(path), "[g]\na=1\n");
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(KovadiConfigRemovePasswords, NoRegularFileOrOverlongLineGives17Unchanged) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(KovadiConfigRemovePasswords(fifo.c_str()), 17);
  EXPECT_EQ(KovadiConfigRemovePasswords("/dev/zero"), 17);
  const std::string path = dir.File("a.cfg");
  for (const std::string& text : {"[g]\npassword=1\nv=" + std::string(kCfgMaxLine + 1, 'x') + "\n",
                                  std::string("[g]\npassword=1\nv=\0\n", 19)}) {
    WriteText(path, text);
    EXPECT_EQ(KovadiConfigRemovePasswords(path.c_str()), 17);
    EXPECT_EQ(ReadText(path), text);
  }
  EXPECT_EQ(dir.Entries().size(), 2u);  // the FIFO and the file: no copy left behind
}

TEST(KovadiConfigRemovePasswords, MissingFileGives17) {
  EXPECT_EQ(KovadiConfigRemovePasswords("/nonexistent/c.cfg"), kCfgPasswordStripFailed);
  EXPECT_EQ(KovadiConfigRemovePasswords(nullptr), kCfgPasswordStripFailed);
}

TEST(KovadiConfigRemovePasswords, FailedRenameLeavesTheOriginalIntact) {
  TempDir dir;
  const std::string path = dir.File("d.cfg");
  const std::string original = "[g]\nPassword=secret\na=1\n";
  WriteText(path, original);
  CfgSetRenameFunction([](const char*, const char*) {
    errno = EXDEV;
    return -1;
  });
  testing::internal::CaptureStderr();
  const int status = KovadiConfigRemovePasswords(path.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  CfgSetRenameFunction(nullptr);
  EXPECT_EQ(status, kCfgPasswordStripFailed);
  EXPECT_EQ(err, "ERROR: Unable to open config file for writing.\n");
  EXPECT_EQ(ReadText(path), original);
  EXPECT_EQ(dir.Entries().size(), 1u);  // the stripped copy is gone too
}

TEST(KovadiConfigRemovePasswords, PlantedLinkAtTheOldTemporaryNameIsNotFollowed) {
  TempDir dir;
  const std::string path = dir.File("e.cfg");
  const std::string victim = dir.File("victim");
  WriteText(path, "[g]\nPassword=secret\n");
  WriteText(victim, "precious\n");
  ASSERT_EQ(symlink(victim.c_str(), (path + "_kovadi.tmp").c_str()), 0);
  ASSERT_EQ(KovadiConfigRemovePasswords(path.c_str()), 0);
  EXPECT_EQ(ReadText(victim), "precious\n");
  EXPECT_EQ(ReadText(path), "[g]\n");
}

}  // namespace
