// The run-time expression engine: dBase expression text (a record filter, an
// index key, a VALID clause) compiled once into a tree and evaluated on the
// current record as often as needed, without parsing again.
//
// The engine reads data only through the interfaces below, so it knows
// nothing of the table layer: ExprData gives fields of the open work areas,
// ExprVariables the program's variables, ExprFunctions the program's own
// functions called by name. An expression can only read; nothing in the
// language changes data, runs a command or touches a file.
//
// Errors are values, never crashes: compiling reports the position and what
// was wrong; evaluating reports a run-time error (type mismatch, division by
// zero, a text too long, a missing variable) that the caller can show. Both
// come as a Status of code kInvalid whose message is the text to show:
// "message at position N", or the message alone when no position applies.
#ifndef TWIN_PLATFORM_EXPR_EXPR_H_
#define TWIN_PLATFORM_EXPR_EXPR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/value.h"

namespace twin {

class Clock;

// Longest text an expression may build (concatenation, REPLICATE, SPACE,
// padding); longer results are an error.
inline constexpr size_t kExprMaxText = 65535;
// Most text one evaluation may build in all (fields, variables, results of
// operators and functions); past it the evaluation is an error.
inline constexpr size_t kExprMaxWork = size_t{4} << 20;
// Deepest nesting of parentheses, calls and unary operators, and deepest
// tree, an expression may have.
inline constexpr int kExprMaxNesting = 200;
inline constexpr int kExprMaxTreeDepth = 1000;
// Most decimals a computed number remembers for STR() (as a numeric field
// can have at most 15).
inline constexpr int kExprMaxDecimals = 15;
// Most arguments a function call may pass.
inline constexpr int kExprMaxArgs = 16;

// The fields of the open tables, as the expression sees them. A handle is
// found once when the expression is compiled and used for every record.
class ExprData {
 public:
  virtual ~ExprData() = default;
  // Handle (>= 0) of field NAME of the work area ALIAS, or of the current
  // work area when ALIAS is empty; -1 when there is no such field. Names
  // arrive in upper case.
  virtual int FindField(std::string_view alias, std::string_view name) = 0;
  // Reads the field into *out, reusing its text buffer: character and memo
  // fields as text with trailing blanks kept, numeric fields as a number
  // with the field's width and decimals, dates as day numbers (0 when
  // empty), logicals. False (with *error set) when the record cannot be read.
  virtual bool ReadField(int handle, Value* out, std::string* error) = 0;
  // Deletion mark and record number of the current record of the current
  // work area.
  virtual bool Deleted() = 0;
  virtual int64_t RecNo() = 0;
};

// The program's variables, looked up by name at evaluation time.
class ExprVariables {
 public:
  virtual ~ExprVariables() = default;
  // Copies variable NAME (upper case) into *out; false when it does not exist.
  virtual bool GetVariable(std::string_view name, Value* out) = 0;
};

struct ExprEnv;

// One call of a function, as the function sees it: its arguments, a result
// to fill and a way to fail with a message.
class ExprCall {
 public:
  ExprCall(std::string_view name, const Value* const* args, int argc, Value* result,
           const ExprEnv& env, int nesting)
      : name_(name), args_(args), argc_(argc), result_(result), env_(env), nesting_(nesting) {}

  std::string_view name() const { return name_; }
  int argc() const { return argc_; }
  // Argument i, 0-based; an undefined value past the last one.
  const Value& arg(int i) const { return i >= 0 && i < argc_ ? *args_[i] : kMissing; }

  // The result, written in place so that its text buffer is reused from one
  // record to the next. SetText empties the result and returns its text.
  Value& result() { return *result_; }
  std::string& SetText();
  void SetNumber(double n, int width = -1, int decimals = -1);
  void SetDate(int32_t day);
  void SetLogical(bool b);
  void Set(const Value& v);

  // Records a run-time error; returns false so that a function can write
  // `return call.Fail("...")`.
  bool Fail(std::string message);
  // "Type mismatch in NAME()", the common failure.
  bool TypeMismatch();
  const std::string& error() const { return error_; }

  const ExprEnv& env() const { return env_; }
  // How many TYPE() evaluations enclose this call.
  int nesting() const { return nesting_; }

 private:
  static inline const Value kMissing{};
  std::string_view name_;
  const Value* const* args_;
  int argc_;
  Value* result_;
  const ExprEnv& env_;
  int nesting_;
  std::string error_;
};

// A function: computes call.result() from the arguments; false on failure
// (after call.Fail).
using ExprFunction = std::function<bool(ExprCall& call)>;

// Whether a program function only reads (a text helper such as STRIP) or
// may change the program's state (a VALID function that adjusts variables
// and redraws the screen).
enum class ExprEffect { kReadsOnly, kChangesState };

// The program's own functions, registered by name. A program function takes
// precedence over a built-in of the same name.
class ExprFunctions {
 public:
  struct Entry {
    ExprFunction fn;
    int min_args = 0;
    int max_args = 0;
    ExprEffect effect = ExprEffect::kChangesState;
  };
  // Registers (or replaces) NAME, called with min_args to max_args arguments.
  // A function counts as changing state unless registered as kReadsOnly.
  void Register(std::string_view name, int min_args, int max_args, ExprFunction fn,
                ExprEffect effect = ExprEffect::kChangesState);
  // The function of that name (any case), or nullptr.
  const Entry* Find(std::string_view name) const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

// Everything an expression reads. All pointers may be null: without data no
// field is known, without variables no variable, without a clock DATE()
// fails. They must outlive every expression compiled with them.
struct ExprEnv {
  ExprData* data = nullptr;
  ExprVariables* variables = nullptr;
  const ExprFunctions* functions = nullptr;
  Clock* clock = nullptr;
  // For text from outside the program (the user's record filter): program
  // functions that change state are refused when compiling.
  bool reading_only = false;
};

namespace expr_internal {
struct Program;
}

// A compiled expression. Evaluate() runs it on the current record; the
// returned value stays valid until the next Evaluate() or the expression's
// destruction. Not copyable; not for use by two threads at once.
class CompiledExpr {
 public:
  ~CompiledExpr();
  CompiledExpr(const CompiledExpr&) = delete;
  CompiledExpr& operator=(const CompiledExpr&) = delete;

  // Compiles TEXT against ENV (field names are resolved now, against the
  // tables ENV's data shows) into *out, inside NESTING enclosing TYPE()
  // evaluations. On failure *out is null and *position (when given) holds
  // the 1-based position in TEXT where the fault was found, 0 when none
  // applies.
  static Status Compile(std::string_view text, const ExprEnv& env,
                        std::unique_ptr<CompiledExpr>* out, size_t* position = nullptr,
                        int nesting = 0);

  // The value on the current record, or nullptr with error() set and
  // error_position() the position of the failing part (0 when none applies).
  const Value* Evaluate();
  const Status& error() const { return error_; }
  size_t error_position() const { return error_position_; }

 private:
  explicit CompiledExpr(std::unique_ptr<expr_internal::Program> program);
  std::unique_ptr<expr_internal::Program> program_;
  Status error_;
  size_t error_position_ = 0;
};

// TYPE(text): "C", "N", "D" or "L" for the type of the value TEXT has on the
// current record, "U" when the text does not compile or cannot be evaluated.
std::string ExprType(std::string_view text, const ExprEnv& env);

// Compiles and evaluates TEXT once into *out.
Status EvaluateText(std::string_view text, const ExprEnv& env, Value* out);

}  // namespace twin

#endif  // TWIN_PLATFORM_EXPR_EXPR_H_
