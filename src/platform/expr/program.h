// Internal form of a compiled expression: a tree of nodes in one vector, each
// with its own value slot. Slots live as long as the expression, so texts
// built on one record reuse their buffers on the next and the common cases
// evaluate without touching the heap.
#ifndef TWIN_PLATFORM_EXPR_PROGRAM_H_
#define TWIN_PLATFORM_EXPR_PROGRAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/expr/expr.h"

namespace twin::expr_internal {

enum class Op : uint8_t {
  kLiteral,   // slot holds the constant
  kField,     // ref = field handle
  kVariable,  // ref = index into names
  kCall,      // ref = index into callees; args
  kIif,       // a ? b : c, only the chosen branch evaluated
  kAnd,
  kOr,
  kNot,
  kNegate,
  kUnaryPlus,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kPow,
  kEq,       // = (texts: right compared over its own length)
  kExactEq,  // == (whole texts)
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kContains,  // $
};

using BuiltinFn = bool (*)(ExprCall& call);

struct Callee {
  std::string name;  // as the program or the built-in table spells it
  BuiltinFn builtin = nullptr;
  ExprFunction program;
};

struct Node {
  Op op = Op::kLiteral;
  int32_t a = -1, b = -1, c = -1;
  int32_t ref = -1;
  int32_t name = -1;  // index into names, for fields (messages)
  int32_t args_begin = 0, argc = 0;
  uint32_t pos = 0;  // 1-based position in the text, for messages
};

struct Program {
  ExprEnv env;
  int nesting = 0;  // enclosing TYPE() evaluations
  std::vector<Node> nodes;
  std::vector<Value> slots;
  std::vector<int32_t> args;
  std::vector<std::string> names;
  std::vector<Callee> callees;
  int32_t root = -1;
};

// The failure MESSAGE found at the 1-based POSITION of the text (0: none
// applies), as the user reads it.
Status ExprFailure(std::string message, size_t position);

// Parses TEXT into *program; on failure, when it is not a valid expression,
// *position holds where the fault was found.
Status CompileProgram(std::string_view text, const ExprEnv& env, Program* program,
                      size_t* position);

// Evaluates the tree; nullptr with *error and *position set on a run-time
// error.
const Value* EvaluateProgram(Program* program, Status* error, size_t* position);

// TYPE() inside NESTING enclosing TYPE() evaluations.
std::string TypeOfText(std::string_view text, const ExprEnv& env, int nesting);

}  // namespace twin::expr_internal

#endif  // TWIN_PLATFORM_EXPR_PROGRAM_H_
