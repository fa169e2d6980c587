/*
 * Runs expression text through the expression engine and checks what strip, untrim, _upper and
 * compare give back. A fixture joins one in-memory record, a map of variables and a function table
 * in env_, which Eval and CompiledExpr::Compile take. The main test writes the options to the map,
 * compiles the key expression, then swaps the record's values before evaluating and holds the
 * result against KeyBuilder.
 */
#include "engine/core/check_functions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/normalise.h"
#include "platform/core/date.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// One record of a table, as the expression sees it.
class OneRecord : public ExprData {
 public:
  explicit OneRecord(std::vector<std::pair<std::string, Value>> fields)
      : fields_(std::move(fields)) {}
  void Set(size_t i, Value v) { fields_[i].second = std::move(v); }

  // Matching is exact, case included, and a name with an alias is refused. The position found is
  // the handle that ReadField uses as an unchecked index, so the fields must keep their order.
  int FindField(std::string_view alias, std::string_view name) override {
    if (!alias.empty()) return -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].first == name) return static_cast<int>(i);
    }
    return -1;
  }
  bool ReadField(int handle, Value* out, std::string*) override {
    *out = fields_[static_cast<size_t>(handle)].second;
    return true;
  }
  bool Deleted() override { return false; }
  int64_t RecNo() override { return 1; }

 private:
  std::vector<std::pair<std::string, Value>> fields_;
};

// The check run's variables the key expression reads by name.
class CheckVariables : public ExprVariables {
 public:
  // Lookup is by exact name. The key expression writes oign_case and key_len in lower case, so the
  // test relies on the names arriving here in upper case.
  std::map<std::string, Value, std::less<>> vars;
  bool GetVariable(std::string_view name, Value* out) override {
    auto it = vars.find(name);
    if (it == vars.end()) return false;
    *out = it->second;
    return true;
  }
};

class CheckFunctions : public ::testing::Test {
 protected:
  CheckFunctions()
      : data_({{"LASTNAME", Value::Text("o'Neil    ")},
               {"BIRTH", Value::Date(DayFromCivil(1961, 7, 4))},
               {"BAL", Value::Number(-3.5, 7, 2)},
               {"ACTIVE", Value::Logical(true)}}) {
    RegisterCheckFunctions(&functions_);
    env_.data = &data_;
    env_.variables = &vars_;
    env_.functions = &functions_;
  }

  void SetOptions(const IgnoreOptions& o, int key_len) {
    vars_.vars["OIGN_CASE"] = Value::Logical(o.ign_case);
    vars_.vars["OIGN_SPACE"] = Value::Logical(o.ign_space);
    vars_.vars["OIGN_PUNCT"] = Value::Logical(o.ign_punct);
    vars_.vars["KEY_LEN"] = Value::Number(key_len);
  }

  Value Eval(const std::string& text) {
    Value out;
    // Not a fatal assertion, because gtest allows those only in functions that return void. After
    // a failure the caller still gets the default Value.
    EXPECT_OK(EvaluateText(text, env_, &out)) << text;
    return out;
  }

  OneRecord data_;
  CheckVariables vars_;
  ExprFunctions functions_;
  ExprEnv env_;
};

// The key expression handed to the index store and the key builder give
// the same key, record by record, for every combination of the options.
TEST_F(CheckFunctions, KeyExpressionMatchesTheKeyBuilder) {
  // The order must match data_ and the records below, since the index i serves all three.
  std::vector<PickedField> picked = {
      {"LASTNAME", 'C', 10}, {"BIRTH", 'D', 8}, {"BAL", 'N', 7}, {"ACTIVE", 'L', 1}};
  KeyDesign design = BuildKeyDesign(picked);
  ASSERT_TRUE(design.ok);
  const std::vector<std::vector<Value>> records = {
      {Value::Text("o'Neil    "), Value::Date(DayFromCivil(1961, 7, 4)), Value::Number(-3.5, 7, 2),
       Value::Logical(true)},
      {Value::Text("Mc Donald,"), Value::Date(0), Value::Number(0, 7, 2), Value::Logical(false)},
      {Value::Text("caf\x82  \t. "), Value::Date(DayFromCivil(2000, 2, 29)),
       Value::Number(1234.567, 7, 2), Value::Logical(true)}};
  for (int mask = 0; mask < 8; ++mask) {
    // Mask 5 is binary 101: case and punctuation are ignored, spaces are kept.
    IgnoreOptions o{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    SetOptions(o, design.key_len);
    std::unique_ptr<CompiledExpr> expr;
    ASSERT_OK(CompiledExpr::Compile(design.key_expression, env_, &expr));
    KeyBuilder kb(o, design.key_len);
    for (const std::vector<Value>& rec : records) {
      for (size_t i = 0; i < rec.size(); ++i) data_.Set(i, rec[i]);
      const Value* v = expr->Evaluate();
      ASSERT_TRUE(v) << expr->error().message();
      kb.Begin();
      for (size_t i = 0; i < rec.size(); ++i) kb.Add(picked[i], rec[i]);
      std::string key;
      kb.Finish(&key);
      EXPECT_EQ(v->text(), key) << "options " << mask;
    }
  }
}

// Options left out count as false. A number in place of the text gives an empty text, and the
// evaluation still succeeds.
TEST_F(CheckFunctions, StripWithMissingOptions) {
  EXPECT_EQ(Eval("strip(\"a b.\")").text(), "a b.");
  EXPECT_EQ(Eval("strip(\"a b.\", .t.)").text(), "A B.");
  EXPECT_EQ(Eval("strip(\"a b.\", .f., .t., .t.)").text(), "ab");
  EXPECT_EQ(Eval("strip(5, .t.)").text(), "");
}

TEST_F(CheckFunctions, UntrimAndUpper) {
  EXPECT_EQ(Eval("untrim(\"ABC\", 5)").text(), "ABC  ");
  EXPECT_EQ(Eval("untrim(\"ABC\", 5, \"*\")").text(), "ABC**");
  EXPECT_EQ(Eval("_upper(\"abc-xyz\")").text(), "ABC-XYZ");
  Value out;
  // Eval expects success, so the refused width goes to EvaluateText directly.
  const Status status = EvaluateText("untrim(\"ABC\", 100000000)", env_, &out);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("UNTRIM"), std::string::npos) << status.message();
}

// Errors come back as negative numbers from a successful evaluation: -1 for an empty text, -2 for
// a missing argument or one of the wrong type. A, B and D match in the first call, hence 3.
TEST_F(CheckFunctions, CompareResultsAndErrors) {
  EXPECT_EQ(Eval("compare(\"ABCD\", \"ABXD\", 4, \"\")").number(), 3);
  EXPECT_EQ(Eval("compare(\"AB\", \"\", 2, \"\")").number(), -1);
  EXPECT_EQ(Eval("compare(\"ABCD\", \"ABXD\", 4)").number(), -2);
  EXPECT_EQ(Eval("compare(\"ABCD\", \"ABXD\", \"4\", \"\")").number(), -2);
}

}  // namespace
}  // namespace twin
