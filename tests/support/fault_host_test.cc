/*
 * Checks the failures and replaced answers of a FaultHost over the real host's disk. Each test
 * sets a fault on host_, makes calls through posix_ and compares the results, where a refusal
 * comes back as a negative errno value. The files live in tree_.
 */
#include "support/fault_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/fs/temp_tree.h"
#include "support/posix_calls.h"

namespace twin {
namespace {

using testing::TempTree;

class FaultHostTest : public ::testing::Test {
 protected:
  TempTree tree_;
  // Declared before posix_, which is built from it: members are made in this order.
  FaultHost host_{RealHost()};
  PosixCalls posix_{host_};
};

// With a budget of 5, "abc" passes whole and leaves 2, so "defg" is cut to "de". Both later writes
// then fail, since Write and WriteAt share the budget.
TEST_F(FaultHostTest, WritesGoShortAtTheLimitAndThenFail) {
  int fd = posix_.Open(tree_.Path("f"), O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  host_.FailWritesAfter(5);
  EXPECT_EQ(posix_.Write(fd, "abc", 3), 3);
  EXPECT_EQ(posix_.Write(fd, "defg", 4), 2);
  EXPECT_EQ(posix_.Write(fd, "h", 1), -ENOSPC);
  EXPECT_EQ(posix_.WriteAt(fd, "h", 1, 0), -ENOSPC);
  posix_.Close(fd);
  EXPECT_EQ(tree_.Read("f"), "abcde");
  // The sizes are those asked for, so the short write counts as 4 and the refused ones count too.
  EXPECT_EQ(host_.write_sizes(), (std::vector<size_t>{3, 4, 1, 1}));
}

// A budget of 4 gives 3 bytes, then 1, then the error.
TEST_F(FaultHostTest, ReadsGoShortAtTheLimit) {
  tree_.File("f", "0123456789");
  int fd = posix_.Open(tree_.Path("f"), O_RDONLY);
  ASSERT_GE(fd, 0);
  host_.FailReadsAfter(4, EIO);
  char buf[8];
  EXPECT_EQ(posix_.Read(fd, buf, 3), 3);
  EXPECT_EQ(posix_.Read(fd, buf, 3), 1);
  EXPECT_EQ(posix_.Read(fd, buf, 3), -EIO);
  posix_.Close(fd);
}

TEST_F(FaultHostTest, FailsChosenOpensAndLocks) {
  tree_.File("a", "x");
  tree_.File("b", "y");
  host_.FailOpen(tree_.Path("a"), EMFILE);
  EXPECT_EQ(posix_.Open(tree_.Path("a"), O_RDONLY), -EMFILE);
  int fd = posix_.Open(tree_.Path("b"), O_RDWR);
  ASSERT_GE(fd, 0);
  host_.RefuseLocks(true);
  EXPECT_EQ(posix_.Lock(fd, 0, 1, HostLock::kExclusive), -EAGAIN);
  EXPECT_EQ(posix_.Lock(fd, 0, 1, HostLock::kUnlock), 0);
  posix_.Close(fd);
  // The same file opened above, so this refusal comes from the setting for all opens.
  host_.FailAllOpens(EACCES);
  EXPECT_EQ(posix_.Open(tree_.Path("b"), O_RDONLY), -EACCES);
}

TEST_F(FaultHostTest, ReadOnlyDirectoryRefusesNewNamesButNotExistingFiles) {
  std::string dir = tree_.Dir("ro");
  tree_.File("ro/old", "x");
  host_.SetReadOnlyDir(dir);
  EXPECT_EQ(posix_.Open(dir + "/new", O_WRONLY | O_CREAT), -EACCES);
  // O_CREAT alone is not refused: the name exists, so nothing new is made.
  int fd = posix_.Open(dir + "/old", O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_GE(fd, 0);
  posix_.Close(fd);
  EXPECT_EQ(posix_.Unlink(dir + "/old"), -EACCES);
  EXPECT_EQ(posix_.MakeDir(dir + "/sub"), -EACCES);
  HostStat st;
  ASSERT_EQ(posix_.Stat(dir, &st), 0);
  EXPECT_FALSE(st.writable);
}

TEST_F(FaultHostTest, EnvironmentIsOnlyWhatTheTestSets) {
  host_.SetEnv("TWNFLT", "AGE > 3");
  EXPECT_EQ(host_.GetEnv("TWNFLT"), "AGE > 3");
  EXPECT_EQ(host_.GetEnv("PATH"), std::nullopt);
  EXPECT_EQ(host_.Environment(), (std::vector<std::string>{"TWNFLT=AGE > 3"}));
  // Setting nullopt hides the variable again.
  host_.SetEnv("TWNFLT", std::nullopt);
  EXPECT_EQ(host_.GetEnv("TWNFLT"), std::nullopt);
}

TEST_F(FaultHostTest, ReplacesWorkingDirectoryAndFreeSpace) {
  host_.SetWorkingDirectory("/some/where");
  host_.SetFreeSpace(42);
  EXPECT_EQ(host_.WorkingDirectory(), "/some/where");
  EXPECT_EQ(posix_.FreeSpace("/"), 42);
}

}  // namespace
}  // namespace twin
