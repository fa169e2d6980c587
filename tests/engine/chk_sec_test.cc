#include "engine/chk_sec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "platform/core/keyboard.h"
#include "platform/fs/fault_host.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// NAME with check length 10 and ZIP with 5: the pairs in key order score
// 0, 13, 1, 9, 14, 1, 15, 10 and 9 hits.
std::vector<std::vector<Value>> NameZipRows() {
  return {{T("SMITH"), T("12345")},  {T("SMITH"), T("12345")}, {T("SMYTH"), T("12345")},
          {T("SMITHE"), T("12345")}, {T("JONES"), T("54321")}, {T("JONES"), T("54322")},
          {T("JONAS"), T("54321")},  {T("BROWN"), T("11111")}, {T("BROWN"), T("11122")},
          {T(""), T("99999")}};
}

std::vector<DesignField> NameZip() { return {Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5)}; }

const std::string kRule = "     " + std::string(36, '_');
const std::string kDivider = "     " + std::string(36, '-');

// The report of the NAME/ZIP table with the default levels, line 3 (date and
// time) left out.
std::vector<std::string> NameZipReport() {
  return {"     File Name: C:\\PEOPLE.DBF",
          "        Fields:  NAME*ZIP",
          "<date and time>",
          kRule,
          "     DL/H | Record # | NAME       | ZIP",
          kRule,
          " ",
          "       13          8   BROWN        11111   ",
          "     Poss          9   BROWN        11122   ",
          kDivider,
          "       14          5   JONES        54321   ",
          "     Prob          6   JONES        54322   ",
          kDivider,
          "       15          1   SMITH        12345   ",
          "     EXCT          2   SMITH        12345   ",
          kDivider,
          "     # checks:   15   Total Found: 3",
          "     # Duplicates: Exact/1  Probable/1  Possible/1"};
}

// Line 3 of each page header holds the date, time and page number.
void ExpectReport(std::vector<std::string> got, const std::vector<std::string>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "<date and time>") {
      EXPECT_EQ(got[i].rfind("     Date: ", 0), 0u) << got[i];
      EXPECT_NE(got[i].find("Page: "), std::string::npos) << got[i];
      continue;
    }
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

TEST(CheckRun, NameAndZipExamplesGiveTheListingInTheReportFile) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  CHK_SEC(f.app());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  ExpectReport(f.ReportLines(), NameZipReport());
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.History("TOT_RECS").number(), 10);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
  EXPECT_EQ(f.History("POSS_FND").number(), 1);
  // The report file stays open for the session.
  EXPECT_NE(f.app().session.rpt_handle, 0);
  // The data table is open, current and in record order again.
  EXPECT_EQ(f.cs.areas->current_number(), 9);
  EXPECT_EQ(f.Data().IndexCount(), 0);
}

}  // namespace
}  // namespace twin
