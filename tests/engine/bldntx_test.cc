/*
 * Checks how the records of a data table are put into key order. Each test writes a table and its
 * design through the fixture, reads them into a plan and a pass design, and then either compares
 * keys and rows made in two ways or runs the build and walks the resulting order. The order of
 * steps matters: table first, then CONFIG settings, then the plan, since the plan is read once and
 * the build works from it. The build tests cover a run in memory, a run through the work file, a
 * stopped run and two failed ones, and look at what each leaves behind on disk.
 */
#include "engine/bldntx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/check_plan.h"
#include "engine/progress.h"
#include "engine/record_pass.h"
#include "platform/core/keyboard.h"
#include "platform/db/index.h"
#include "support/numbered.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// The plan of the fixture's design, and the pass design over its table.
struct Planned {
  CheckPlan plan;
  PassDesign design;
  // Takes a snapshot, so the table, its design and the CONFIG options must be in place before this
  // is constructed. The pass design is derived from the plan, which is why the plan is read first.
  explicit Planned(CheckFixture& f) {
    f.cs.areas->Select(9);
    OptionSet opt;
    plan = ReadCheckPlan(f.app(), &opt);
    design = MakePassDesign(plan, *f.Data().table(), {});
  }
};

// Gives the record's bytes as the table stores them, the form that both ways of making a key take
// as input. A failed read is reported but does not end the test, so the caller still gets a string
// of the full record length.
std::string RawRecord(CheckFixture& f, uint32_t recno) {
  const DbfTable& t = *f.Data().table();
  std::string raw(static_cast<size_t>(t.record_length()), ' ');
  EXPECT_TRUE(t.ReadRecordsAt(recno, 1, raw.data()).ok());
  return raw;
}

// One table and the three ignore options to compute its keys under. The values of a row go to the
// fields by position, so each row follows the order of `fields`.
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
  f.Config("IGN_CASE", Value::Logical(c.ign_case));
  f.Config("IGN_SPACES", Value::Logical(c.ign_space));
  f.Config("IGN_PUNCT", Value::Logical(c.ign_punct));
  // Comes after the three options are written: they reach both key computations through this plan.
  Planned p(f);
  ASSERT_TRUE(p.plan.key.ok);
  KeyExpression expression(f.app(), 9, p.plan.ignore, p.plan.key.key_len);
  std::string error;
  ASSERT_TRUE(expression.Compile(p.plan.key.key_expression, &error)) << error;
  RowBuilder builder(p.design, *f.Data().table());
  std::string by_expr, direct;
  for (uint32_t r = 1; r <= f.Data().LastRec(); ++r) {
    // Both computations get the same bytes, so a difference can come only from the way the key is
    // made.
    const std::string raw = RawRecord(f, r);
    Status s = expression.Key(r, raw, &by_expr);
    ASSERT_TRUE(s.ok()) << s.message();
    builder.DirectKey(raw, &direct);
    EXPECT_EQ(direct, by_expr) << "record " << r;
    // The key has the full length for a blank record too; sorting and comparing rely on keys of
    // one width.
    EXPECT_EQ(direct.size(), static_cast<size_t>(p.plan.key.key_len));
  }
}

// A picked and printed field with one checked character, from position 1. The fixture's total of
// checks is therefore the number of picked fields, whatever their widths: a table of NAME and BAL
// gets a total of 2.
DesignField Field(const char* name, char type, int len, int dec = 0) {
  DesignField d = Pick(name, type, len, 1, 1, dec);
  return d;
}

// No expected key text is written out, since each case compares two computations. The rows go to
// the edges of the fields: blank text, a byte above 127, 999999.99 filling all nine places of BAL,
// and -12.345 with one decimal more than the field holds.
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

// What the run may use in these tests: several threads, and memory enough
// unless a test gives less.
Resources Machine(int64_t memory = int64_t{1} << 30) {
  Resources r;
  r.threads = 4;
  r.memory = memory;
  return r;
}

// A progress callback that never asks to stop, so the build runs to its end or fails by itself.
bool GoOn(size_t, size_t, bool) { return true; }

// The record numbers of an order, position by position.
std::vector<uint32_t> RecnosOf(CheckOrder& order) {
  // The number starts at 0 for each position. Records count from 1, so a 0 in the result marks a
  // position that could not be read.
  std::vector<uint32_t> out;
  for (size_t pos = 0; pos < order.size(); ++pos) {
    uint32_t recno = 0;
    size_t row = 0;
    EXPECT_OK(order.At(pos, &recno, &row));
    out.push_back(recno);
  }
  return out;
}

TEST(Bldntx, PutsTheRecordsInKeyOrderWithoutAWorkFileAndDrawsNothing) {
  CheckFixture f;
  f.MakeTable({Field("LASTNAME", 'C', 15), Field("BIRTH", 'D', 8), Field("BAL", 'N', 9, 2),
               Field("ACTIVE", 'L', 1)},
              {{T("zeta"), Value::Date(0), Value::Number(1), Value::Logical(true)},
               {T("Alpha"), Value::Date(0), Value::Number(2), Value::Logical(false)},
               {T("beta"), Value::Date(0), Value::Number(3), Value::Logical(true)}});
  // A leftover work file of an earlier run is erased.
  { std::ofstream(f.cs.dir / "T_W_I_N_.NTX") << "left behind"; }
  Planned p(f);
  // The key takes the whole fields, not the checked characters: 15 + 8 + 9 + 1 = 33.
  EXPECT_EQ(p.plan.key.key_len, 33);
  EXPECT_EQ(p.plan.key.express, "_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\"))");
  EXPECT_EQ(p.plan.key.key_expression,
            "untrim(strip(" + p.plan.key.express + ",oign_case,oign_space,oign_punct),key_len)");
  // The screen text is taken once the pattern is up and compared after the build, so anything
  // drawn and left there shows as a difference.
  f.cs.t.Pattern();
  const std::string screen = f.cs.ScreenText();
  const uint32_t history = f.HistoryCount();
  BuiltIndex built;
  std::vector<size_t> progress;
  auto seen = [&](size_t done, size_t total, bool sorting) {
    // The total is the record count in the sorting phase as well. Only the calls made while
    // reading are collected, and three records are few enough to be reported in one step.
    EXPECT_EQ(total, 3u);
    if (!sorting) progress.push_back(done);
    return true;
  };
  ASSERT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(), seen, &built), BuildEnd::kBuilt);
  EXPECT_EQ(built.ntxtimer, "00:00:00");
  EXPECT_EQ(progress, (std::vector<size_t>{3}));
  // Key order is upper case, whatever the case option says.
  ASSERT_TRUE(built.order);
  EXPECT_EQ(RecnosOf(*built.order), (std::vector<uint32_t>{2, 3, 1}));
  CheckRows keyed(p.design, 3);
  RowBuilder builder(p.design, *f.Data().table());
  // The arguments are the first record number and a count. Rows count from 0, so record 2,
  // "Alpha", is row 1 below; its sixth character is a blank because the 15-wide field is padded.
  EXPECT_OK(builder.Build(1, 3, &keyed));
  EXPECT_EQ(keyed.Key(1).substr(0, 6), "ALPHA ");
  // All of it fits in memory: no work file.
  EXPECT_FALSE(f.IndexFileThere());
  // The data table's record pointer and order are left alone, and the
  // history is the driver's.
  EXPECT_EQ(f.Data().IndexCount(), 0);
  EXPECT_EQ(f.HistoryCount(), history);
  EXPECT_EQ(f.cs.ScreenText(), screen);
}

// A budget too small for the rows: sorted pieces in the work file, merged
// into the order of the whole table, the rows' bytes travelling with them;
// the file goes with the order.
TEST(Bldntx, RowsOverTheBudgetGoThroughTheWorkFileInTheSameOrder) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  const char* names[] = {"mc donald", "McDonald", "O'NEIL", "oneil", "Smith", "smyth", "", "a"};
  // Steps of 5 visit all eight names before repeating, and the number repeats every 4 rows, so
  // rows i and i + 8 are identical. Sixty rows hold eight different records, seven or eight times
  // each, and the two orders must also agree on how equal keys are arranged.
  for (int i = 0; i < 60; ++i) rows.push_back({T(names[(i * 5) % 8]), Value::Number(i % 4)});
  f.MakeTable({Field("NAME", 'C', 10), Field("BAL", 'N', 6, 1)}, rows);
  f.Config("IGN_SPACES", Value::Logical(true));
  Planned p(f);
  BuiltIndex memory, spilled;
  ASSERT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(), GoOn, &memory), BuildEnd::kBuilt);
  EXPECT_FALSE(f.IndexFileThere());
  const std::vector<uint32_t> want = RecnosOf(*memory.order);
  ASSERT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(2000), GoOn, &spilled), BuildEnd::kBuilt);
  // The order still reads its rows from the work file, so the file has to stay as long as the
  // order does.
  EXPECT_TRUE(f.IndexFileThere());
  CheckOrder& order = *spilled.order;
  ASSERT_EQ(order.size(), 60u);
  for (size_t pos = 0; pos < 60; ++pos) {
    uint32_t recno = 0, mem_recno = 0;
    size_t row = 0, mem_row = 0, before_row = 0;
    // A row number has meaning only within the order that gave it. The two orders may hold the
    // same record at different rows, so the contents of the rows are compared below, not their
    // numbers.
    ASSERT_OK(order.At(pos, &recno, &row));
    ASSERT_OK(memory.order->At(pos, &mem_recno, &mem_row));
    EXPECT_EQ(recno, want[pos]) << pos;
    EXPECT_EQ(order.rows().parts().Row(row), memory.order->rows().parts().Row(mem_row));
    EXPECT_EQ(order.rows().Kept(row, 0), memory.order->rows().Kept(mem_row, 0));
    if (pos > 0) {
      // The pair: this position and the one before it are both at hand.
      ASSERT_OK(order.At(pos - 1, &recno, &before_row));
      EXPECT_EQ(recno, want[pos - 1]);
      // The memory order is given rows 0 and 0 here, so the scores agree only if it finds the pair
      // by position. The order from the work file gets the real rows of both records.
      EXPECT_EQ(order.Score(pos - 1, before_row, row).hits,
                memory.order->Score(pos - 1, 0, 0).hits);
    }
  }
  // Dropping the order is what removes the work file; `order` above is a reference into it and
  // must not be used after this.
  spilled.order.reset();
  EXPECT_FALSE(f.IndexFileThere());
}

// The kept bytes the memory order gives for the positions of listed pairs
// are their records', in whichever chunk of gathered copies they fall, the
// pair across a chunk's start included.
TEST(Bldntx, MemoryOrderKeptBytesAreTheRecordsAcrossGatheredChunks) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  // 40,000 records (over one chunk), two of each name but every fifth
  // name once.
  for (int i = 0; i < 40000; ++i) {
    // Records 12 and 13 share name 6, while 10 and 11, which would share name 5, take 10 and 11
    // instead and so differ from each other. BAL holds i, different in every record, so bytes
    // taken from a neighbouring record would be noticed.
    const int name = i / 2;
    rows.push_back({T(Numbered("N", name % 5 == 0 ? i : name).c_str()), Value::Number(i)});
  }
  f.MakeTable({Field("NAME", 'C', 10), Field("BAL", 'N', 6, 0)}, rows);
  Planned p(f);
  BuiltIndex built;
  ASSERT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(), GoOn, &built), BuildEnd::kBuilt);
  CheckOrder& order = *built.order;
  // Tells the order from which score on a pair is listed, before the walk asks for kept bytes. The
  // loop selects its pairs by the same limit; asking for others would test positions the order was
  // not told to expect.
  order.set_listed_from(p.plan.levels.poss_lo);
  const CheckRows& whole = order.rows();
  size_t listed = 0;
  size_t before_row = 0;
  for (size_t pos = 0; pos < order.size(); ++pos) {
    uint32_t recno = 0;
    size_t row = 0;
    ASSERT_OK(order.At(pos, &recno, &row));
    // The first position has no record before it, so `before_row` is first used at position 1,
    // when it holds the row of position 0.
    if (pos > 0 && order.Score(pos - 1, before_row, row).hits >= p.plan.levels.poss_lo) {
      ++listed;
      // The walk asks for the pair's first record, then its second.
      for (auto [at, r] : {std::pair{pos - 1, before_row}, std::pair{pos, row}}) {
        const char* kept = order.KeptSlot(at, r);
        // The kept bytes are a block of fixed length and not a terminated string, so both sides
        // are compared over `kept_len()`.
        ASSERT_EQ(std::string_view(kept, whole.kept_len()),
                  std::string_view(whole.KeptSlot(r), whole.kept_len()))
            << at;
      }
    }
    before_row = row;
  }
  // Makes sure the comparison above ran for a large number of pairs; with none listed, the loop
  // would pass without checking anything.
  EXPECT_GT(listed, 10000u);
}

// The progress callback answering false (the user confirmed stopping)
// ends the build: no order, no work file, nothing drawn.
TEST(Bldntx, StoppedBetweenWavesLeavesNoWorkFile) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 100000; ++i) rows.push_back({T(std::to_string(i % 977).c_str())});
  f.MakeTable({Field("NAME", 'C', 10)}, rows);
  Planned p(f);
  // The first budget holds all the rows. The second does not: 100,000 names of 10 characters come
  // to 1,000,000 by themselves, so the stop also falls in a build that needs the work file.
  for (int64_t memory : {int64_t{1} << 30, int64_t{200000}}) {
    BuiltIndex built;
    size_t calls = 0;
    auto stop = [&](size_t done, size_t total, bool) {
      ++calls;
      return done == total;  // stops at the first look before the end
    };
    EXPECT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(memory), stop, &built),
              BuildEnd::kStopped);
    // Once the callback has answered false it is not asked again.
    EXPECT_EQ(calls, 1u);
    EXPECT_FALSE(built.order);
    EXPECT_FALSE(f.IndexFileThere()) << memory;
  }
}

TEST(Bldntx, FailedBuildShowsTheErrorWindowOverTheIndexingBox) {
  CheckFixture f;
  f.MakeTable({Field("NAME", 'C', 10)}, {{T("A")}});
  // FLDS_DAT names a field the table does not have.
  WorkArea& fl = f.cs.Area("FLDS_DAT");
  EXPECT_OK(fl.GoTop());
  // Only the design is changed, after the table was made, so FLDS_DAT and the data table now
  // disagree. The plan is read further down and picks up the wrong name.
  EXPECT_OK(fl.PutField("FIELD_NAME", T("GONE")));
  EXPECT_OK(fl.Flush());
  f.cs.t.Pattern();
  const std::string screen = f.cs.ScreenText();
  f.cs.t.keys.Add('R');  // Retry: the same failure
  f.cs.t.keys.Add('B');  // Break
  Planned p(f);
  BuiltIndex built;
  {
    // The box lives in a block of its own: its end must give the screen back before the text is
    // compared with the one taken earlier.
    IndexingBox box(f.app(), p.plan.dbfname);
    EXPECT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(), GoOn, &built), BuildEnd::kFailed);
  }
  // One error window for the first attempt and one for the retry. Both keys are used up and no
  // further one is waited for, which the starved count confirms at the end.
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
  f.cs.t.Pattern();
  const std::string screen = f.cs.ScreenText();
  Planned p(f);
  // The plan already tells that there is no key. The build returns the same kFailed as after an
  // error window, so the result alone does not tell the two apart.
  EXPECT_FALSE(p.plan.key.ok);
  EXPECT_EQ(p.plan.key.key_len, 0);
  EXPECT_EQ(p.plan.key.express, "");
  BuiltIndex built;
  EXPECT_EQ(BLDNTX(f.app(), 9, p.plan, p.design, Machine(), GoOn, &built), BuildEnd::kFailed);
  EXPECT_EQ(f.cs.ScreenText(), screen);
  EXPECT_FALSE(f.IndexFileThere());
}

// Builds the rows of the fixture's table: whole, or in blocks by builders
// of their own (as builders running side by side would).
std::unique_ptr<CheckRows> Rows(CheckFixture& f, const Planned& p, uint32_t block,
                                bool by_expression = false) {
  const DbfTable& t = *f.Data().table();
  // Room for the whole table is made once, and each builder fills in the rows of its own block.
  auto rows = std::make_unique<CheckRows>(p.design, t.RecordCount());
  KeyExpression expression(f.app(), 9, p.plan.ignore, p.plan.key.key_len);
  std::string error;
  EXPECT_TRUE(expression.Compile(p.plan.key.key_expression, &error)) << error;
  // The last block is cut to what is left: 40 records in blocks of 7 start at 1, 8, 15, 22, 29 and
  // 36, and the last takes min(7, 5) = 5. `block` must not be 0, or the loop would not advance.
  for (uint32_t first = 1; first <= t.RecordCount(); first += block) {
    RowBuilder builder(p.design, t);
    // The builder is handed a pointer, so the one compiled expression is declared outside the loop
    // and outlives the builders that share it.
    if (by_expression) builder.UseExpression(&expression);
    EXPECT_TRUE(
        builder.Build(first, std::min(block, t.RecordCount() - first + 1), rows.get()).ok());
  }
  return rows;
}

TEST(RecordPass, BlocksBuiltApartGiveTheRowsOfOnePass) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  const char* names[] = {"mc donald", "McDonald", "O'NEIL", "oneil", "Smith", "smyth", "", "a"};
  for (int i = 0; i < 40; ++i) {
    rows.push_back(
        {T(names[i % 8]), Value::Number(i % 7 - 3.5), Value::Date(DayFromCivil(1990 + i, 1, 2))});
  }
  std::vector<DesignField> fields = {Field("NAME", 'C', 10), Field("BAL", 'N', 6, 1),
                                     Field("BORN", 'D', 8)};
  fields[2].picked = false;  // listed only
  f.MakeTable(fields, rows);
  f.Config("IGN_SPACES", Value::Logical(true));
  Planned p(f);
  // A block of 1000 covers all 40 records in one pass; blocks of 7 need six builders.
  auto whole = Rows(f, p, 1000);
  auto blocks = Rows(f, p, 7);
  for (size_t r = 0; r < 40; ++r) {
    EXPECT_EQ(whole->Key(r), blocks->Key(r)) << r;
    EXPECT_EQ(whole->parts().Row(r), blocks->parts().Row(r)) << r;
    for (size_t k = 0; k < p.design.kept.size(); ++k)
      EXPECT_EQ(whole->Kept(r, k), blocks->Kept(r, k));
  }
  // The listed date is kept as stored, with its century.
  ASSERT_EQ(p.design.listed.size(), 3u);
  // `listed` holds positions among the kept fields, hence the lookup. Row 39 was made with i = 39,
  // so its date is 2 January of 1990 + 39 = 2029.
  EXPECT_EQ(whole->Kept(39, static_cast<size_t>(p.design.listed[2])), "20290102");
  std::vector<std::string> made;
  std::vector<std::string_view> texts;
  Value scratch;
  // The texts are views, so the buffers and rows behind them have to stay alive until the
  // comparison. For i = 39 the name is number 39 % 8 = 7, "a", which keeps its padding to 10, and
  // the number is 39 % 7 - 3.5 = 0.5, without leading blanks. The date comes out with a two-digit
  // year.
  ListedTexts(p.design, *f.Data().table(), whole->KeptSlot(39), &made, &texts, &scratch);
  EXPECT_EQ(texts, (std::vector<std::string_view>{"a         ", "0.5", "01/02/29"}));
}

TEST(RecordPass, ExpressionKeysGiveTheSameOrderAsTheDirectOnes) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  const char* names[] = {"mc donald", "McDonald", "O'NEIL", "oneil", "Smith", "smyth", "", "a"};
  for (int i = 0; i < 40; ++i) rows.push_back({T(names[i % 8]), Value::Number(i % 7 - 3.5)});
  f.MakeTable({Field("NAME", 'C', 10), Field("BAL", 'N', 6, 1)}, rows);
  f.Config("IGN_SPACES", Value::Logical(true));
  f.Config("IGN_PUNCT", Value::Logical(true));
  Planned p(f);
  auto direct = Rows(f, p, 1000);
  auto by_expression = Rows(f, p, 1000, true);
  EXPECT_EQ(KeyOrder(*direct), KeyOrder(*by_expression));
  // Two empty orders would be equal as well, so the count is checked too.
  EXPECT_EQ(KeyOrder(*direct).size(), 40u);
}

}  // namespace
}  // namespace twin
