// Fuzz target for the expression engine: any text is compiled against a
// tiny data set and, when it compiles, evaluated on two records. Neither may
// crash, hang or build a text past the engine's limit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/date.h"
#include "platform/expr/expr.h"

namespace {

using twin::Value;

// The index FindField returns is the handle ReadField switches on, so kNames and the cases must
// keep the same order. The record member picks which of two fixed rows is read.
class TinyData : public twin::ExprData {
 public:
  int FindField(std::string_view alias, std::string_view name) override {
    if (!alias.empty() && alias != "CHK_FILE") return -1;
    static const char* const kNames[] = {"NAME", "ZIP", "BIRTH", "BAL", "ACTIVE", "NOTES"};
    for (int i = 0; i < 6; ++i) {
      if (name == kNames[i]) return i;
    }
    return -1;
  }
  // NOTES is found by name but fails here with an error text, so an expression can compile and
  // still fail when evaluated.
  bool ReadField(int handle, Value* out, std::string* error) override {
    switch (handle) {
      case 0:
        *out = Value::Text(record == 1 ? "Smith     " : "o'neil, j.");
        return true;
      case 1:
        *out = Value::Text(record == 1 ? "53111" : "     ");
        return true;
      case 2:
        *out = Value::Date(record == 1 ? twin::DayFromCivil(1961, 5, 17) : 0);
        return true;
      case 3:
        *out = Value::Number(record == 1 ? 1234.5 : -0.01, 9, 2);
        return true;
      case 4:
        *out = Value::Logical(record == 1);
        return true;
      case 5:
        *error = "memo file missing";
        return false;
    }
    return false;
  }
  bool Deleted() override { return record == 2; }
  int64_t RecNo() override { return record; }
  int record = 1;
};

class TinyVariables : public twin::ExprVariables {
 public:
  // FLT holds expression text that names FLT itself, which tempts an engine that evaluates text
  // into endless recursion.
  bool GetVariable(std::string_view name, Value* out) override {
    if (name == "OIGN_CASE")
      *out = Value::Logical(true);
    else if (name == "KEY_LEN")
      *out = Value::Number(20, 3, 0);
    else if (name == "FLT")
      *out = Value::Text("TYPE(FLT)");
    // Values no table holds, as a careless program might hand over.
    else if (name == "ODD")
      *out = Value::Date(-5);
    else if (name == "NAN")
      *out = Value::Number(std::nan(""));
    else if (name == "HUGE")
      *out = Value::Number(1e308, 20, 40);
    else
      return false;
    return true;
  }
};

// A null value passes, and so does a text of exactly kExprMaxText bytes; one byte more aborts.
void Check(const Value* v) {
  if (v && v->is_text() && v->text().size() > twin::kExprMaxText) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static TinyData data;
  static TinyVariables variables;
  // Built on the first input and kept for all later ones.
  static twin::ExprFunctions* functions = [] {
    auto* f = new twin::ExprFunctions;
    f->Register("UNTRIM", 2, 2, [](twin::ExprCall& c) {
      if (!c.arg(0).is_text() || !c.arg(1).is_number()) return c.TypeMismatch();
      double n = c.arg(1).number();
      // Written as a negated range so that NaN, which fails both comparisons, is refused before
      // the cast to size_t.
      if (!(n >= 0 && n <= 1000)) return c.Fail("bad length");
      std::string& out = c.SetText();
      out.assign(c.arg(0).text());
      // Cuts as well as pads: "53111" with 3 gives "531", with 7 it gains two blanks.
      out.resize(static_cast<size_t>(n), ' ');
      return true;
    });
    return f;
  }();
  twin::ExprEnv env;
  env.data = &data;
  env.variables = &variables;
  env.functions = functions;

  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  // The data object is static and may still stand on record 2 from the previous input; without
  // this reset a result would depend on input order.
  data.record = 1;
  std::unique_ptr<twin::CompiledExpr> e;
  size_t position = 0;
  const twin::Status compiled = twin::CompiledExpr::Compile(text, env, &e, &position);
  if (compiled.ok() != (e != nullptr)) std::abort();
  if (e) {
    Check(e->Evaluate());
    // The same compiled expression runs again on the other row, without a new compile.
    data.record = 2;
    Check(e->Evaluate());
  } else if (compiled.message().empty() || position > size + 1) {
    // A refusal needs a message and a position no greater than size + 1: for 4 bytes, 5 passes and
    // 6 aborts.
    std::abort();
  }
  // Asked for refused texts too, so even those must yield one of the five letters.
  std::string type = twin::ExprType(text, env);
  if (type.size() != 1 || std::string_view("CNDLU").find(type[0]) == std::string_view::npos) {
    std::abort();
  }
  return 0;
}
