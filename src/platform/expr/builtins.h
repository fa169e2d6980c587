// The run time's own functions: UPPER, SUBSTR, STR, DTOS and the rest. Each
// reads its arguments and writes the result in place (ExprCall).
#ifndef TWIN_PLATFORM_EXPR_BUILTINS_H_
#define TWIN_PLATFORM_EXPR_BUILTINS_H_

#include <string_view>

#include "platform/expr/program.h"

namespace twin::expr_internal {

struct Builtin {
  const char* name;
  int min_args;
  int max_args;
  BuiltinFn fn;
};

// The built-in function NAME (upper case). A name of four letters or more
// also finds the one built-in it begins, as the expression language lets
// function names be shortened (SUBS for SUBSTR); nullptr when none or more than one match.
const Builtin* FindBuiltin(std::string_view name);

}  // namespace twin::expr_internal

#endif  // TWIN_PLATFORM_EXPR_BUILTINS_H_
