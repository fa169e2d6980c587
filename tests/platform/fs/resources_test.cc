// The thread count and memory budget of a check from the host and the
// settings TWIN_THREADS and TWIN_MEMORY (the test host stands in for both).
#include "platform/core/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fault_host.h"

namespace twin {
namespace {

class MachineHost : public FaultHost {
 public:
  MachineHost() : FaultHost(RealHost()) {}
  int cpus = 8;
  int64_t available = int64_t{6} << 30;
  bool knows_memory = true;
  int CpuCount() override { return cpus; }
  bool MemoryUse(int64_t* resident, int64_t* avail) override {
    *resident = 1 << 20;
    *avail = available;
    return knows_memory;
  }
};

TEST(ParseMemorySize, UnitsAndRefusals) {
  struct Case {
    const char* text;
    int64_t bytes;
  } cases[] = {
      {"512M", int64_t{512} << 20},
      {"2G", int64_t{2} << 30},
      {"2g", int64_t{2} << 30},
      {"65536K", int64_t{64} << 20},
      {"1048576", 1048576},
      {" 3 GB", -1},
      {"3GB", int64_t{3} << 30},
      {"1T", int64_t{1} << 40},
      {"0", -1},
      {"0M", -1},
      {"", -1},
      {"M", -1},
      {"-5M", -1},
      {"1.5G", -1},
      {"12Q", -1},
      {"99999999999999999999", -1},
      {"9999999999999T", -1},
      {" 256M ", int64_t{256} << 20},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMemorySize(c.text), c.bytes) << c.text;
}

TEST(CheckResources, ThreadsFromAffinityCappedBySetting) {
  MachineHost host;
  EXPECT_EQ(CheckResources(host).threads, 8);
  host.SetEnv("TWIN_THREADS", "3");
  EXPECT_EQ(CheckResources(host).threads, 3);
  // The setting caps; it never adds processors the process may not use.
  host.SetEnv("TWIN_THREADS", "64");
  EXPECT_EQ(CheckResources(host).threads, 8);
  for (const char* bad : {"0", "-2", "two", "", "1e3"}) {
    host.SetEnv("TWIN_THREADS", bad);
    EXPECT_EQ(CheckResources(host).threads, 8) << bad;
  }
  host.cpus = 0;  // a host that cannot tell
  host.SetEnv("TWIN_THREADS", std::nullopt);
  EXPECT_EQ(CheckResources(host).threads, 1);
}

TEST(CheckResources, MemoryFromSettingOrAShareOfWhatIsAvailable) {
  MachineHost host;
  Resources r = CheckResources(host);
  EXPECT_FALSE(r.memory_given);
  EXPECT_EQ(r.memory, int64_t{3} << 30);
  host.SetEnv("TWIN_MEMORY", "512M");
  r = CheckResources(host);
  EXPECT_TRUE(r.memory_given);
  EXPECT_EQ(r.memory, int64_t{512} << 20);
  // More than the host has is the user's choice.
  host.SetEnv("TWIN_MEMORY", "64G");
  EXPECT_EQ(CheckResources(host).memory, int64_t{64} << 30);
  // Too little for the run's own buffers is raised to the least it needs.
  host.SetEnv("TWIN_MEMORY", "1K");
  EXPECT_EQ(CheckResources(host).memory, kMinCheckMemory);
  host.SetEnv("TWIN_MEMORY", "lots");
  r = CheckResources(host);
  EXPECT_FALSE(r.memory_given);
  EXPECT_EQ(r.memory, int64_t{3} << 30);
  host.knows_memory = false;
  EXPECT_EQ(CheckResources(host).memory, kDefaultCheckMemory);
}

TEST(UnreadableSettings, EachSettingThatCannotBeReadGetsOneLine) {
  struct Case {
    const char* threads;  // nullptr: not set
    const char* memory;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, nullptr, {}},
      {"4", "512M", {}},
      {"abc", nullptr, {"TWIN_THREADS=\"abc\" is not a positive whole number"}},
      {"4x",
       "-5M",
       {"TWIN_THREADS=\"4x\" is not a positive whole number",
        "TWIN_MEMORY=\"-5M\" is not a size such as 512M or 2G"}},
      {"0", "", {"TWIN_THREADS=\"0\"", "TWIN_MEMORY=\"\" is not a size"}},
      {"", "1.5G", {"TWIN_THREADS=\"\"", "TWIN_MEMORY=\"1.5G\""}},
  };
  for (const Case& c : cases) {
    MachineHost host;
    if (c.threads) host.SetEnv("TWIN_THREADS", c.threads);
    if (c.memory) host.SetEnv("TWIN_MEMORY", c.memory);
    const std::vector<std::string> lines = UnreadableSettings(host);
    ASSERT_EQ(lines.size(), c.lines.size()) << (c.threads ? c.threads : "-");
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
  }
}

}  // namespace
}  // namespace twin
