/*
 * Holds MemHost to POSIX behaviour call by call. The fixture's tests lay out a scene with PutFile
 * or PutDir, which need no descriptor, act mostly through PosixCalls, which turns a refused Status
 * into -errno, and then look at the outcome through FileBytes. Steps within a test build on each
 * other, so their order matters. The last two tests put larger layers on the host: DosFs looking
 * up DOS names, and DbfTable writing one table both in memory and on the disk for a byte-by-byte
 * comparison.
 */
#include "support/mem_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/db/dbf.h"
#include "platform/fs/dospath.h"
#include "platform/fs/temp_tree.h"
#include "support/forwarding_host.h"
#include "support/numbered.h"
#include "support/posix_calls.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// Reads from the descriptor's current position, not from the start of the file. A refusal ends the
// loop just as the end of the file does, so the caller gets whatever was read before it.
std::string Read(Host& host, int fd) {
  std::string out;
  char buf[64];
  for (int64_t n; (n = PosixCalls(host).Read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

class MemHostTest : public ::testing::Test {
 protected:
  // Declared before posix_, which keeps a reference to it. GoogleTest builds a new fixture for
  // each test, so no files, locks or sync counts carry over.
  MemHost host_;
  PosixCalls posix_{host_};
};

// The rows share one tree and run in order: "/d/new" is missing in the second row and made by the
// third.
TEST_F(MemHostTest, OpenFollowsThePosixFlags) {
  host_.PutFile("/d/old", "0123456789");
  struct Case {
    const char* path;
    int flags;
    int result;  // 0: a descriptor
  } cases[] = {
      {"/d/old", O_RDONLY, 0},
      {"/d/new", O_RDONLY, -ENOENT},
      {"/d/new", O_WRONLY | O_CREAT, 0},
      {"/d/old", O_WRONLY | O_CREAT | O_EXCL, -EEXIST},
      {"/none/new", O_WRONLY | O_CREAT, -ENOENT},
      {"/d/old/x", O_WRONLY | O_CREAT, -ENOTDIR},
      {"/d", O_RDONLY, -EISDIR},
      {"", O_RDONLY, -ENOENT},
  };
  for (const Case& c : cases) {
    const int fd = posix_.Open(c.path, c.flags);
    if (c.result == 0) {
      EXPECT_GE(fd, 0) << c.path;
      posix_.Close(fd);
    } else {
      EXPECT_EQ(fd, c.result) << c.path;
    }
  }
  // Refused opens must not leave a descriptor behind either.
  EXPECT_EQ(host_.open_files(), 0u);
  // FileBytes gives nullopt for a missing file, so equality with "" also shows that the file was
  // made.
  EXPECT_EQ(host_.FileBytes("/d/new"), "");
  EXPECT_EQ(host_.FileBytes("/d/old"), "0123456789");
}

TEST_F(MemHostTest, ReadsWritesAndSeeksKeepPositionsPerDescriptor) {
  int fd = posix_.Open("/f", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(posix_.Write(fd, "abcdef", 6), 6);
  EXPECT_EQ(posix_.Seek(fd, 2, SEEK_SET), 2);
  char buf[8] = {};
  EXPECT_EQ(posix_.Read(fd, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_EQ(posix_.Seek(fd, 0, SEEK_END), 6);
  // The position is 6, so this would land at -1.
  EXPECT_EQ(posix_.Seek(fd, -7, SEEK_CUR), -EINVAL);
  // A write past the end leaves zero bytes between.
  EXPECT_EQ(posix_.WriteAt(fd, "Z", 1, 8), 1);
  // Six bytes and a write at offset 8 make nine, with zeros at 6 and 7. The length is passed
  // because a string built from the bare literal would stop at the first zero.
  EXPECT_EQ(host_.FileBytes("/f"), std::string("abcdef\0\0Z", 9));
  // Offset 9 is the size itself: a read there gives a count of 0, not an error.
  EXPECT_EQ(posix_.ReadAt(fd, buf, 8, 9), 0);
  // Leaves "abc", which the append below adds to.
  EXPECT_EQ(posix_.Truncate(fd, 3), 0);
  EXPECT_EQ(posix_.FileSize(fd), 3);
  posix_.Close(fd);

  // The access mode holds; appends go to the end; O_TRUNC empties.
  int ro = posix_.Open("/f", O_RDONLY);
  EXPECT_EQ(posix_.Write(ro, "x", 1), -EBADF);
  int wo = posix_.Open("/f", O_WRONLY | O_APPEND);
  EXPECT_EQ(posix_.Read(wo, buf, 1), -EBADF);
  // The seek succeeds but must not steer the write: with O_APPEND the bytes go after "abc" even
  // from position 0.
  EXPECT_EQ(posix_.Seek(wo, 0, SEEK_SET), 0);
  EXPECT_EQ(posix_.Write(wo, "XY", 2), 2);
  // The refused write left ro at position 0, so it reads the whole file, including what came in
  // through wo.
  EXPECT_EQ(Read(host_, ro), "abcXY");
  posix_.Close(wo);
  posix_.Close(posix_.Open("/f", O_WRONLY | O_TRUNC));
  EXPECT_EQ(host_.FileBytes("/f"), "");
  EXPECT_EQ(posix_.Sync(ro), 0);
  EXPECT_EQ(host_.sync_count(), 1);
  posix_.Close(ro);
  EXPECT_EQ(posix_.Close(ro), -EBADF);
}

// Ranges are a start and a length, so a's first lock covers bytes 10 to 14. Both a and b come from
// the same process, yet they must conflict, because the lock belongs to the open file and not to
// the process.
TEST_F(MemHostTest, LocksAreHeldByTheOpenFile) {
  host_.PutFile("/t", "");
  const int a = posix_.Open("/t", O_RDWR);
  const int b = posix_.Open("/t", O_RDWR);
  const int ro = posix_.Open("/t", O_RDONLY);
  // Shared locks go together, an exclusive one keeps every other out.
  EXPECT_EQ(posix_.Lock(a, 10, 5, HostLock::kShared), 0);
  EXPECT_EQ(posix_.Lock(b, 12, 1, HostLock::kShared), 0);
  EXPECT_EQ(posix_.Lock(b, 14, 1, HostLock::kExclusive), -EAGAIN);
  // Byte 15 is the first one past a's range, so it is free.
  EXPECT_EQ(posix_.Lock(b, 15, 1, HostLock::kExclusive), 0);
  // The same open file may turn its own lock exclusive where no other holds.
  EXPECT_EQ(posix_.Lock(a, 10, 2, HostLock::kExclusive), 0);
  // Now a holds 10 and 11 exclusively and still shares 12 to 14, so even a shared request for 11
  // is refused.
  EXPECT_EQ(posix_.Lock(b, 11, 1, HostLock::kShared), -EAGAIN);
  // Unlocking part of a range keeps the rest.
  EXPECT_EQ(posix_.Lock(a, 10, 1, HostLock::kUnlock), 0);
  // Only byte 10 was given up; the next line finds 11 still held.
  EXPECT_EQ(posix_.Lock(b, 10, 1, HostLock::kExclusive), 0);
  EXPECT_EQ(posix_.Lock(b, 11, 1, HostLock::kExclusive), -EAGAIN);
  // A length of 0 reaches to the end of any file; a read-only open cannot
  // hold an exclusive lock.
  EXPECT_EQ(posix_.Lock(ro, 1000, 0, HostLock::kShared), 0);
  EXPECT_EQ(posix_.Lock(a, int64_t{1} << 40, 1, HostLock::kExclusive), -EAGAIN);
  EXPECT_EQ(posix_.Lock(ro, 0, 1, HostLock::kExclusive), -EBADF);
  // Closing gives up every lock of that open file.
  posix_.Close(ro);
  // The same request was refused while ro held everything from byte 1000 on.
  EXPECT_EQ(posix_.Lock(a, int64_t{1} << 40, 1, HostLock::kExclusive), 0);
  posix_.Close(b);
  // Covers the whole file, so it succeeds only if closing b dropped its locks on 10, 12 and 15.
  // The locks a already holds do not stand in its own way.
  EXPECT_EQ(posix_.Lock(a, 0, 0, HostLock::kExclusive), 0);
  posix_.Close(a);
}

TEST_F(MemHostTest, NamesChangeAsOnPosix) {
  host_.PutFile("/a/x", "X");
  host_.PutFile("/a/sub/y", "Y");
  host_.PutFile("/b", "B");
  // An unlinked file stays readable through an open descriptor.
  const int fd = posix_.Open("/b", O_RDONLY);
  EXPECT_EQ(posix_.Unlink("/b"), 0);
  EXPECT_EQ(posix_.Unlink("/b"), -ENOENT);
  EXPECT_EQ(Read(host_, fd), "B");
  posix_.Close(fd);
  EXPECT_EQ(posix_.Unlink("/a"), -EISDIR);

  // A file renamed over another replaces it; a directory takes what it holds.
  host_.PutFile("/a/z", "Z");
  EXPECT_EQ(posix_.Rename("/a/x", "/a/z"), 0);
  EXPECT_EQ(host_.FileBytes("/a/z"), "X");
  EXPECT_EQ(posix_.Rename("/a", "/c"), 0);
  EXPECT_EQ(host_.FileBytes("/c/sub/y"), "Y");
  EXPECT_FALSE(host_.FileBytes("/a/sub/y"));
  // A directory cannot move to a place beneath itself.
  EXPECT_EQ(posix_.Rename("/c", "/c/sub/deeper"), -EINVAL);
  host_.PutFile("/full/f", "");
  EXPECT_EQ(posix_.Rename("/c", "/full"), -ENOTEMPTY);
  EXPECT_EQ(posix_.Rename("/c/z", "/c/sub"), -EISDIR);
  EXPECT_EQ(posix_.Rename("/nothing", "/c/n"), -ENOENT);

  EXPECT_EQ(posix_.MakeDir("/c"), -EEXIST);
  EXPECT_EQ(posix_.MakeDir("/no/dir"), -ENOENT);
  EXPECT_EQ(posix_.MakeDir("/c/new"), 0);

  std::vector<HostDirEntry> entries;
  ASSERT_EQ(posix_.ListDir("/c", &entries), 0);
  std::vector<std::string> names;
  for (const HostDirEntry& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  // Only direct children appear, so "y" inside "sub" is absent. The "/" is added by the loop above
  // to mark directories.
  EXPECT_EQ(names, (std::vector<std::string>{"new/", "sub/", "z"}));
  EXPECT_EQ(posix_.ListDir("/c/z", &entries), -ENOTDIR);

  HostStat st;
  ASSERT_EQ(posix_.Stat("/c/z", &st), 0);
  EXPECT_TRUE(st.exists && st.is_regular && !st.is_dir);
  EXPECT_EQ(st.size, 1);
  EXPECT_EQ(posix_.Stat("/c/none", &st), -ENOENT);
  // st still held the answer for "/c/z", so the refused call must have cleared exists.
  EXPECT_FALSE(st.exists);
}

TEST_F(MemHostTest, RelativePathsStartAtTheWorkingDirectory) {
  host_.PutDir("/work/here");
  host_.SetWorkingDirectory("/work//here/");
  posix_.Close(posix_.Open("rel.txt", O_WRONLY | O_CREAT));
  EXPECT_TRUE(host_.FileBytes("/work/here/rel.txt"));
  // From "/work/here", ".." leads to "/work" and "here" back down again.
  EXPECT_TRUE(host_.FileBytes("./../here/./rel.txt"));
  // ".." never climbs above the root.
  EXPECT_TRUE(host_.FileBytes("/../../work/here/rel.txt"));
  EXPECT_EQ(host_.WorkingDirectory(), "/work/here");
  EXPECT_EQ(posix_.FreeSpace("/missing"), -ENOENT);
  // The path may name a file as well as a directory.
  EXPECT_GT(posix_.FreeSpace("rel.txt"), 0);
}

TEST_F(MemHostTest, DosPathsResolveOverIt) {
  host_.PutFile("/data/Sales/PEOPLE.dbf", "x");
  host_.SetWorkingDirectory("/data");
  DosFs fs(&host_);
  // The answer carries the spelling stored on the host, not the one asked for.
  EXPECT_EQ(fs.HostPath("C:\\DATA\\SALES\\people.DBF"), "/data/Sales/PEOPLE.dbf");
  // "sales" matches the existing "Sales", while "NEW.DBF" matches nothing and keeps its spelling,
  // as a file about to be created needs.
  EXPECT_EQ(fs.HostPath("sales\\NEW.DBF"), "/data/Sales/NEW.DBF");
  std::vector<DosEntry> found;
  ASSERT_EQ(fs.Find("C:\\DATA\\SALES\\*.DBF", false, &found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "PEOPLE.dbf");
}

// The table layer writes the same bytes through this host as to the disk:
// what a test sees over it is what the program writes.
TEST(MemHostTableTest, TablesComeOutAsOnTheDisk) {
  // A DBF header records the date of the last update, so both runs must see the same fixed day for
  // their bytes to agree.
  class Day : public Clock {
   public:
    int64_t NowMs() override { return 0; }
    LocalTime Now() override {
      LocalTime t;
      t.year = 2024;
      t.month = 3;
      t.day = 15;
      return t;
    }
    void SleepMs(int64_t) override {}
  } clock;
  // A failed ASSERT_OK returns from this lambda only; the test goes on to the comparison.
  auto write = [&clock](Host* host, const std::string& dir) {
    const DbEnv env{host, &clock};
    const std::string path = dir + "/PEOPLE.DBF";
    std::unique_ptr<DbfTable> t;
    ASSERT_OK(DbfTable::Create(
        env, path, {{"NAME", 'C', 10, 0}, {"SUM", 'N', 7, 2}, {"NOTE", 'M', 10, 0}}, false, &t));
    for (int i = 1; i <= 5; ++i) {
      ASSERT_OK(t->AppendBlank());
      ASSERT_OK(t->PutField(0, Value::Text(Numbered("N", i))));
      ASSERT_OK(t->PutField(1, Value::Number(i * 1.25)));
      // Each memo repeats its own letter, 'b' for record 1 to 'f' for record 5, so a mixed-up memo
      // would show in the bytes.
      ASSERT_OK(t->PutField(2, Value::Text(std::string(600, static_cast<char>('a' + i)))));
    }
    // Pack removes the record marked here, so N1, N3, N4 and N5 remain.
    ASSERT_OK(t->Go(2));
    ASSERT_OK(t->SetDeleted(true));
    ASSERT_OK(t->Flush());
    ASSERT_OK(t->Pack());
    ASSERT_OK(t->Close());
    // A second user is kept out while the table is open.
    std::unique_ptr<DbfTable> first, second;
    ASSERT_OK(DbfTable::Open(env, path, DbfOpenOptions{}, &first));
    ASSERT_OK(first->LockOpen(HostLock::kExclusive));
    EXPECT_FALSE(DbfTable::Create(env, path, {{"X", 'C', 1, 0}}, true, &second).ok());
  };
  MemHost mem;
  mem.PutDir("/t");
  write(&mem, "/t");
  testing::TempTree tree;
  write(DiskHost(), tree.root());
  // The memo field NOTE is what brings the .DBT file into being.
  for (const char* name : {"PEOPLE.DBF", "PEOPLE.DBT"}) {
    std::ifstream in(tree.Path(name), std::ios::binary);
    std::ostringstream disk;
    disk << in.rdbuf();
    EXPECT_EQ(mem.FileBytes(std::string("/t/") + name), disk.str()) << name;
  }
  EXPECT_GT(mem.sync_count(), 0);
  // The table left open in the lambda was destroyed on return, which must have closed its
  // descriptors.
  EXPECT_EQ(mem.open_files(), 0u);
}

}  // namespace
}  // namespace twin
