/*
 * Checks how LOGHISTORY records a check run in the history table: the first stage adds a record
 * and the later two complete that same one. The tests pass a CheckRun through the stages in order,
 * skip the first stage, or give a value too long for its field, then read the table back through
 * the fixture.
 */
#include "engine/history.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/check_fixture.h"
#include "platform/ui/timefn.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// Strips the blanks that pad a character field. For an all-blank string the search gives npos, and
// npos + 1 wraps to 0, so the whole string is erased.
std::string RTrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

CheckRun SampleRun() {
  CheckRun run;
  run.plan.dbfpath = "C:\\DATA\\";
  run.plan.dbfname = "PEOPLE.DBF";
  run.ntxtimer = "00:01:02";
  run.plan.key.express = "_upper(NAME+ZIP)";
  run.plan.tot_chks = 15;
  run.nbr_recs = 10;
  run.numdone = 9;
  run.counts.exact = 1;
  run.counts.probable = 2;
  run.counts.possible = 3;
  return run;
}

TEST(History, ThreeStagesFillOneRecord) {
  CheckFixture f;
  // Selects an area other than the history's, so that the check after the last stage shows the
  // caller's selection was kept.
  f.cs.areas->Select(2);
  CheckRun run = SampleRun();
  const uint32_t before = f.HistoryCount();
  EXPECT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kIndexBuilt));
  run.stime = TIME(*f.app().ui->clock);
  EXPECT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kWalkStart));
  // Something moves the history table between the stages.
  EXPECT_OK(f.cs.Area("HIST_DAT").GoTop());
  EXPECT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kWalkEnd));
  EXPECT_EQ(f.cs.areas->current_number(), 2);
  ASSERT_EQ(f.HistoryCount(), before + 1);
  EXPECT_EQ(RTrim(f.History("FILE_PATH").text()), "C:\\DATA\\");
  EXPECT_EQ(RTrim(f.History("FILE_NAME").text()), "PEOPLE.DBF");
  EXPECT_EQ(f.History("NTX_TIME").text(), "00:01:02");
  EXPECT_EQ(RTrim(f.History("NKEY").text()), "_upper(NAME+ZIP)");
  EXPECT_EQ(f.History("DATE_CHKD").day(), DATE(*f.app().ui->clock));
  EXPECT_EQ(f.History("TIME_CHKD").text().size(), 8u);
  EXPECT_EQ(f.History("NUM_CHKS").number(), 15);
  EXPECT_EQ(f.History("TOT_RECS").number(), 10);
  EXPECT_EQ(f.History("CHK_TIME").text(), "00:00:00");
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 2);
  EXPECT_EQ(f.History("POSS_FND").number(), 3);
}

TEST(History, LaterStagesWithoutAFirstOneLeaveOlderRecordsAlone) {
  CheckFixture f;
  CheckRun earlier = SampleRun();
  ASSERT_TRUE(LOGHISTORY(f.app(), earlier, HistoryStage::kIndexBuilt));
  const uint32_t count = f.HistoryCount();
  const std::string bytes(f.cs.Area("HIST_DAT").RecordBytes());
  CheckRun run = SampleRun();
  // Differs from the 9 already logged; with equal counts, a wrong overwrite of the earlier record
  // could leave its bytes unchanged and go unnoticed.
  run.numdone = 77;
  EXPECT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kWalkStart));
  EXPECT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kWalkEnd));
  EXPECT_TRUE(LOGHISTORY(f.app(), run, static_cast<HistoryStage>(4)));
  EXPECT_TRUE(LOGHISTORY(f.app(), run, static_cast<HistoryStage>(0)));
  EXPECT_EQ(f.HistoryCount(), count);
  // With the count unchanged, the last record is still the earlier run's.
  EXPECT_OK(f.cs.Area("HIST_DAT").GoBottom());
  EXPECT_EQ(std::string(f.cs.Area("HIST_DAT").RecordBytes()), bytes);
}

TEST(History, LongValuesAreCutToTheFieldWidths) {
  CheckFixture f;
  CheckRun run = SampleRun();
  run.plan.key.express = "_upper(" + std::string(300, 'A') + ")";
  ASSERT_TRUE(LOGHISTORY(f.app(), run, HistoryStage::kIndexBuilt));
  // The expression has 7 + 300 + 1 = 308 characters; the first 254 remain, "_upper(" and 247
  // letters, without the closing parenthesis.
  EXPECT_EQ(f.History("NKEY").text(), run.plan.key.express.substr(0, 254));
}

}  // namespace
}  // namespace twin
