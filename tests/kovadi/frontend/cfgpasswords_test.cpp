// Password stripping of config -p: whole lines, atomic replacement, no copy left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <string>
#include <utility>

#include "cfg_test_util.h"
#include "frontend/cfgfile.h"
#include "base/cfgtempfile.h"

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

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file a link names is stripped in its own folder; the links stay.
TEST(KovadiConfigRemovePasswords, StripsTheFileALinkNames) {
  TempDir real, links;
  const std::string target = real.File("target.cfg");
  WriteText(target, "[cfgUserAdmin]\ncfgUserAdminPassword=secret\ncfgUserAdminUserName=root\n");
  chmod(target.c_str(), 0640);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 4321, 4322), 0);  // another user's file
  }
  // A relative link to a link in another folder, which names the file.
  const std::string inner = links.File("inner.cfg");
  const std::string outer = links.File("outer.cfg");
  ASSERT_EQ(symlink(target.c_str(), inner.c_str()), 0);
  ASSERT_EQ(symlink("inner.cfg", outer.c_str()), 0);
  ASSERT_EQ(KovadiConfigRemovePasswords(outer.c_str()), 0);
  EXPECT_EQ(ReadText(target), "[cfgUserAdmin]\ncfgUserAdminUserName=root\n");
  EXPECT_TRUE(IsLink(outer));
  EXPECT_TRUE(IsLink(inner));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  if (root) {
    EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(uid_t(4321), gid_t(4322)));
  }
  EXPECT_EQ(real.Entries(), std::vector<std::string>{"target.cfg"});
  EXPECT_EQ(links.Entries().size(), 2u);
}

TEST(KovadiConfigRemovePasswords, LinkLoopIsRefused) {
  TempDir dir;
  const std::string a = dir.File("a.cfg"), b = dir.File("b.cfg");
  ASSERT_EQ(symlink("b.cfg", a.c_str()), 0);
  ASSERT_EQ(symlink("a.cfg", b.c_str()), 0);
  EXPECT_EQ(CfgResolveLinks(a), "");
  CfgFilePtr file(CfgFileCreate());
  EXPECT_EQ(CfgFileWrite(file.get(), a.c_str()), kCfgCannotWrite);
  EXPECT_TRUE(IsLink(a));
}

// Links are followed a component at a time, folders and ".." included; a
// path without a link comes back as it was given.
TEST(CfgResolveLinks, FollowsEachComponent) {
  TempDir dir;
  const std::string sub = dir.File("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", dir.File("folder").c_str()), 0);          // a folder link
  ASSERT_EQ(symlink("../up.cfg", (sub + "/back.cfg").c_str()), 0);   // out through ".."
  ASSERT_EQ(symlink(sub.c_str(), dir.File("abs").c_str()), 0);       // absolute
  const struct {
    std::string given, resolved;
  } cases[] = {
      {dir.File("./plain//a.cfg"), dir.File("./plain//a.cfg")},
      {dir.File("folder/x.cfg"), sub + "/x.cfg"},
      {dir.File("folder/back.cfg"), sub + "/../up.cfg"},
      {dir.File("abs/../folder/x.cfg"), sub + "/../sub/x.cfg"},
  };
  for (const auto& c : cases) EXPECT_EQ(CfgResolveLinks(c.given), c.resolved) << c.given;
  for (const char* name : {"sub/back.cfg", "folder", "abs"}) unlink(dir.File(name).c_str());
  rmdir(sub.c_str());
}

// A file written over a link (getconfig -f) lands in the file the link names,
// also when that file does not exist yet.
TEST(CfgTempFile, WritesThroughALink) {
  TempDir dir;
  const std::string link = dir.File("link.cfg"), target = dir.File("made.cfg");
  ASSERT_EQ(symlink("made.cfg", link.c_str()), 0);
  CfgFilePtr file(CfgFileCreate());
  CfgGroupSetValue(CfgFileAddGroup(file.get(), "g"), "a", "1");
  ASSERT_EQ(CfgFileWrite(file.get(), link.c_str()), 0);
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(ReadText(target), "[g]\na=1\n");
  EXPECT_EQ(dir.Entries().size(), 2u);
}

// Only a regular file is replaced: a FIFO or a directory named as the file
// stays what it is, and nothing is left beside it.
TEST(CfgTempFile, RefusesToReplaceWhatIsNoRegularFile) {
  TempDir dir;
  const std::string fifo = dir.File("pipe"), folder = dir.File("folder");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  CfgFilePtr file(CfgFileCreate());
  for (const std::string& path : {fifo, folder}) {
    EXPECT_EQ(CfgFileWrite(file.get(), path.c_str()), kCfgCannotWrite) << path;
    EXPECT_EQ(CfgSaveWholeFile(path, "x", 1), CfgSaveResult::kCannotCreate) << path;
  }
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(dir.Entries().size(), 2u);
}

// Temporary files of the same target that no live run holds go; the rest stay.
TEST(CfgTempFile, RemovesStaleTemporaryFilesOfItsTarget) {
  TempDir dir;
  const std::string target = dir.File("t.cfg");
  const std::string stale = target + "_kovadi.tmpAb12Cd";
  const std::string live = target + "_kovadi.tmpLive00";
  WriteText(stale, "");
  WriteText(live, "partly written");
  const int holder = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);  // as a run still writing it
  const std::vector<std::string> kept = {
      "t.cfg_kovadi.tmpLive00",   // locked by a live run
      "t.cfg_kovadi.tmpShort",    // not the pattern
      "t.cfg_kovadi.tmp-12345",   // not the pattern
      "u.cfg_kovadi.tmpAb12Cd",   // another target's
      "t.cfg_kovadi.tmpLinked",   // a link, never followed nor removed
      "victim"};
  for (const char* name : {"t.cfg_kovadi.tmpShort", "t.cfg_kovadi.tmp-12345", "u.cfg_kovadi.tmpAb12Cd", "victim"})
    WriteText(dir.File(name), "x");
  ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("t.cfg_kovadi.tmpLinked").c_str()), 0);

  CfgFilePtr file(CfgFileCreate());
  ASSERT_EQ(CfgFileWrite(file.get(), target.c_str()), 0);
  close(holder);
  std::vector<std::string> left = dir.Entries();
  std::sort(left.begin(), left.end());
  std::vector<std::string> wanted = kept;
  wanted.push_back("t.cfg");
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(left, wanted);
  EXPECT_EQ(ReadText(dir.File("victim")), "x");
}

}  // namespace
