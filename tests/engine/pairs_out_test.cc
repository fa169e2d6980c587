// The pairs file of a check run in the test process: which pairs it takes,
// how the groups follow the listed pairs, and the marked column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "engine/walk.h"
#include "platform/core/keyboard.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// NAME (10 checks) and ZIP (5), both listed, and an unlisted ID.
std::vector<DesignField> Design() {
  return {Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5),
          DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}};
}

// In key order: BROWN 11111 twice (exact), BROWN 11112 (probable against
// the one before), BROWN 11112 again (exact), then SMITH three times
// (exact, exact) and filler that pairs with nothing.
std::vector<std::vector<Value>> Rows() {
  std::vector<std::vector<Value>> rows = {
      {T("BROWN"), T("11111"), T("1")}, {T("BROWN"), T("11111"), T("2")},
      {T("BROWN"), T("11112"), T("3")}, {T("BROWN"), T("11112"), T("4")},
      {T("SMITH"), T("12345"), T("5")}, {T("SMITH"), T("12345"), T("6")},
      {T("SMITH"), T("12345"), T("7")}};
  const char* filler[] = {"ADAMS", "KING", "LEE", "MOORE", "NASH"};
  for (int i = 0; i < 5; ++i) rows.push_back({T(filler[i]), T("00000"), T("9")});
  return rows;
}

class PairsRunTest : public ::testing::Test {
 protected:
  PairsRunTest() {
    f.MakeTable(Design(), Rows());
    f.app().pairs_path = (f.cs.dir / "pairs.csv").string();
    for (const char* s : {"PRN_EXACT", "PRN_PROB", "PRN_POSS"}) f.Config(s, Value::Logical(true));
  }
  ~PairsRunTest() override { ::unsetenv("TWNFLT"); }

  std::string Pairs() {
    std::ifstream in(f.cs.dir / "pairs.csv", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const std::string header =
        "group,group_size,level,hits,checks,original,duplicate,marked,NAME_1,NAME_2,ZIP_1,"
        "ZIP_2\r\n";
    EXPECT_EQ(all.substr(0, header.size()), header);
    return all.size() < header.size() ? all : all.substr(header.size());
  }

  CheckFixture f;
};

TEST_F(PairsRunTest, ListedPairsChainIntoGroupsWithoutAnyReport) {
  // Neither printer nor report file: the class switches alone decide.
  f.Config("RPT_2_FILE", Value::Logical(false));
  f.Config("PRINT_RPT", Value::Logical(false));
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(Pairs(),
            "1,4,exact,15,15,1,2,false,BROWN,BROWN,11111,11111\r\n"
            "1,4,probable,14,15,2,3,false,BROWN,BROWN,11111,11112\r\n"
            "1,4,exact,15,15,3,4,false,BROWN,BROWN,11112,11112\r\n"
            "5,3,exact,15,15,5,6,false,SMITH,SMITH,12345,12345\r\n"
            "5,3,exact,15,15,6,7,false,SMITH,SMITH,12345,12345\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "REPORT.TXT"));
}

TEST_F(PairsRunTest, PairOfAClassNotListedEndsTheChain) {
  f.Config("PRN_PROB", Value::Logical(false));
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(Pairs(),
            "1,2,exact,15,15,1,2,false,BROWN,BROWN,11111,11111\r\n"
            "3,2,exact,15,15,3,4,false,BROWN,BROWN,11112,11112\r\n"
            "5,3,exact,15,15,5,6,false,SMITH,SMITH,12345,12345\r\n"
            "5,3,exact,15,15,6,7,false,SMITH,SMITH,12345,12345\r\n");
}

TEST_F(PairsRunTest, RecordPassedOverByTheFilterEndsTheChain) {
  ::setenv("TWNFLT", "ID = \"6\"", 1);
  f.Config("PRN_PROB", Value::Logical(false));
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(Pairs(),
            "1,2,exact,15,15,1,2,false,BROWN,BROWN,11111,11111\r\n"
            "3,2,exact,15,15,3,4,false,BROWN,BROWN,11112,11112\r\n"
            "5,2,exact,15,15,5,6,false,SMITH,SMITH,12345,12345\r\n");
}

TEST_F(PairsRunTest, MarkedOnlyWhereThisRunSetTheMark) {
  f.Config("MARK_EXACT", Value::Logical(true));
  f.Config("PRN_PROB", Value::Logical(false));
  WorkArea& data = f.Data();
  ASSERT_TRUE(data.GoTo(6).ok());
  ASSERT_TRUE(data.Delete().ok());  // marked before the run
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(Pairs(),
            "1,2,exact,15,15,1,2,true,BROWN,BROWN,11111,11111\r\n"
            "3,2,exact,15,15,3,4,true,BROWN,BROWN,11112,11112\r\n"
            "5,3,exact,15,15,5,6,false,SMITH,SMITH,12345,12345\r\n"
            "5,3,exact,15,15,6,7,true,SMITH,SMITH,12345,12345\r\n");
}

TEST_F(PairsRunTest, NoPairsFileNamedWritesNone) {
  f.app().pairs_path.clear();
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "pairs.csv"));
}

TEST_F(PairsRunTest, RunThatEndsBeforeItsWalkLeavesOnlyTheHeader) {
  std::ofstream(f.cs.dir / "pairs.csv") << "pairs of an earlier run\r\n";
  // No field picked: the index cannot be built and the run ends early.
  WorkArea& flds = f.cs.Area("FLDS_DAT");
  for (uint32_t r = 1; r <= flds.LastRec(); ++r) {
    EXPECT_OK(flds.GoTo(r));
    EXPECT_OK(flds.PutField("PICKED", Value::Logical(false)));
  }
  ASSERT_TRUE(flds.Flush().ok());
  f.cs.t.keys.Add(key::kEnter);  // closes "Problem with creating index..."
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(Pairs(), "");
}

TEST_F(PairsRunTest, StoppedRunKeepsThePairsFoundSoFarWithTheirGroupClosed) {
  // Esc at the fourth look at the keyboard: three pairs are walked, the
  // third probable, and the run is stopped with " Abort Check ".
  int looks = 0;
  f.cs.t.keyboard.SetIdleHook([&] {
    if (++looks == 4) f.cs.t.keyboard.Push(key::kEsc);
  });
  f.cs.t.keys.Add(key::kLeft);
  f.cs.t.keys.Add(key::kEnter);
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  EXPECT_EQ(Pairs(),
            "1,3,exact,15,15,1,2,false,BROWN,BROWN,11111,11111\r\n"
            "1,3,probable,14,15,2,3,false,BROWN,BROWN,11111,11112\r\n");
}

// Counts what reaches the caller's own hook.
struct CountingSink : PairSink {
  int pairs = 0;
  bool OnPair(const WalkPair&) override {
    ++pairs;
    return true;
  }
};

TEST_F(PairsRunTest, CallersHookStillSeesEveryClassifiedPair) {
  f.Config("PRN_PROB", Value::Logical(false));
  CountingSink counting;
  CheckSettings settings;
  settings.pairs = &counting;
  CHK_SEC(f.app(), settings);
  EXPECT_EQ(counting.pairs, 5);  // the probable pair too, which the file leaves out
  const std::string rows = Pairs();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4) << rows;
}

TEST(PairsMemoTest, MemoFieldGivesItsText) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) {
    rows.push_back({T(i < 2 ? "SAME" : ("X" + std::to_string(i)).c_str()),
                    T(i == 0 ? "first line\r\nsecond, \"quoted\"" : "")});
  }
  f.MakeTable({Pick("NAME", 'C', 10, 10), DesignField{{"NOTE", 'M', 10, 0}, false, 0, 0, true}},
              rows);
  f.Config("PRN_EXACT", Value::Logical(true));
  f.app().pairs_path = (f.cs.dir / "pairs.csv").string();
  CHK_SEC(f.app(), CheckSettings{});
  std::ifstream in(f.cs.dir / "pairs.csv", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all,
            "group,group_size,level,hits,checks,original,duplicate,marked,NAME_1,NAME_2,NOTE_1,"
            "NOTE_2\r\n"
            "1,2,exact,10,10,1,2,false,SAME,SAME,\"first line\r\nsecond, \"\"quoted\"\"\",\r\n");
}

// A pairs file that is another output of the run would interleave its rows
// with that output's lines: it is refused through the error window (Ignore:
// the run goes on without it), and the other output holds only its own
// lines. The report file counts whether it exists before the run or not.
TEST_F(PairsRunTest, PairsFileThatIsAnotherOutputOfTheRunIsRefused) {
  struct Case {
    const char* name;
    bool to_file, to_printer, exists_before;
    const char* what;
  };
  for (const Case& c : {Case{"REPORT.TXT", true, false, true, "the report file"},
                        Case{"REPORT.TXT", true, false, false, "the report file"},
                        Case{"PRINTER.PRN", false, true, false, "the printer file"}}) {
    SCOPED_TRACE(std::string(c.name) + (c.exists_before ? " (there before)" : ""));
    std::filesystem::remove(f.cs.dir / "REPORT.TXT");
    std::filesystem::remove(f.cs.dir / "PRINTER.PRN");
    std::filesystem::remove(f.cs.dir / "PS_ERROR.LOG");
    f.app().session.rpt_handle = 0;
    if (c.to_file) f.ReportToFile();
    f.Config("RPT_2_FILE", Value::Logical(c.to_file));
    f.Config("PRINT_RPT", Value::Logical(c.to_printer));
    if (c.exists_before) std::ofstream(f.cs.dir / c.name) << "an earlier report\r\n";
    f.app().pairs_path = (f.cs.dir / c.name).string();
    ::setenv("TWIN_PRINTER_STATUS", "0", 1);
    f.cs.t.keys.AddText("I");  // Ignore: the run goes on without the pairs file
    CHK_SEC(f.app(), CheckSettings{});
    ::unsetenv("TWIN_PRINTER_STATUS");
    f.printer = std::make_unique<Printer>(f.cs.fs.get());  // ends the print job
    f.app().printer = f.printer.get();
    std::ifstream log_in(f.cs.dir / "PS_ERROR.LOG", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(log_in)), {});
    EXPECT_NE(log.find(std::string("The pairs file is ") + c.what), std::string::npos) << log;
    std::ifstream in(f.cs.dir / c.name, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(out.find("group,group_size"), std::string::npos) << out;
    EXPECT_NE(out.find("File Name: C:\\PEOPLE.DBF"), std::string::npos) << out;
    EXPECT_EQ(f.cs.t.keys.starved(), 0);
  }
}

}  // namespace
}  // namespace twin
