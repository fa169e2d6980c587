// HeldFile on the real host: the lock tells a file in use from one left
// behind, and only its holder writes or removes it.
#include "platform/fs/held_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "platform/core/host.h"
#include "platform/fs/temp_tree.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::TempTree;
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HeldFile, MakesAMissingFileAndRemovesItAtTheEnd) {
  TempTree tree;
  const std::string path = tree.Path("HELD");
  HeldFile held;
  EXPECT_EQ(held.Take(RealHost(), path, nullptr), HeldFile::Claim::kMade);
  ASSERT_TRUE(held.held());
  EXPECT_OK(held.Replace("screen"));
  EXPECT_EQ(ReadAll(path), "screen");
  EXPECT_EQ(held.Contents(), "screen");
  held.Erase();
  EXPECT_FALSE(held.held());
  EXPECT_FALSE(fs::exists(path));
}

TEST(HeldFile, FileNobodyHoldsIsTakenOverWithItsBytes) {
  TempTree tree;
  const std::string path = tree.Path("HELD");
  std::ofstream(path) << "left by a killed run";
  HeldFile held;
  std::string found;
  EXPECT_EQ(held.Take(RealHost(), path, &found), HeldFile::Claim::kTakenOver);
  EXPECT_EQ(found, "left by a killed run");
  EXPECT_TRUE(held.held());
}

TEST(HeldFile, FileHeldElsewhereIsLeftAloneAndFreeOnceLetGo) {
  TempTree tree;
  const std::string path = tree.Path("HELD");
  HeldFile first, second;
  ASSERT_EQ(first.Take(RealHost(), path, nullptr), HeldFile::Claim::kMade);
  ASSERT_OK(first.Replace("first"));
  first.Settle();
  EXPECT_EQ(second.Take(RealHost(), path, nullptr), HeldFile::Claim::kHeldElsewhere);
  EXPECT_FALSE(second.held());
  second.Erase();  // holds nothing: removes nothing
  EXPECT_EQ(ReadAll(path), "first");
  first.Release();
  std::string found;
  EXPECT_EQ(second.Take(RealHost(), path, &found), HeldFile::Claim::kTakenOver);
  EXPECT_EQ(found, "first");
}

TEST(HeldFile, StartWaitsUntilTheHolderSettles) {
  TempTree tree;
  const std::string path = tree.Path("HELD");
  HeldFile first;
  ASSERT_EQ(first.Take(RealHost(), path, nullptr), HeldFile::Claim::kMade);
  std::atomic<bool> settled{false};
  std::thread settle([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    settled = true;
    first.Settle();
  });
  HeldFile second;
  EXPECT_EQ(second.Take(RealHost(), path, nullptr), HeldFile::Claim::kHeldElsewhere);
  // The claim came back only once the holder had settled.
  EXPECT_TRUE(settled);
  settle.join();
}

// Runs `at_wait` when a claim starts to wait for another holder: the
// moment a holder that is ending lets its file go.
class HolderEndsWhileLookedAt : public ForwardingHost {
 public:
  HolderEndsWhileLookedAt(Host* base, std::function<void()> at_wait)
      : ForwardingHost(base), at_wait_(std::move(at_wait)) {}
  Status LockWithin(int fd, int64_t start, int64_t length, HostLock kind, int timeout_ms) override {
    if (at_wait_) std::exchange(at_wait_, nullptr)();
    return ForwardingHost::LockWithin(fd, start, length, kind, timeout_ms);
  }

 private:
  std::function<void()> at_wait_;
};

// A holder that ends just as another start finds its file locked: the
// start does not take it for a copy still running, and holds the file
// itself, whether the holder removed it (as at its end) or left it (as a
// killed one does).
TEST(HeldFile, HolderEndingWhileAStartLooksIsNotTakenForARunningCopy) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed at the end" : "left behind");
    TempTree tree;
    const std::string path = tree.Path("HELD");
    HeldFile first;
    ASSERT_EQ(first.Take(RealHost(), path, nullptr), HeldFile::Claim::kMade);
    ASSERT_OK(first.Replace("first"));
    first.Settle();
    HolderEndsWhileLookedAt host(RealHost(), [&] { removed ? first.Erase() : first.Release(); });
    HeldFile second;
    std::string found;
    EXPECT_EQ(second.Take(&host, path, &found),
              removed ? HeldFile::Claim::kMade : HeldFile::Claim::kTakenOver);
    EXPECT_TRUE(second.held());
    EXPECT_TRUE(second.StillThere());
    if (!removed) {
      EXPECT_EQ(found, "first");
    }
  }
}

TEST(HeldFile, FileRemovedOrReplacedWhileHeldIsNoLongerThere) {
  TempTree tree;
  const std::string path = tree.Path("HELD");
  HeldFile held;
  ASSERT_EQ(held.Take(RealHost(), path, nullptr), HeldFile::Claim::kMade);
  fs::remove(path);
  EXPECT_FALSE(held.StillThere());
  std::ofstream(path) << "another's";
  EXPECT_FALSE(held.StillThere());
  held.Erase();  // the file at the name is not the one held: it stays
  EXPECT_EQ(ReadAll(path), "another's");
}

TEST(HeldFile, DirectoryThatCannotBeOpenedSaysWhy) {
  TempTree tree;
  fs::create_directory(tree.Path("HELD"));
  HeldFile held;
  EXPECT_EQ(held.Take(RealHost(), tree.Path("HELD"), nullptr), HeldFile::Claim::kFailed);
  EXPECT_EQ(held.error().host_error(), HostError::kIsDirectory);
  EXPECT_FALSE(held.held());
}

}  // namespace
}  // namespace twin
