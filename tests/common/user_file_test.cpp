// The shared file service: what an open for writing or reading accepts and
// refuses, the protected-links rule at its edges, and the whole-file
// writer's reasons for refusing, its temporary files and the owner it keeps.
#include "common/user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uid_t kNobody = 65534;

bool IsRoot() { return geteuid() == 0; }

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/userfileXXXXXX";
    path_ = mkdtemp(name);
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // A device as /dev/null is: a node of its own for root, so that a writer
  // that replaced what it was given could never replace the system's one.
  std::string NullDevice() const {
    if (!IsRoot()) return "/dev/null";
    const std::string node = File("null");
    if (access(node.c_str(), F_OK) != 0 && mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "";
    return node;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted (a temporary "made~part..." after "made").
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  while (const dirent* e = d != nullptr ? readdir(d) : nullptr)
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  if (d != nullptr) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A link owned by `owner` (root may give it away).
void Link(const std::string& target, const std::string& link, uid_t owner) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  if (owner != geteuid()) {
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
  }
}

struct Opened {
  int fd;
  int error;
  std::string refused;
};

Opened Open(const std::string& path, int flags, mode_t mode = 0600, unsigned allowed = qel::kFileRegular) {
  std::string refused;
  errno = 0;
  const int fd = qel::OpenForWriting(path.c_str(), flags, mode, &refused, allowed);
  const int error = errno;
  return {fd, fd < 0 ? error : 0, refused};
}

void Put(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
}

TEST(OpenForWriting, WhatItOpensAndWhatItRefuses) {
  Folder dir;
  Write(dir.File("old"), "before\n");
  Write(dir.File("target"), "linked\n");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("target", dir.File("own-link").c_str()), 0);
  ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
  ASSERT_EQ(symlink("absent", dir.File("dangling").c_str()), 0);
  // A chain of links: "hop0" -> "hop1" -> ... -> "hop40" -> "chained"; from
  // "hop1" on the walk takes 40 links, the kernel's limit, from "hop0" 41.
  for (int i = 0; i <= 40; ++i) {
    const std::string next = i == 40 ? "chained" : "hop" + std::to_string(i + 1);
    ASSERT_EQ(symlink(next.c_str(), dir.File("hop" + std::to_string(i)).c_str()), 0);
  }
  constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
  constexpr int kTruncate = O_WRONLY | O_CREAT | O_TRUNC;
  const struct {
    std::string path;
    int flags;
    int error;           // 0: opened, and "+" written
    std::string after;   // what the file holds then ("-": not a regular file)
  } cases[] = {
      {dir.File("new"), kAppend, 0, "+"},
      {dir.File("old"), kAppend, 0, "before\n+"},
      {dir.File("old"), O_RDWR | O_APPEND, 0, "before\n++"},
      {dir.File("old"), O_WRONLY | O_CREAT | O_EXCL, EEXIST, "before\n++"},
      {dir.File("old"), kTruncate, 0, "+"},
      {dir.File("missing"), O_WRONLY | O_APPEND, ENOENT, ""},
      {dir.File("dangling"), O_WRONLY | O_CREAT | O_EXCL, EEXIST, ""},
      {dir.File("own-link"), kAppend, 0, ""},  // checked through its target below
      {dir.File("own-link"), kAppend | O_NOFOLLOW, ELOOP, ""},
      {dir.File("dangling"), kAppend, 0, ""},  // made where the link points
      {dir.File("loop-a"), kAppend, ELOOP, ""},
      {dir.File("hop1"), kAppend, 0, ""},       // 40 links: made where the chain ends
      {dir.File("hop0"), kAppend, ELOOP, ""},   // 41 links
      {dir.File("fifo"), kAppend, EINVAL, "-"},
      {dir.File("fifo"), kTruncate, EINVAL, "-"},
      {dir.File("folder"), kAppend, EISDIR, "-"},
      {dir.NullDevice(), kAppend, EINVAL, "-"},
      {dir.NullDevice(), O_WRONLY | O_TRUNC, EINVAL, "-"},
      {"", kAppend, ENOENT, ""},
  };
  for (const auto& c : cases) {
    const Opened got = Open(c.path, c.flags);
    EXPECT_EQ(got.error, c.error) << c.path << " flags " << c.flags;
    EXPECT_EQ(got.refused, "") << c.path;
    if (got.fd >= 0) {
      EXPECT_EQ(fcntl(got.fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
      EXPECT_NE(fcntl(got.fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
      Put(got.fd, "+");
    }
    if (c.after != "-" && !c.after.empty()) {
      EXPECT_EQ(Read(c.path), c.after) << c.path;
    }
  }
  EXPECT_EQ(Read(dir.File("target")), "linked\n+");
  EXPECT_EQ(Read(dir.File("absent")), "+");
  EXPECT_EQ(Read(dir.File("chained")), "+");
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(stat(dir.File("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(dir.File("old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);  // an existing file keeps its mode
}

// A FIFO is refused whether or not another process holds its other end:
// the open never waits, and nothing reaches the reader.
TEST(OpenForWriting, FifoWithAReaderIsRefusedToo) {
  Folder dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Open(fifo, O_WRONLY | O_APPEND).error, EINVAL);
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // no writer came
  close(reader);
  EXPECT_EQ(Open(fifo, O_WRONLY | O_APPEND).error, EINVAL);  // and with none
}

TEST(OpenForWriting, KindsACallerAllows) {
  Folder dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(Open(dir.NullDevice(), O_WRONLY, 0600, qel::kFileRegular | qel::kFileBlock).error, EINVAL);
  const Opened device = Open(dir.NullDevice(), O_WRONLY, 0600, qel::kFileChar);
  EXPECT_GE(device.fd, 0);
  // A device keeps O_NONBLOCK: a write that would wait fails instead.
  if (device.fd >= 0) {
    EXPECT_NE(fcntl(device.fd, F_GETFL) & O_NONBLOCK, 0);
    close(device.fd);
  }
  EXPECT_EQ(Open(dir.File("fifo"), O_RDWR, 0600, qel::kFileRegular | qel::kFileBlock).error, EINVAL);
  // A block device is refused where it is not wanted, before it is opened.
  if (!IsRoot()) return;
  ASSERT_EQ(mknod(dir.File("block").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
  EXPECT_EQ(Open(dir.File("block"), O_WRONLY, 0600, qel::kFileRegular | qel::kFileChar).error, EINVAL);
}

// Reads never wait: a directory and a kind not allowed are refused, each
// with its own errno; a FIFO opens at once; a character device keeps
// O_NONBLOCK, every other kind reads blocking.
TEST(OpenNoWait, KindsAndWaiting) {
  Folder dir;
  Write(dir.File("file"), "text");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  constexpr unsigned kAny = qel::kFileRegular | qel::kFileBlock | qel::kFileChar | qel::kFileFifo;
  const struct {
    std::string path;
    unsigned allowed;
    int error;  // 0: opened
    bool nonBlocking;
  } cases[] = {
      {dir.File("file"), qel::kFileRegular, 0, false},
      {dir.path(), kAny, EISDIR, false},
      {dir.File("fifo"), qel::kFileRegular | qel::kFileChar, EINVAL, false},
      {dir.File("fifo"), qel::kFileFifo, 0, false},
      {"/dev/null", qel::kFileRegular | qel::kFileFifo, EINVAL, false},
      {"/dev/null", qel::kFileChar, 0, true},
      {dir.File("missing"), kAny, ENOENT, false},
  };
  for (const auto& c : cases) {
    errno = 0;
    const int fd = qel::OpenNoWait(c.path.c_str(), O_RDONLY, c.allowed);
    const int error = errno;
    if (c.error != 0) {
      EXPECT_EQ(fd, -1) << c.path;
      EXPECT_EQ(error, c.error) << c.path;
      continue;
    }
    ASSERT_GE(fd, 0) << c.path;
    EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0, c.nonBlocking) << c.path;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
    close(fd);
  }
}

// The rule at its edges: a link in a world-writable sticky folder is
// followed by its owner, and for anyone when the folder's owner owns it.
TEST(ResolveLinks, ProtectedLinksRuleAtItsEdges) {
  if (!IsRoot()) GTEST_SKIP() << "links of another user need root";
  const struct {
    uid_t folderOwner;
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {0, 01777, kNobody, false},       // another user's link in a /tmp
      {0, 01777, 0, true},              // the caller's own
      {kNobody, 01777, kNobody, true},  // the folder owner's
      {kNobody, 01777, 0, true},        // the caller's own in another user's folder
      {kNobody, 01777, 4321, false},    // neither the caller's nor the folder owner's
      {0, 00777, kNobody, true},        // not sticky
      {0, 01775, kNobody, true},        // not writable by others
      {0, 01776, kNobody, false},       // others' write bit alone is enough
  };
  for (const auto& c : cases) {
    Folder dir;
    const std::string shared = dir.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    Write(dir.File("victim"), "root's\n");
    Link(dir.File("victim"), shared + "/out", c.linkOwner);
    const std::string where = " folder " + std::to_string(c.folderOwner) + " mode " + std::to_string(c.folderMode) +
                              " link " + std::to_string(c.linkOwner);
    std::string refused;
    const std::string resolved = qel::ResolveLinks(shared + "/out", &refused);
    EXPECT_EQ(resolved, c.followed ? dir.File("victim") : "") << where;
    EXPECT_EQ(refused, c.followed ? "" : shared + "/out") << where;
    const Opened got = Open(shared + "/out", O_WRONLY | O_APPEND);
    EXPECT_EQ(got.error, c.followed ? 0 : EACCES) << where;
    EXPECT_EQ(got.refused, c.followed ? "" : shared + "/out") << where;
    if (got.fd >= 0) Put(got.fd, "+");
    EXPECT_EQ(Read(dir.File("victim")), c.followed ? "root's\n+" : "root's\n") << where;
  }
}

// A folder link planted on the way is refused where it stands, also when
// the last component must be no link (O_NOFOLLOW) and when it is new.
TEST(OpenForWriting, PlantedFolderLinkIsRefusedAtEveryComponent) {
  if (!IsRoot()) GTEST_SKIP() << "links of another user need root";
  Folder dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string vault = dir.File("vault");
  ASSERT_EQ(mkdir(vault.c_str(), 0700), 0);
  Write(vault + "/log", "root's\n");
  Link(vault, shared + "/d", kNobody);
  ASSERT_EQ(mkdir((shared + "/own").c_str(), 0700), 0);
  for (const int flags : {O_WRONLY | O_CREAT | O_APPEND, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                          O_WRONLY | O_CREAT | O_EXCL}) {
    // (the path below the shared folder, the link refused as the walk names it)
    for (const auto& [name, link] : {std::pair{"/d/log", "/d"}, {"/d/new", "/d"}, {"/own/../d/log", "/own/../d"}}) {
      const Opened got = Open(shared + name, flags);
      EXPECT_EQ(got.error, EACCES) << name << " flags " << flags;
      EXPECT_EQ(got.refused, shared + link) << name;
    }
  }
  EXPECT_EQ(Read(vault + "/log"), "root's\n");
  EXPECT_NE(access((vault + "/new").c_str(), F_OK), 0);
  qel::WholeFileWriter whole(shared + "/d/log", ".tmp");
  EXPECT_FALSE(whole.ok());
  EXPECT_EQ(whole.error(), EACCES);
  EXPECT_EQ(whole.refusedLink(), shared + "/d");
}

// The names of the folder that begin with "made".
std::vector<std::string> Made(const Folder& dir) {
  std::vector<std::string> names;
  for (const std::string& name : Entries(dir.path()))
    if (name.rfind("made", 0) == 0) names.push_back(name);
  return names;
}

TEST(WholeFileWriter, ReasonsForRefusing) {
  Folder dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir.File("fifo"), EINVAL},   {dir.File("folder"), EISDIR}, {dir.NullDevice(), EINVAL},
      {dir.File("loop-a"), ELOOP},  {dir.File("no/such"), ENOENT}, {"", ENOENT},
  };
  for (const auto& c : cases) {
    qel::WholeFileWriter writer(c.path, ".tmp");
    EXPECT_FALSE(writer.ok()) << c.path;
    EXPECT_EQ(writer.error(), c.error) << c.path;
    EXPECT_EQ(writer.refusedLink(), "") << c.path;
    EXPECT_EQ(qel::SaveWholeFile(c.path, "x", 1, ".tmp"), qel::SaveResult::kCannotCreate) << c.path;
  }
  qel::WholeFileWriter writer(dir.File("made"), "~part");
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(writer.error(), 0);
  EXPECT_NE(fcntl(fileno(writer.stream()), F_GETFD) & FD_CLOEXEC, 0) << "a program started meanwhile inherits it";
  // The temporary file: the target's name, the infix, six characters.
  const std::vector<std::string> during = Made(dir);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].substr(0, 9), "made~part") << during[0];
  EXPECT_EQ(during[0].size(), 15u) << during[0];
  EXPECT_GE(std::fputs("whole", writer.stream()), 0);
  EXPECT_EQ(Read(dir.File("made")), "");
  ASSERT_TRUE(writer.Commit(0640));
  EXPECT_EQ(Read(dir.File("made")), "whole");
  struct stat st {};
  ASSERT_EQ(stat(dir.File("made").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Made(dir), std::vector<std::string>{"made"});
}

// A temporary file left by a run that is gone is removed by the next writer
// beside the same target; one a live writer holds, and names that only look
// alike, stay.
TEST(WholeFileWriter, StaleTemporaryFilesAndLiveOnes) {
  Folder dir;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"made~partAbc123", true},    // the target, the infix and six characters: a stale one
      {"made~partAbc1234", false},  // seven
      {"made~partAbc12", false},    // five
      {"made~partAbc-12", false},   // not what mkstemp makes
      {"other~partAbc123", false},  // another target's
  };
  for (const auto& c : cases) Write(dir.File(c.name), "left\n", 0600);
  qel::WholeFileWriter live(dir.File("made"), "~part");
  ASSERT_TRUE(live.ok());
  for (const auto& c : cases) EXPECT_EQ(access(dir.File(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  // A second writer leaves the first one's locked temporary file alone.
  std::vector<std::string> before = Made(dir);
  {
    qel::WholeFileWriter second(dir.File("made"), "~part");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(Made(dir).size(), before.size() + 1);
  }
  EXPECT_EQ(Made(dir), before);
  EXPECT_GE(std::fputs("live", live.stream()), 0);
  ASSERT_TRUE(live.Commit(0600));
  EXPECT_EQ(Read(dir.File("made")), "live");
}

// A new file gets the mode a caller asks for; a file replaced keeps its own.
TEST(SaveWholeFile, ModeOfNewAndReplacedFiles) {
  Folder dir;
  EXPECT_EQ(qel::SaveWholeFile(dir.File("new"), "a", 1, ".tmp", 0640), qel::SaveResult::kOk);
  Write(dir.File("old"), "old", 0604);
  EXPECT_EQ(qel::SaveWholeFile(dir.File("old"), "b", 1, ".tmp", 0600), qel::SaveResult::kOk);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(dir.File("old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(dir.File("old")), "b");
  // The caller's own file of another group keeps that group.
  if (!IsRoot()) return;
  Write(dir.File("grouped"), "old", 0640);
  ASSERT_EQ(chown(dir.File("grouped").c_str(), 0, kNobody), 0);
  EXPECT_EQ(qel::SaveWholeFile(dir.File("grouped"), "c", 1, ".tmp", 0600), qel::SaveResult::kOk);
  ASSERT_EQ(stat(dir.File("grouped").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
