// The review screen and the recall list in a fixed world (tests/golden):
// a small table open as the check's data table, one run's kept pairs bound
// to it as the run left it.
#include "review/review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/chk_sec.h"
#include "platform/db/workarea.h"
#include "review/keeper.h"
#include "review/work_tables.h"
#include "session/control_set.h"
#include "support/golden.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// A complete world for the review and the recall: the constructor writes the data table, the
// control records that describe it and the kept pairs, and leaves the table open in the check's
// data area. Tests queue their keys first, call the screen and then look at cs.screens. Setup
// failures are reported with EXPECT, as gtest's ASSERT macros cannot be used in a constructor.
struct ReviewScreen {
  ControlSet cs{true, nullptr, World::kFixed};

  ReviewScreen() {
    App& app = cs.app();
    cs.OpenControlTables();
    app.session.SetHome(cs.dos_dir);
    // The same directory goes by two names: this host path creates and opens the table, while
    // CONFIG and HIST_DAT record cs.dos_dir.
    const std::string host_path = (cs.dir / "PEOPLE.DBF").string();
    {
      std::unique_ptr<DbfTable> t;
      EXPECT_OK(DbfTable::Create(DbEnv{DiskHost(), cs.t.clock.get()}, host_path,
                                 {{"NAME", 'C', 16, 0}, {"CITY", 'C', 10, 0}, {"ZIP", 'C', 5, 0}},
                                 true, &t));
      // Records 1 and 2 differ at position 3 of NAME and position 5 of ZIP; records 3 and 4 differ
      // only at position 10 of NAME.
      const char* rows[][3] = {{"SMITH JOHN", "LEEDS", "LS1 4"},
                               {"SMYTH JOHN", "LEEDS", "LS1 5"},
                               {"JONES ANN", "YORK", "YO1 7"},
                               {"JONES ANNE", "YORK", "YO1 7"}};
      for (const auto& r : rows) {
        EXPECT_OK(t->AppendBlank());
        for (int f = 0; f < 3; ++f) EXPECT_OK(t->PutField(f, Value::Text(r[f])));
      }
      // Closed here, and released with the block, because the table is opened again below for
      // exclusive use.
      EXPECT_OK(t->Close());
    }
    WorkArea& config = cs.Area("CONFIG");
    EXPECT_OK(config.PutField("DBFPATH", Value::Text(cs.dos_dir)));
    EXPECT_OK(config.PutField("DBFNAME", Value::Text("PEOPLE.DBF")));
    EXPECT_OK(config.Flush());
    // The design: NAME and ZIP picked, NAME compared on its first 10.
    WorkArea& fields = cs.Area("FLDS_DAT");
    struct Design {
      const char* name;
      int len;
      bool picked;
      int start, checks;
    };
    for (const Design& d : {Design{"NAME", 16, true, 1, 10}, Design{"CITY", 10, false, 0, 0},
                            Design{"ZIP", 5, true, 1, 5}}) {
      EXPECT_OK(fields.AppendBlank());
      EXPECT_OK(fields.PutField("FIELD_NAME", Value::Text(d.name)));
      EXPECT_OK(fields.PutField("FIELD_TYPE", Value::Text("C")));
      EXPECT_OK(fields.PutField("FIELD_LEN", Value::Number(d.len)));
      EXPECT_OK(fields.PutField("PICKED", Value::Logical(d.picked)));
      EXPECT_OK(fields.PutField("CHK_STRT", Value::Number(d.start)));
      EXPECT_OK(fields.PutField("CHK_LEN", Value::Number(d.checks)));
    }
    EXPECT_OK(fields.Flush());
    WorkArea& hist = cs.Area("HIST_DAT");
    // Must be the first record of HIST_DAT, as the binding below refers to it by number 1.
    EXPECT_OK(hist.AppendBlank());
    EXPECT_OK(hist.PutField("FILE_PATH", Value::Text(cs.dos_dir)));
    EXPECT_OK(hist.PutField("FILE_NAME", Value::Text("PEOPLE.DBF")));
    EXPECT_OK(hist.Flush());
    WorkAreas& areas = *app.areas;
    // Use opens the table in the selected area, so the data area is selected for it and the
    // earlier selection is put back afterwards.
    const int before = areas.current_number();
    areas.Select(kCheckDataArea);
    EXPECT_OK(areas.Use(host_path, "CHK_FILE", UseMode::kExclusive));
    areas.Select(before);
    const DbfTable& t = *areas.Area(kCheckDataArea)->table();
    std::vector<std::string> sums;
    const uint32_t recnos[] = {1, 2, 3, 4};
    // The sums come back in the order of recnos, so record n has sums[n - 1].
    EXPECT_OK(SumsOf(t, recnos, &sums));
    PairsBinding b;
    b.hist_recno = 1;
    // Length and date are read from the open table, so that the binding describes it as it stands.
    EXPECT_OK(t.FileLength(&b.table_bytes));
    b.header_date = t.LastUpdate();
    b.run_time = "10:29:00";
    // Of the compared positions, 9 of 10 in NAME and 4 of 5 in ZIP agree, which gives 13. The
    // group is the smallest record number in the chain, here 1, and 3 for the second pair.
    KeptPair first{1, 2, 'P', 13, 1, 1, sums[0], sums[1]};
    KeptPair second{3, 4, 'E', 15, 1, 3, sums[2], sums[3]};
    const std::vector<KeptPair> pairs = {first, second};
    EXPECT_OK(WriteKeptPairs(areas.env(), PathsOf(app).kept, b, pairs));
    cs.t.Pattern();
  }

  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) cs.t.keys.Add(k);
  }
  // Returns the earliest captured screen with the text within one row, or null when there is none.
  // The pointer is into cs.screens and does not survive a clear.
  const Screen* First(const std::string& text) const {
    for (const Screen& s : cs.screens) {
      for (int r = 0; r < 25; ++r) {
        if (s.RowText(r).find(text) != std::string::npos) return &s;
      }
    }
    return nullptr;
  }
};

// The first pair: both records side by side, the compared parts of NAME
// and ZIP bright and their differing positions marked, and the key line.
TEST(ReviewGolden, APairSideBySide) {
  ReviewScreen rs;
  rs.Keys({key::kEsc});
  ReviewPairs(rs.cs.app());
  ASSERT_FALSE(rs.cs.screens.empty());
  ExpectGoldenScreen("review/review", rs.cs.screens[0]);
}

// The recall list after a review marked one record.
TEST(ReviewGolden, TheRecallList) {
  ReviewScreen rs;
  // The D decision marks a record, which gives the recall list something to show.
  rs.Keys({'D', key::kEsc});
  ReviewPairs(rs.cs.app());
  // Drops the review's screens, so that First can find only what the recall draws.
  rs.cs.screens.clear();
  rs.cs.t.Pattern();
  rs.Keys({key::kEsc});
  RecallMarks(rs.cs.app());
  const Screen* recall = rs.First("[ Recall Marks ]");
  ASSERT_NE(recall, nullptr);
  ExpectGoldenScreen("review/recall", *recall);
}

}  // namespace
}  // namespace twin
