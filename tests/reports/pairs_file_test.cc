// The pairs file on the host: replaced at each start, its rows written as
// the groups close, and every failure through the error window.
#include "reports/pairs_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/dbf.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

class PairsFileTest : public ::testing::Test {
 protected:
  PairsFileTest() : host_(DiskHost()), cs_(false, &host_) {
    path_ = (cs_.dir / "pairs.csv").string();
  }

  App& app() { return cs_.app(); }
  void Keys(std::string_view text) { cs_.t.keys.AddText(text); }
  // The error window was shown (and logged its error).
  bool WindowShown() const { return fs::exists(cs_.dir / "PS_ERROR.LOG"); }

  std::string ReadLog() const {
    std::ifstream in(cs_.dir / "PS_ERROR.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string File() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A one-record table where the pairs file is to go.
  void MakeTableAtPath() {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Create(DbEnv{DiskHost(), cs_.t.clock.get()}, path_,
                                 {{"NAME", 'C', 10, 0}}, true, &t)
                    .ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->Close().ok());
  }

  // Adds pair (orig, dupe) with one listed field.
  PairsFile::Outcome Add(PairsFile& f, uint32_t orig, uint32_t dupe) {
    std::vector<std::string> values = {"a", "b"};
    return f.Add(PairRow{orig, dupe, "exact", 5, 5, false, values});
  }

  FaultHost host_;
  ControlSet cs_;
  std::string path_;
};

const std::string kHeader =
    "group,group_size,level,hits,checks,original,duplicate,marked,NAME_1,NAME_2\r\n";

TEST_F(PairsFileTest, EachStartReplacesTheFile) {
  std::ofstream(path_) << "the last run's pairs, and more\n";
  std::unique_ptr<PairsFile> f;
  ASSERT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File(), kHeader);  // the header stands at once
  EXPECT_EQ(Add(*f, 3, 1), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(Add(*f, 1, 2), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(Add(*f, 7, 8), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(f->Finish(), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(File(), kHeader +
                        "1,3,exact,5,5,3,1,false,a,b\r\n"
                        "1,3,exact,5,5,1,2,false,a,b\r\n"
                        "7,2,exact,5,5,7,8,false,a,b\r\n");
  EXPECT_FALSE(WindowShown());
}

TEST_F(PairsFileTest, LongGroupSpillsToAWorkFileThatLeavesNoTrace) {
  std::unique_ptr<PairsFile> f;
  ASSERT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f, 64), PairsFile::Outcome::kGoOn);
  for (uint32_t r = 1; r < 50; ++r) ASSERT_EQ(Add(*f, r, r + 1), PairsFile::Outcome::kGoOn);
  // Held rows do not show yet, and the work file is no entry of the directory.
  EXPECT_EQ(File(), kHeader);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(cs_.dir)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"pairs.csv"});
  EXPECT_EQ(f->Finish(), PairsFile::Outcome::kGoOn);
  std::string want = kHeader;
  for (uint32_t r = 1; r < 50; ++r)
    want += "1,50,exact,5,5," + std::to_string(r) + "," + std::to_string(r + 1) + ",false,a,b\r\n";
  EXPECT_EQ(File(), want);
}

struct FailureCase {
  const char* name;
  const char* keys;  // answers to the error window, by their first letters
  PairsFile::Outcome outcome;
  bool written;  // the file holds the whole run
};

class PairsFailureTest : public PairsFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PairsFailureTest, CreateInADirectoryThatIsNotThere) {
  const FailureCase& c = GetParam();
  path_ = (cs_.dir / "out" / "pairs.csv").string();
  Keys(c.keys);
  // While the window waits, the user makes the directory; Retry finds it.
  cs_.t.keyboard.SetIdleHook([this] { fs::create_directories(cs_.dir / "out"); });
  std::unique_ptr<PairsFile> f;
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), c.outcome);
  EXPECT_EQ(f != nullptr, c.written);
  EXPECT_EQ(fs::exists(path_), c.written);
  if (c.written) {
    EXPECT_EQ(File(), kHeader);
  }
  EXPECT_EQ(cs_.t.keys.starved(), 0);
  EXPECT_TRUE(WindowShown());
  EXPECT_NE(ReadLog().find("The pairs file cannot be created: No such file or directory"),
            std::string::npos)
      << ReadLog();
}

TEST_P(PairsFailureTest, FullDiskWhileWriting) {
  const FailureCase& c = GetParam();
  std::unique_ptr<PairsFile> f;
  ASSERT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  ASSERT_EQ(Add(*f, 1, 2), PairsFile::Outcome::kGoOn);
  host_.FailWritesAfter(10);  // a short write, then a full disk
  Keys(c.keys);
  if (c.written) cs_.t.keyboard.SetIdleHook([this] { host_.FailWritesAfter(-1); });
  EXPECT_EQ(f->Finish(), c.outcome);
  // Quit comes back as the outcome: the program's end is its caller's to
  // set in motion once the run has ended.
  EXPECT_NE(app().session.mainelem, 6);
  EXPECT_EQ(cs_.t.keys.starved(), 0);
  EXPECT_TRUE(WindowShown());
  EXPECT_EQ(f->given_up(), !c.written);
  if (c.written) {
    EXPECT_EQ(File(), kHeader + "1,2,exact,5,5,1,2,false,a,b\r\n");
  } else {
    EXPECT_FALSE(fs::exists(path_)) << "an incomplete file is removed";
    // Once given up, later pairs are dropped without asking again.
    EXPECT_EQ(Add(*f, 5, 6), PairsFile::Outcome::kGoOn);
    EXPECT_EQ(f->Finish(), PairsFile::Outcome::kGoOn);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PairsFailureTest,
    ::testing::Values(FailureCase{"Retry", "R", PairsFile::Outcome::kGoOn, true},
                      FailureCase{"Ignore", "I", PairsFile::Outcome::kGoOn, false},
                      FailureCase{"Break", "B", PairsFile::Outcome::kGoOn, false},
                      FailureCase{"Quit", "Q", PairsFile::Outcome::kQuit, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PairsFileTest, GivingUpOnAPipeLeavesThePipe) {
  path_ = (cs_.dir / "to_tool").string();
  ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0);
  const int reader = open(path_.c_str(), O_RDWR | O_NONBLOCK);  // so that opening it does not wait
  ASSERT_GE(reader, 0);
  host_.FailWritesAfter(0);
  Keys("I");
  std::unique_ptr<PairsFile> f;
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(fs::is_fifo(path_));
  close(reader);
}

TEST_F(PairsFileTest, TableNamedAsThePairsFileIsNotReplaced) {
  // A data table named by mistake; Retry finds it still there, Ignore goes on.
  ASSERT_NO_FATAL_FAILURE(MakeTableAtPath());
  const std::string before = File();
  Keys("RI");
  std::unique_ptr<PairsFile> f;
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(cs_.t.keys.starved(), 0);
  EXPECT_NE(ReadLog().find("names a dBase table, which is not replaced"), std::string::npos)
      << ReadLog();
  // Anything else of that name is replaced, whatever it held.
  std::ofstream(path_, std::ios::binary) << std::string("\x03not a table at all, only text");
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File(), kHeader);
}

// The memo file beside a table holds the table's memo texts: a pairs file
// named after it would empty it. A file of that name with no table beside
// it is only a file, and is replaced.
TEST_F(PairsFileTest, MemoFileOfATableIsNotReplaced) {
  const std::string table = (cs_.dir / "NOTES.DBF").string();
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(DbEnv{DiskHost(), cs_.t.clock.get()}, table,
                               {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, true, &t)
                  .ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(1, Value::Text("a memo text the user wrote")).ok());
  ASSERT_TRUE(t->Close().ok());
  path_ = MemoPathFor(table);
  const std::string before = File();
  ASSERT_NE(before.find("a memo text the user wrote"), std::string::npos);
  Keys("I");
  std::unique_ptr<PairsFile> f;
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(cs_.t.keys.starved(), 0);
  EXPECT_NE(ReadLog().find("The pairs file is a table's memo file, which is not replaced"),
            std::string::npos)
      << ReadLog();
  fs::remove(table);
  EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File(), kHeader);
}

// Every version byte the table layer knows as a dBase table's protects the
// file, as the table layer's own list has them.
TEST_F(PairsFileTest, TableOfAnotherDbaseVersionIsNotReplacedEither) {
  ASSERT_NO_FATAL_FAILURE(MakeTableAtPath());
  for (unsigned char version : {0x02, 0x7B, 0xB3, 0xE5}) {
    std::string bytes = File();
    bytes[0] = static_cast<char>(version);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    Keys("I");
    std::unique_ptr<PairsFile> f;
    EXPECT_EQ(PairsFile::Start(app(), path_, {"NAME"}, &f), PairsFile::Outcome::kGoOn);
    EXPECT_EQ(f, nullptr) << int{version};
    EXPECT_EQ(File(), bytes) << int{version};
  }
}

TEST(PairsFilePathTest, OptionWinsAndRelativePathsStartWhereTheProgramStarted) {
  FaultHost host(DiskHost());
  host.SetWorkingDirectory("/elsewhere");
  EXPECT_EQ(PairsFilePath("", host, "/start"), "");
  host.SetEnv("TWIN_PAIRS", "out/p.csv");
  EXPECT_EQ(PairsFilePath("", host, "/start"), "/start/out/p.csv");
  EXPECT_EQ(PairsFilePath("/abs/q.csv", host, "/start"), "/abs/q.csv");
  EXPECT_EQ(PairsFilePath("q.csv", host, "/start/"), "/start/q.csv");
  host.SetEnv("TWIN_PAIRS", "");
  EXPECT_EQ(PairsFilePath("", host, "/start"), "");
}

}  // namespace
}  // namespace twin
