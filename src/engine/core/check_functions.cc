#include "engine/core/check_functions.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "engine/core/compare.h"
#include "engine/core/normalise.h"

namespace twin {
namespace {

// The call's arguments as the pure functions take them; no allocation.
struct CallArgs {
  explicit CallArgs(const ExprCall& call) : count(std::min(call.argc(), kExprMaxArgs)) {
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = &call.arg(i);
  }
  std::span<const Value* const> span() const {
    return std::span<const Value* const>(values.data(), static_cast<size_t>(count));
  }
  std::array<const Value*, kExprMaxArgs> values{};
  int count;
};

}  // namespace

void RegisterCheckFunctions(ExprFunctions* functions) {
  functions->Register("STRIP", 0, 4, [](ExprCall& call) {
    CallArgs args(call);
    StripArgs(args.span(), &call.SetText());
    return true;
  });
  functions->Register("UNTRIM", 2, 3, [](ExprCall& call) {
    CallArgs args(call);
    if (!UntrimArgs(args.span(), &call.SetText())) {
      return call.Fail("Text too long in " + std::string(call.name()) + "()");
    }
    return true;
  });
  functions->Register("_UPPER", 1, 1, [](ExprCall& call) {
    CallArgs args(call);
    UpperArgs(args.span(), &call.SetText());
    return true;
  });
  functions->Register("COMPARE", 0, kExprMaxArgs, [](ExprCall& call) {
    CallArgs args(call);
    call.SetNumber(CompareArgs(args.span()));
    return true;
  });
}

}  // namespace twin
