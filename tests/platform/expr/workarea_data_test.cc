/*
 * Runs expressions against real tables to check how field names, aliases, record numbers and
 * deletion marks reach the evaluator. The fixture creates the tables, opens them in two work areas
 * and puts a data adapter over those areas into the expression environment. Tests then either
 * evaluate text in one go or keep a compiled expression while the current record, or the table
 * itself, changes beneath it.
 */
#include "platform/expr/workarea_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/expr/fake_data.h"
#include "support/mem_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// Time stands still here: every call gives 15 March 2024 and sleeping returns at once, so results
// do not depend on the day or speed of a run.
class DayClock : public Clock {
 public:
  int64_t NowMs() override { return 0; }
  LocalTime Now() override { return LocalTime{2024, 3, 15}; }
  void SleepMs(int64_t) override {}
};

// Two small tables made through the table layer, in memory: PEOPLE with one
// field of each type, open in area 1, and TOWNS open in area 2 under the
// alias TOWNS.
class WorkAreaDataTest : public ::testing::Test {
 protected:
  // The directory and environment must exist before a table is made, and the tables before they
  // are opened. Area 1 is selected last, which makes PEOPLE the current area, where names without
  // an alias are looked up.
  void SetUp() override {
    host_.PutDir(dir_);
    env_ = DbEnv{&host_, &clock_};

    // The second record holds the edge cases: an empty date (day 0), a negative balance, a false
    // flag and an empty memo.
    MakeTable(dir_ + "/PEOPLE.DBF",
              {{"LASTNAME", 'C', 10, 0},
               {"BIRTH", 'D', 8, 0},
               {"BAL", 'N', 9, 2},
               {"RATE", 'F', 6, 3},
               {"ACTIVE", 'L', 1, 0},
               {"NOTES", 'M', 10, 0}},
              {{Value::Text("Smith"), Value::Date(DayFromCivil(1961, 5, 17)), Value::Number(1234.5),
                Value::Number(1.25), Value::Logical(true), Value::Text("first memo")},
               {Value::Text("jones"), Value::Date(0), Value::Number(-7), Value::Number(0),
                Value::Logical(false), Value::Text("")}});
    MakeTable(dir_ + "/TOWNS.DBF", {{"TOWN", 'C', 12, 0}}, {{Value::Text("Springfield")}});

    areas_ = std::make_unique<WorkAreas>(env_);
    ASSERT_TRUE(areas_->Select(2));
    ASSERT_TRUE(areas_->Use(dir_ + "/TOWNS.DBF", "TOWNS", UseMode::kExclusive).ok());
    ASSERT_TRUE(areas_->Area(2)->GoTop().ok());
    ASSERT_TRUE(areas_->Select(1));
    // The alias differs from the file name, so a test that reads through chk_file shows that the
    // alias given here is what counts.
    ASSERT_TRUE(areas_->Use(dir_ + "/PEOPLE.DBF", "CHK_FILE", UseMode::kExclusive).ok());
    ASSERT_TRUE(areas_->Current().GoTop().ok());
    data_ = std::make_unique<WorkAreaData>(areas_.get());
    expr_env_.data = data_.get();
  }
  // The adapter was built on a plain pointer to the work areas, so it goes first.
  void TearDown() override {
    data_.reset();
    areas_.reset();
  }

  // Each record lists its values in field order. The table is closed at the end because the tests
  // open the same path again for exclusive use.
  void MakeTable(const std::string& path, const std::vector<DbfFieldSpec>& fields,
                 const std::vector<std::vector<Value>>& records) {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Create(env_, path, fields, false, &t).ok());
    for (const auto& rec : records) {
      ASSERT_TRUE(t->AppendBlank().ok());
      for (size_t i = 0; i < rec.size(); ++i) {
        ASSERT_TRUE(t->PutField(static_cast<int>(i), rec[i]).ok());
      }
    }
    ASSERT_TRUE(t->Close().ok());
  }

  // Compiles anew on each call, so names are looked up in the areas as they are at that moment.
  std::string Eval(std::string_view text) { return testing::EvalText(text, expr_env_); }

  // The host and clock are declared before the areas because the environment points to both.
  // Members are destroyed in reverse order, so they outlive whatever uses them.
  MemHost host_;  // the tables live in memory only
  std::string dir_ = "/tables";
  DayClock clock_;
  DbEnv env_;
  std::unique_ptr<WorkAreas> areas_;
  std::unique_ptr<WorkAreaData> data_;
  ExprEnv expr_env_;
};

TEST_F(WorkAreaDataTest, FieldsOfEachType) {
  EXPECT_EQ(Eval("LASTNAME"), "C:\"Smith     \"");
  EXPECT_EQ(Eval("BIRTH"), "D:19610517");
  // Without a width, STR takes the layout of the field: 9 columns and 2 decimals for BAL.
  EXPECT_EQ(Eval("STR(BAL)"), "C:\"  1234.50\"");
  EXPECT_EQ(Eval("STR(RATE)"), "C:\" 1.250\"");  // a float field is numeric
  EXPECT_EQ(Eval("ACTIVE"), "L:.T.");
  EXPECT_EQ(Eval("NOTES"), "C:\"first memo\"");
  EXPECT_EQ(Eval("TYPE('NOTES') + TYPE('RATE') + TYPE('BIRTH')"), "C:\"CND\"");
}

// The key is compiled once and must read the current record at each evaluation. Its parts have
// fixed widths, 10 + 8 + 9 + 1 = 28 characters, so the empty date of the second record has to fill
// its 8 places with blanks.
TEST_F(WorkAreaDataTest, OneCompiledKeyFollowsTheRecords) {
  std::unique_ptr<CompiledExpr> key;
  ASSERT_OK(CompiledExpr::Compile("UPPER(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\"))",
                                  expr_env_, &key));
  const Value* v = key->Evaluate();
  ASSERT_NE(v, nullptr) << key->error().message();
  EXPECT_EQ(v->text(), "SMITH     19610517  1234.50T");
  ASSERT_TRUE(areas_->Current().Skip(1).ok());
  v = key->Evaluate();
  ASSERT_NE(v, nullptr) << key->error().message();
  EXPECT_EQ(v->text(), "JONES     " + std::string(8, ' ') + "    -7.00" + "F");
}

// Aliases and field names match in any letter case. An unknown alias or an unopened area fails at
// compile time and leaves the result pointer null.
TEST_F(WorkAreaDataTest, AliasFieldOfAnotherArea) {
  EXPECT_EQ(Eval("TRIM(towns->town) + '/' + TRIM(chk_file->lastname)"), "C:\"Springfield/Smith\"");
  EXPECT_EQ(Eval("TOWNS->NOSUCH"), "ERR:Unknown field: TOWNS->NOSUCH");
  std::unique_ptr<CompiledExpr> e;
  EXPECT_FALSE(CompiledExpr::Compile("NOWHERE->TOWN", expr_env_, &e).ok());
  EXPECT_EQ(e, nullptr);
  // Area letters: B is area 2.
  EXPECT_EQ(Eval("b->town"), "C:\"Springfield \"");
  EXPECT_FALSE(CompiledExpr::Compile("C->TOWN", expr_env_, &e).ok());
  EXPECT_EQ(e, nullptr);
  // TOWN is not a field of the current area, so it is taken for a variable.
  EXPECT_EQ(Eval("TOWN"), "ERR:Variable not found: TOWN");
}

// Compiled while record 1 is current, then evaluated on record 2 and again on record 1, so neither
// function may keep a value from compile time. Deleting only marks the record.
TEST_F(WorkAreaDataTest, DeletedAndRecnoOfTheCurrentRecord) {
  std::unique_ptr<CompiledExpr> e;
  ASSERT_OK(CompiledExpr::Compile("STR(RECNO(),1) + IIF(DELETED(), '*', ' ')", expr_env_, &e));
  ASSERT_TRUE(areas_->Current().GoTo(2).ok());
  ASSERT_TRUE(areas_->Current().Delete().ok());
  EXPECT_EQ(e->Evaluate()->text(), "2*");
  ASSERT_TRUE(areas_->Current().GoTo(1).ok());
  EXPECT_EQ(e->Evaluate()->text(), "1 ");
}

TEST_F(WorkAreaDataTest, EmptyDateFieldGivesBlanks) {
  ASSERT_TRUE(areas_->Current().GoTo(2).ok());
  EXPECT_EQ(Eval("DTOS(BIRTH)"), "C:\"        \"");
  EXPECT_EQ(Eval("EMPTY(BIRTH)"), "L:.T.");
}

// A compiled expression outliving its table reports it instead of reading
// whatever now sits in the area.
TEST_F(WorkAreaDataTest, ClosedAreaIsAnErrorNotAStaleRead) {
  std::unique_ptr<CompiledExpr> e;
  ASSERT_OK(CompiledExpr::Compile("TOWNS->TOWN", expr_env_, &e));
  // The new table goes into the same area under the same alias, with a field in the same first
  // position. Neither area number, alias nor field index can tell the two tables apart, so the
  // expression must notice the change of table itself.
  ASSERT_TRUE(areas_->Select(2));
  ASSERT_TRUE(areas_->CloseArea().ok());
  MakeTable(dir_ + "/OTHER.DBF", {{"CODE", 'N', 3, 0}}, {{Value::Number(7)}});
  ASSERT_TRUE(areas_->Use(dir_ + "/OTHER.DBF", "TOWNS", UseMode::kExclusive).ok());
  EXPECT_EQ(e->Evaluate(), nullptr);
  EXPECT_EQ(testing::WhatFailed(e->error(), e->error_position()),
            "Field no longer available: TOWNS->TOWN");
}

}  // namespace
}  // namespace twin
