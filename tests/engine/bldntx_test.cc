#include "engine/bldntx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "platform/core/keyboard.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// The options and KEY_LEN the key expression reads, and CONFIG's fields.
CheckRun RunFor(CheckFixture& f) {
  CheckRun run;
  WorkArea& cfg = f.cs.Area("CONFIG");
  run.opt.OIGN_CASE = cfg.GetField("IGN_CASE").logical();
  run.opt.OIGN_SPACE = cfg.GetField("IGN_SPACES").logical();
  run.opt.OIGN_PUNCT = cfg.GetField("IGN_PUNCT").logical();
  run.dbfname = cfg.GetField("DBFNAME").text();
  run.dbfpath = cfg.GetField("DBFPATH").text();
  return run;
}

struct KeyCase {
  const char* name;
  std::vector<DesignField> fields;
  std::vector<std::vector<Value>> rows;
  bool ign_case, ign_space, ign_punct;
};

class KeyAgreementTest : public ::testing::TestWithParam<KeyCase> {};

// The key computed directly is the text the key expression yields, record
// by record.
TEST_P(KeyAgreementTest, DirectKeyIsTheExpressionsKey) {
  const KeyCase& c = GetParam();
  CheckFixture f;
  f.MakeTable(c.fields, c.rows);
  std::vector<PickedField> picked = ReadPickedFields(f.app());
  KeyDesign design = BuildKeyDesign(picked);
  ASSERT_TRUE(design.ok);
  IndexKeyMaker maker(f.app(), picked, {c.ign_case, c.ign_space, c.ign_punct}, design.key_len);
  RunError error;
  ASSERT_TRUE(maker.Prepare(design.key_expression, f.Data().table(), &error)) << error.message;
  std::string by_expr, direct;
  for (uint32_t r = 1; r <= f.Data().LastRec(); ++r) {
    ASSERT_TRUE(f.Data().GoTo(r).ok());
    DbStatus s = maker.ByExpression(&by_expr);
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_TRUE(maker.Direct(&direct).ok());
    EXPECT_EQ(direct, by_expr) << "record " << r;
    EXPECT_EQ(direct.size(), static_cast<size_t>(design.key_len));
  }
}

DesignField Field(const char* name, char type, int len, int dec = 0) {
  DesignField d = Pick(name, type, len, 1, 1, dec);
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyAgreementTest,
    ::testing::Values(
        KeyCase{"TextAsStored",
                {Field("NAME", 'C', 12)},
                {{T("smith")}, {T("O'Neil, J.")}, {T("")}, {T("  lead")}, {T("caf\x82")}},
                false,
                false,
                false},
        KeyCase{"TextAllIgnored",
                {Field("NAME", 'C', 12)},
                {{T("o'neil, j.")}, {T("MC DONALD")}, {T("a\tb")}, {T("")}},
                true,
                true,
                true},
        KeyCase{"SpacesOnly",
                {Field("NAME", 'C', 8), Field("CITY", 'C', 6)},
                {{T("MC DON"), T("ST PAU")}, {T(""), T("")}},
                false,
                true,
                false},
        KeyCase{"NumbersWithDecimals",
                {Field("BAL", 'N', 9, 2), Field("QTY", 'N', 4)},
                {{Value::Number(1.5), Value::Number(7)},
                 {Value::Number(-12.345), Value::Number(-3)},
                 {Value::Number(0), Value::Number(0)},
                 {Value::Number(999999.99), Value::Number(9999)}},
                false,
                true,
                true},
        KeyCase{"DatesAndLogicals",
                {Field("BIRTH", 'D', 8), Field("ACTIVE", 'L', 1)},
                {{Value::Date(DayFromCivil(1993, 10, 1)), Value::Logical(true)},
                 {Value::Date(0), Value::Logical(false)}},
                false,
                false,
                false},
        KeyCase{"AllTypesTogether",
                {Field("LASTNAME", 'C', 15), Field("BIRTH", 'D', 8), Field("BAL", 'N', 9, 2),
                 Field("ACTIVE", 'L', 1)},
                {{T("de la Cruz"), Value::Date(DayFromCivil(2001, 2, 3)), Value::Number(10.25),
                  Value::Logical(true)},
                 {T(""), Value::Date(0), Value::Number(0), Value::Logical(false)}},
                true,
                true,
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bldntx, BuildsTheIndexInKeyOrderAndWritesTheFirstHistoryStage) {
  CheckFixture f;
  f.MakeTable({Field("LASTNAME", 'C', 15), Field("BIRTH", 'D', 8), Field("BAL", 'N', 9, 2),
               Field("ACTIVE", 'L', 1)},
              {{T("zeta"), Value::Date(0), Value::Number(1), Value::Logical(true)},
               {T("Alpha"), Value::Date(0), Value::Number(2), Value::Logical(false)},
               {T("beta"), Value::Date(0), Value::Number(3), Value::Logical(true)}});
  // A leftover index of an earlier run is replaced.
  { std::ofstream(f.cs.dir / "T_W_I_N_.NTX") << "left behind"; }
  f.cs.areas->Select(9);
  CheckRun run = RunFor(f);
  const uint32_t before = f.HistoryCount();
  ASSERT_TRUE(BLDNTX(f.app(), run));
  EXPECT_EQ(run.key_len, 33);
  EXPECT_EQ(run.express, "_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\"))");
  EXPECT_EQ(run.key_expression,
            "untrim(strip(" + run.express + ",oign_case,oign_space,oign_punct),key_len)");
  EXPECT_EQ(run.ntxtimer, "00:00:00");
  WorkArea& d = f.Data();
  ASSERT_EQ(d.IndexCount(), 1);
  EXPECT_EQ(d.Index(0)->key_expression(), run.key_expression);
  // Key order is upper case, whatever the case option says.
  std::vector<uint32_t> order;
  for (; !d.Eof(); d.Skip(1)) order.push_back(d.RecNo());
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 1}));
  ASSERT_EQ(f.HistoryCount(), before + 1);
  EXPECT_EQ(f.History("FILE_NAME").text().substr(0, 11), "PEOPLE.DBF ");
  EXPECT_EQ(f.History("FILE_PATH").text().substr(0, 4), "C:\\ ");
  EXPECT_EQ(f.History("NTX_TIME").text(), "00:00:00");
  EXPECT_EQ(f.History("NKEY").text().substr(0, run.express.size()), run.express);
  EXPECT_EQ(f.History("TOT_RECS").number(), 0);
  // The indexing box is gone again; the screen is as it was.
  EXPECT_EQ(f.cs.ScreenText().find("I N D E X I N G"), std::string::npos);
}

TEST(Bldntx, FailedBuildShowsTheErrorWindowOverTheIndexingBox) {
  CheckFixture f;
  f.MakeTable({Field("NAME", 'C', 10)}, {{T("A")}});
  // FLDS_DAT names a field the table does not have.
  WorkArea& fl = f.cs.Area("FLDS_DAT");
  fl.GoTop();
  fl.PutField("FIELD_NAME", T("GONE"));
  fl.Flush();
  f.cs.areas->Select(9);
  f.cs.t.Pattern();
  const std::string screen = f.cs.ScreenText();
  f.cs.t.keys.Add('R');  // Retry: the same failure
  f.cs.t.keys.Add('B');  // Break
  CheckRun run = RunFor(f);
  EXPECT_FALSE(BLDNTX(f.app(), run));
  ASSERT_EQ(f.cs.seen.size(), 2u);
  for (const std::string& s : f.cs.seen) {
    EXPECT_NE(s.find("*  I N D E X I N G  *"), std::string::npos) << s;
    EXPECT_NE(s.find("Field GONE is not in the data table"), std::string::npos) << s;
  }
  EXPECT_EQ(f.cs.ScreenText(), screen);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_FALSE(f.app().ui->unreset);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(Bldntx, NoPickedFieldReturnsFalseWithoutDrawing) {
  CheckFixture f;
  std::vector<DesignField> fields = {Field("NAME", 'C', 10)};
  fields[0].picked = false;
  f.MakeTable(fields, {{T("A")}});
  f.cs.areas->Select(9);
  f.cs.t.Pattern();
  const std::string screen = f.cs.ScreenText();
  CheckRun run = RunFor(f);
  run.key_len = 7;
  run.express = "old";
  const uint32_t before = f.HistoryCount();
  EXPECT_FALSE(BLDNTX(f.app(), run));
  EXPECT_EQ(run.key_len, 0);
  EXPECT_EQ(run.express, "");
  EXPECT_EQ(f.cs.ScreenText(), screen);
  EXPECT_EQ(f.HistoryCount(), before);
  EXPECT_FALSE(f.IndexFileThere());
}

TEST(Bldntx, ExpressionBuildGivesTheSameOrderAsTheDirectOne) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  const char* names[] = {"mc donald", "McDonald", "O'NEIL", "oneil", "Smith", "smyth", "", "a"};
  for (int i = 0; i < 40; ++i) rows.push_back({T(names[i % 8]), Value::Number(i % 7 - 3.5)});
  f.MakeTable({Field("NAME", 'C', 10), Field("BAL", 'N', 6, 1)}, rows);
  f.Config("IGN_SPACES", Value::Logical(true));
  f.Config("IGN_PUNCT", Value::Logical(true));
  std::vector<uint32_t> orders[2];
  for (int m = 0; m < 2; ++m) {
    f.cs.areas->Select(9);
    CheckRun run = RunFor(f);
    ASSERT_TRUE(BLDNTX(f.app(), run, m == 0 ? KeyMethod::kDirect : KeyMethod::kExpression));
    WorkArea& d = f.Data();
    for (; !d.Eof(); d.Skip(1)) orders[m].push_back(d.RecNo());
    d.CloseIndexes();
  }
  EXPECT_EQ(orders[0], orders[1]);
  EXPECT_EQ(orders[0].size(), 40u);
}

}  // namespace
}  // namespace twin
