// The order of the recall's writes, on which what a kill leaves depends:
// a mark is cleared, and on the disk, before its journal row says
// RECALLED. A kill between the two leaves a row whose mark is gone, which
// the next start sets RECALLED; the other order would leave a mark that no
// row covers any more, which no recall could take back.
#include <gtest/gtest.h>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "platform/core/keyboard.h"
#include "review/keeper.h"
#include "review/review.h"
#include "support/io_order_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// The first write to a file of these events at or after from; events.size() when none.
size_t FirstOf(const std::vector<IoOrderHost::Event>& ev, IoOrderHost::Kind kind, const char* file,
               size_t from = 0) {
  for (size_t i = from; i < ev.size(); ++i)
    if (ev[i].kind == kind && ev[i].file == file) return i;
  return ev.size();
}

// U (and M, which takes a mark back the same way) in the review: the mark
// is cleared on the disk before its journal row is RECALLED.
TEST(RecallOrderTest, UndoClearsTheMarkBeforeItsRowIsRecalled) {
  IoOrderHost host(DiskHost());
  CheckFixture f(&host);
  MakeThreeOfAKind(f, false);
  CheckKeeper keeper;
  CheckSettings settings;
  settings.keeper = &keeper;
  CHK_SEC(f.app(), settings);
  f.cs.t.keys.Add('D');
  f.cs.t.keys.Add('U');
  f.cs.t.keys.Add(key::kEsc);
  ReviewPairs(f.app());
  ASSERT_TRUE(f.cs.areas->FlushAll().ok());
  using Kind = IoOrderHost::Kind;
  const auto& ev = host.events();
  // D: its journal row, then its mark; U: the mark cleared, then the row.
  const size_t row = FirstOf(ev, Kind::kWrite, "TWIN6M.DBF");
  size_t mark = ev.size(), clear = ev.size();
  for (size_t i = row; i < ev.size(); ++i) {
    if (ev[i].kind != Kind::kWrite || ev[i].file != "PEOPLE.DBF" || ev[i].size != 1) continue;
    (mark == ev.size() ? mark : clear) = i;
    if (clear != ev.size()) break;
  }
  ASSERT_LT(clear, ev.size()) << "the mark never set and cleared";
  const size_t clear_sync = FirstOf(ev, Kind::kSync, "PEOPLE.DBF", clear);
  const size_t recalled = FirstOf(ev, Kind::kWrite, "TWIN6M.DBF", mark);
  ASSERT_LT(recalled, ev.size()) << "the row never RECALLED";
  EXPECT_LT(clear_sync, recalled) << "the row RECALLED before its mark was cleared on the disk";
  EXPECT_OK(f.cs.areas->CloseAll());
}

TEST(RecallOrderTest, MarksClearedAndSyncedBeforeTheirRowsAreRecalled) {
  IoOrderHost host(DiskHost());
  CheckFixture f(&host);
  MakeThreeOfAKind(f, true);
  CheckKeeper keeper;
  CheckSettings settings;
  settings.keeper = &keeper;
  CHK_SEC(f.app(), settings);
  // The first set in the list, the confirmation, the closing message.
  for (int k :
       {static_cast<int>(key::kEnter), static_cast<int>('R'), static_cast<int>(key::kEnter)})
    f.cs.t.keys.Add(k);
  host.Clear();
  RecallMarks(f.app());
  ASSERT_TRUE(f.cs.areas->FlushAll().ok());

  using Kind = IoOrderHost::Kind;
  const auto& ev = host.events();
  size_t last_clear = 0, data_sync = ev.size(), first_recalled = ev.size();
  int clears = 0;
  for (size_t i = 0; i < ev.size(); ++i) {
    const auto& e = ev[i];
    if (e.kind == Kind::kWrite && e.file == "PEOPLE.DBF" && e.size == 1) {
      ++clears;
      last_clear = i;
    }
    if (e.kind == Kind::kSync && e.file == "PEOPLE.DBF" && clears > 0 && data_sync == ev.size())
      data_sync = i;
    if (e.kind == Kind::kWrite && e.file == "TWIN6M.DBF")
      first_recalled = std::min(first_recalled, i);
  }
  ASSERT_EQ(clears, 2);
  ASSERT_LT(first_recalled, ev.size()) << "no row set RECALLED";
  EXPECT_LT(last_clear, data_sync);
  EXPECT_LT(data_sync, first_recalled) << "a row RECALLED before its mark was cleared on the disk";
  EXPECT_OK(f.cs.areas->CloseAll());
}

}  // namespace
}  // namespace twin
