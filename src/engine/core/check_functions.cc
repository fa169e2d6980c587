/*
 * Connects the expression language to the comparison and normalising functions. Each registered
 * callback checks or gathers its arguments, hands them to a pure function and puts the answer
 * straight into the call's result. CCAST also needs a current record: it looks the field up
 * through the call's environment and converts the value read.
 */
#include "engine/core/check_functions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string>

#include "engine/core/compare.h"
#include "engine/core/normalise.h"

namespace twin {
namespace {

// The call's arguments as the pure functions take them; no allocation.
struct CallArgs {
  // The count is cut to the array's size, so the loop cannot write past its end.
  explicit CallArgs(const ExprCall& call) : count(std::min(call.argc(), kExprMaxArgs)) {
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = &call.arg(i);
  }
  // The span points into this object, so it must not outlive it.
  std::span<const Value* const> span() const {
    return std::span<const Value* const>(values.data(), static_cast<size_t>(count));
  }
  std::array<const Value*, kExprMaxArgs> values{};
  int count;
};

}  // namespace

void RegisterCheckFunctions(ExprFunctions* functions) {
  functions->Register(
      "STRIP", 0, 4,
      [](ExprCall& call) {
        CallArgs args(call);
        StripArgs(args.span(), &call.SetText());
        return true;
      },
      ExprEffect::kReadsOnly);
  functions->Register(
      "UNTRIM", 2, 3,
      [](ExprCall& call) {
        CallArgs args(call);
        // A false result turns into a failed call whose message names the function, as in "Text
        // too long in UNTRIM()".
        if (!UntrimArgs(args.span(), &call.SetText())) {
          return call.Fail("Text too long in " + std::string(call.name()) + "()");
        }
        return true;
      },
      ExprEffect::kReadsOnly);
  functions->Register(
      "_UPPER", 1, 1,
      [](ExprCall& call) {
        CallArgs args(call);
        UpperArgs(args.span(), &call.SetText());
        return true;
      },
      ExprEffect::kReadsOnly);
  // The wide argument range lets a wrong count reach CompareArgs, which answers it with a number
  // instead of failing the call.
  functions->Register(
      "COMPARE", 0, kExprMaxArgs,
      [](ExprCall& call) {
        CallArgs args(call);
        call.SetNumber(CompareArgs(args.span()));
        return true;
      },
      ExprEffect::kReadsOnly);
  // CCAST(field name): the comparison text of that field of the current
  // record, by the field's type.
  functions->Register(
      "CCAST", 1, 1,
      [](ExprCall& call) {
        if (!call.arg(0).is_text()) return call.TypeMismatch();
        ExprData* data = call.env().data;
        std::string name = call.arg(0).text();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Blanks at the end are dropped and letters raised before the lookup, so "name  " finds
        // NAME.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Without a data source the handle is -1, and the call fails just as it does for an
        // unknown field.
        int handle = data ? data->FindField("", name) : -1;
        if (handle < 0) return call.Fail("Variable does not exist: " + name);
        Value value;
        std::string error;
        if (!data->ReadField(handle, &value, &error)) return call.Fail(error);
        CcastInto(static_cast<char>(value.type()), value, value.width(), value.decimals(),
                  &call.SetText());
        return true;
      },
      ExprEffect::kReadsOnly);
}

}  // namespace twin
