// The program's own functions that dBase expression text calls during a
// check run: STRIP, UNTRIM and _UPPER, which the index key expression is
// made of, and COMPARE. Their bodies are the pure functions of
// normalise.h and compare.h.
#ifndef TWIN_ENGINE_CORE_CHECK_FUNCTIONS_H_
#define TWIN_ENGINE_CORE_CHECK_FUNCTIONS_H_

#include "platform/expr/expr.h"

namespace twin {

// Registers STRIP (up to four arguments), UNTRIM (two or three), _UPPER
// (one), COMPARE (any number: a count other than four gives -2) and CCAST
// (a field name of the current table) in *functions, all as functions that
// only read, so that a user's filter may call them.
void RegisterCheckFunctions(ExprFunctions* functions);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_CHECK_FUNCTIONS_H_
