// Evaluation of the node tree, and the public face of compiled expressions.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/date.h"
#include "platform/expr/expr.h"
#include "platform/expr/program.h"

namespace twin {

// ---- ExprCall ----

std::string& ExprCall::SetText() {
  // Replacing the value only when it is not text yet keeps the string buffer of the previous
  // record, since clearing a std::string normally leaves its capacity in place.
  if (!result_->is_text()) *result_ = Value::Text(std::string());
  result_->mutable_text().clear();
  return result_->mutable_text();
}

// The number is stored unchecked; Evaluator::Call rejects an infinite or NaN result after the
// function returns.
void ExprCall::SetNumber(double n, int width, int decimals) {
  *result_ = Value::Number(n, width, decimals);
}
void ExprCall::SetDate(int32_t day) { *result_ = Value::Date(day); }
void ExprCall::SetLogical(bool b) { *result_ = Value::Logical(b); }
// Text goes through SetText() so that the result's own buffer is refilled instead of being
// replaced along with the whole value.
void ExprCall::Set(const Value& v) {
  if (v.is_text()) {
    SetText().assign(v.text());
  } else {
    *result_ = v;
  }
}

// Only stores the message. It reaches the user when the function also returns false, because
// Evaluator::Call looks at error() just in that case and adds the position there.
bool ExprCall::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool ExprCall::TypeMismatch() { return Fail("Type mismatch in " + std::string(name_) + "()"); }

// ---- ExprFunctions ----

namespace {
// Changes ASCII letters alone, whatever the locale: 'a' (97) becomes 'A' (65), and bytes outside
// a-z stay as they are. Register and Find must both use it, or a name stored in one case would not
// be found in another.
std::string UpperName(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}
}  // namespace

void ExprFunctions::Register(std::string_view name, int min_args, int max_args, ExprFunction fn,
                             ExprEffect effect) {
  Entry e;
  e.fn = std::move(fn);
  e.min_args = min_args;
  e.max_args = max_args;
  e.effect = effect;
  // Assigning through operator[] makes a second registration under the same name replace the
  // first, whatever case either was written in.
  entries_[UpperName(name)] = std::move(e);
}

const ExprFunctions::Entry* ExprFunctions::Find(std::string_view name) const {
  auto it = entries_.find(UpperName(name));
  // The pointer leads into the map. It survives later registrations of other names, but
  // registering the same name again changes the entry it points to.
  return it == entries_.end() ? nullptr : &it->second;
}

namespace expr_internal {

Status ExprFailure(std::string message, size_t position) {
  // Position 0 means that none applies and leaves the message alone; "Division by zero" with
  // position 5 reads "Division by zero at position 5".
  if (position != 0) message += " at position " + std::to_string(position);
  return Status::Error(StatusCode::kInvalid, std::move(message));
}

namespace {

// Bounds for computed dates, both included: 1 January of year 1 to 31 December 9999. The empty
// date, day 0, is handled before this range is checked.
const int32_t kFirstDay = DayFromCivil(1, 1, 1);
const int32_t kLastDay = DayFromCivil(9999, 12, 31);

// Gives an empty text in V with its buffer kept. An operand must not live in V, as its text would
// be gone before it could be copied.
std::string& MakeText(Value* v) {
  if (!v->is_text()) *v = Value::Text(std::string());
  v->mutable_text().clear();
  return v->mutable_text();
}

// Texts under the rule of exact comparison off: the right-hand text is
// compared over its own length, so "ABC" equals "AB" and anything equals "".
int CompareTexts(const std::string& l, const std::string& r) {
  if (r.empty()) return 0;
  size_t n = std::min(l.size(), r.size());
  // memcmp orders by unsigned byte value, so bytes above 127 sort after ASCII whatever the
  // signedness of char.
  int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // The common part is equal here. A shorter left text sorts first, a longer one counts as equal:
  // "AB" against "ABC" gives -1, but "ABC" against "AB" gives 0, so "ABC" > "AB" is false.
  return l.size() < r.size() ? -1 : 0;
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Spelling of an operator for the type mismatch message; node kinds without an operator give "?".
const char* OpName(Op op) {
  switch (op) {
    case Op::kAdd:
      return "+";
    case Op::kSub:
      return "-";
    case Op::kMul:
      return "*";
    case Op::kDiv:
      return "/";
    case Op::kMod:
      return "%";
    case Op::kPow:
      return "**";
    case Op::kEq:
      return "=";
    case Op::kExactEq:
      return "==";
    case Op::kNe:
      return "<>";
    case Op::kLt:
      return "<";
    case Op::kLe:
      return "<=";
    case Op::kGt:
      return ">";
    case Op::kGe:
      return ">=";
    case Op::kContains:
      return "$";
    case Op::kAnd:
      return ".AND.";
    case Op::kOr:
      return ".OR.";
    case Op::kNot:
      return ".NOT.";
    case Op::kNegate:
      return "-";
    case Op::kUnaryPlus:
      return "+";
    case Op::kIif:
      return "IIF()";
    default:
      return "?";
  }
}

// Walks the tree for one evaluation. Results are pointers into the program's slots, so the slot
// vector must not grow or move while one is in use. A null result means that the error and
// position are already set; callers hand it straight up, which keeps the first error and stops the
// walk.
class Evaluator {
 public:
  Evaluator(Program* p, Status* error, size_t* position)
      : p_(p), error_(error), position_(position) {}

  const Value* Eval(int32_t i) {
    const Node& n = p_->nodes[static_cast<size_t>(i)];
    Value* slot = &p_->slots[static_cast<size_t>(i)];
    switch (n.op) {
      case Op::kLiteral:
        // The constant was put in the slot beforehand and is handed out as const; overwriting it
        // would spoil later evaluations.
        return slot;
      case Op::kField: {
        std::string why;
        // Without a data source, or when the reader gives no reason, the message falls back to the
        // field's name.
        if (!p_->env.data || !p_->env.data->ReadField(n.ref, slot, &why)) {
          if (why.empty()) why = "Cannot read field " + p_->names[static_cast<size_t>(n.name)];
          return Fail(n, std::move(why));
        }
        // Text that is merely read counts as well: joining two fields of 100 bytes spends 100 +
        // 100 + 200 = 400.
        if (slot->is_text() && !Spend(n, slot->text().size())) return nullptr;
        return slot;
      }
      case Op::kVariable: {
        const std::string& name = p_->names[static_cast<size_t>(n.ref)];
        // The lookup is by name on every evaluation, so a variable created or changed since
        // compiling is seen.
        if (!p_->env.variables || !p_->env.variables->GetVariable(name, slot)) {
          return Fail(n, "Variable not found: " + name);
        }
        if (slot->is_text() && !Spend(n, slot->text().size())) return nullptr;
        return slot;
      }
      case Op::kCall:
        return Call(n, slot);
      case Op::kIif: {
        const Value* cond = Eval(n.a);
        if (!cond) return nullptr;
        if (!cond->is_logical()) return Mismatch(n);
        // The result is the chosen branch's own slot, not a copy. The other branch is not run, so
        // an error in it, such as a division by zero, does not show.
        return Eval(cond->logical() ? n.b : n.c);
      }
      case Op::kAnd:
      case Op::kOr: {
        const Value* l = Eval(n.a);
        if (!l) return nullptr;
        if (!l->is_logical()) return Mismatch(n);
        // The right side is not evaluated once the left decides.
        if (l->logical() == (n.op == Op::kOr)) {
          *slot = Value::Logical(l->logical());
          return slot;
        }
        // Reached only when the left side leaves the matter open, so the right side's value is the
        // result. A right side of the wrong type goes unnoticed if the left decides: .F. .AND. 5
        // is false, not a mismatch.
        const Value* r = Eval(n.b);
        if (!r) return nullptr;
        if (!r->is_logical()) return Mismatch(n);
        *slot = Value::Logical(r->logical());
        return slot;
      }
      case Op::kNot: {
        const Value* v = Eval(n.a);
        if (!v) return nullptr;
        if (!v->is_logical()) return Mismatch(n);
        *slot = Value::Logical(!v->logical());
        return slot;
      }
      case Op::kNegate: {
        const Value* v = Eval(n.a);
        if (!v) return nullptr;
        if (!v->is_number()) return Mismatch(n);
        *slot = Value::Number(v->number() == 0 ? 0.0 : -v->number(), -1, v->decimals());
        return slot;
      }
      case Op::kUnaryPlus: {
        const Value* v = Eval(n.a);
        if (!v) return nullptr;
        if (!v->is_number()) return Mismatch(n);
        return v;
      }
      default:
        break;
    }
    // The binary operators remain. Both sides are evaluated before their types are checked, left
    // first, so when both would fail the left one's error is reported.
    const Value* l = Eval(n.a);
    if (!l) return nullptr;
    const Value* r = Eval(n.b);
    if (!r) return nullptr;
    switch (n.op) {
      case Op::kAdd:
        return Add(n, *l, *r, slot);
      case Op::kSub:
        return Sub(n, *l, *r, slot);
      case Op::kMul:
      case Op::kDiv:
      case Op::kMod:
      case Op::kPow:
        return Arith(n, *l, *r, slot);
      case Op::kContains: {
        if (!l->is_text() || !r->is_text()) return Mismatch(n);
        // An empty text is contained in nothing; find() alone would report it at offset 0 of
        // whatever text is on the right.
        bool in = !l->text().empty() && r->text().find(l->text()) != std::string::npos;
        *slot = Value::Logical(in);
        return slot;
      }
      default:
        return Relation(n, *l, *r, slot);
    }
  }

 private:
  // Counts text built by this evaluation; false (with the error set) once
  // it passes the limit, so that a wide tree of long texts cannot eat the
  // machine's memory.
  bool Spend(const Node& n, size_t bytes) {
    built_ += bytes;
    // The limit itself is still allowed. It is 4194304 bytes, so 64 texts of 65535 bytes (4194240)
    // pass and a 65th fails.
    if (built_ <= kExprMaxWork) return true;
    Fail(n, "Expression builds too much text");
    return false;
  }

  // Returns null so that callers can write `return Fail(...)`; the position is stored separately
  // as well as in the message.
  const Value* Fail(const Node& n, std::string message) {
    *position_ = n.pos;
    *error_ = ExprFailure(std::move(message), n.pos);
    return nullptr;
  }
  const Value* Mismatch(const Node& n) {
    return Fail(n, std::string("Type mismatch: ") + OpName(n.op));
  }
  const Value* Number(const Node& n, double v, int decimals, Value* slot) {
    // Every arithmetic result passes here, so a NaN, such as a negative number raised to a
    // fractional power, is also reported as overflow.
    if (!std::isfinite(v)) return Fail(n, "Numeric overflow");
    *slot = Value::Number(v, -1, std::min(decimals, kExprMaxDecimals));
    return slot;
  }
  const Value* DateResult(const Node& n, double day, Value* slot) {
    // Written as a negated range test so that NaN fails too. The test must come before the cast,
    // since converting a double outside the range of int32_t is undefined.
    if (!(day >= kFirstDay && day <= kLastDay)) return Fail(n, "Date out of range");
    *slot = Value::Date(static_cast<int32_t>(day));
    return slot;
  }

  const Value* Add(const Node& n, const Value& l, const Value& r, Value* slot) {
    if (l.is_number() && r.is_number()) {
      // The larger count of decimals wins: 1.5 + 2.25 carries 2. An unknown count (-1) gives way
      // to a known one.
      return Number(n, l.number() + r.number(), std::max(l.decimals(), r.decimals()), slot);
    }
    if (l.is_text() && r.is_text()) {
      // Checked before anything is appended, so an oversized result is never built.
      if (l.text().size() + r.text().size() > kExprMaxText) return Fail(n, "Text too long");
      if (!Spend(n, l.text().size() + r.text().size())) return nullptr;
      std::string& out = MakeText(slot);
      out.append(l.text());
      out.append(r.text());
      return slot;
    }
    // Only whole days count, cut toward zero: adding 1.9 moves the date by 1, adding -1.9 by -1.
    if (l.is_date() && r.is_number()) return AddDays(n, l, std::trunc(r.number()), slot);
    if (l.is_number() && r.is_date()) return AddDays(n, r, std::trunc(l.number()), slot);
    return Mismatch(n);
  }

  // An empty date stays empty whatever is added to it.
  const Value* AddDays(const Node& n, const Value& date, double days, Value* slot) {
    if (date.day() == 0) {
      *slot = Value::Date(0);
      return slot;
    }
    return DateResult(n, date.day() + days, slot);
  }

  const Value* Sub(const Node& n, const Value& l, const Value& r, Value* slot) {
    if (l.is_number() && r.is_number()) {
      return Number(n, l.number() - r.number(), std::max(l.decimals(), r.decimals()), slot);
    }
    if (l.is_text() && r.is_text()) {
      // The left text's trailing blanks move to the end of the result.
      const std::string& a = l.text();
      // KEEP is the length without trailing blanks, 0 for a text of blanks only. "AB  " - "CD" has
      // keep 2 and gives "AB", "CD" and then 4 - 2 = 2 blanks: "ABCD  ".
      size_t keep = a.find_last_not_of(' ');
      keep = keep == std::string::npos ? 0 : keep + 1;
      if (a.size() + r.text().size() > kExprMaxText) return Fail(n, "Text too long");
      if (!Spend(n, a.size() + r.text().size())) return nullptr;
      std::string& out = MakeText(slot);
      out.append(a, 0, keep);
      out.append(r.text());
      out.append(a.size() - keep, ' ');
      return slot;
    }
    if (l.is_date() && r.is_number()) return AddDays(n, l, -std::trunc(r.number()), slot);
    if (l.is_date() && r.is_date()) {
      // Widening to double before subtracting avoids integer overflow. An empty date takes part as
      // day 0.
      return Number(n, static_cast<double>(l.day()) - r.day(), 0, slot);
    }
    return Mismatch(n);
  }

  const Value* Arith(const Node& n, const Value& l, const Value& r, Value* slot) {
    if (!l.is_number() || !r.is_number()) return Mismatch(n);
    double a = l.number(), b = r.number();
    switch (n.op) {
      case Op::kMul: {
        // Decimals add up as in written multiplication: 2 and 3 give 5, which Number() caps at 15.
        // If either count is unknown, so is the product's.
        int d = l.decimals() >= 0 && r.decimals() >= 0 ? l.decimals() + r.decimals() : -1;
        return Number(n, a * b, d, slot);
      }
      case Op::kDiv:
        if (b == 0) return Fail(n, "Division by zero");
        return Number(n, a / b, -1, slot);
      case Op::kMod:
        if (b == 0) return Fail(n, "Division by zero");
        // fmod takes the sign of the left operand: -7 % 3 is -1, not 2.
        return Number(n, std::fmod(a, b), std::max(l.decimals(), r.decimals()), slot);
      default:
        return Number(n, std::pow(a, b), -1, slot);
    }
  }

  const Value* Relation(const Node& n, const Value& l, const Value& r, Value* slot) {
    // Nothing is converted for a comparison: both sides must have the same type, and two undefined
    // values do not compare either.
    if (l.type() != r.type() || l.is_undefined()) return Mismatch(n);
    int c = 0;
    switch (l.type()) {
      case ValueType::kText:
        // For texts == needs equal length and content, so it bypasses CompareTexts. For the other
        // types it falls through to the same test as =.
        if (n.op == Op::kExactEq) {
          *slot = Value::Logical(l.text() == r.text());
          return slot;
        }
        c = CompareTexts(l.text(), r.text());
        break;
      case ValueType::kNumber:
        c = Sign(l.number() - r.number());
        break;
      case ValueType::kDate:
        c = l.day() < r.day() ? -1 : l.day() > r.day() ? 1 : 0;
        break;
      case ValueType::kLogical:
        // False sorts before true: .F. < .T. gives 0 - 1 = -1.
        c = static_cast<int>(l.logical()) - static_cast<int>(r.logical());
        break;
      case ValueType::kUndefined:
        break;
    }
    bool b = false;
    switch (n.op) {
      case Op::kEq:
      case Op::kExactEq:
        b = c == 0;
        break;
      case Op::kNe:
        b = c != 0;
        break;
      case Op::kLt:
        b = c < 0;
        break;
      case Op::kLe:
        b = c <= 0;
        break;
      case Op::kGt:
        b = c > 0;
        break;
      case Op::kGe:
        b = c >= 0;
        break;
      default:
        break;
    }
    *slot = Value::Logical(b);
    return slot;
  }

  const Value* Call(const Node& n, Value* slot) {
    // Holds pointers to the arguments' slots, not copies. The array is fixed, so a call node must
    // not have more than kExprMaxArgs arguments.
    const Value* argv[kExprMaxArgs];
    for (int32_t k = 0; k < n.argc; ++k) {
      const Value* v = Eval(p_->args[static_cast<size_t>(n.args_begin + k)]);
      if (!v) return nullptr;
      argv[k] = v;
    }
    const Callee& callee = p_->callees[static_cast<size_t>(n.ref)];
    ExprCall call(callee.name, argv, n.argc, slot, p_->env, p_->nesting);
    // A callee holds either a built-in pointer or a program function; the built-in runs if it is
    // set. Both write their result straight into this node's slot.
    bool ok = callee.builtin ? callee.builtin(call) : callee.program(call);
    if (!ok) {
      std::string why = call.error();
      if (why.empty()) why = "Error in " + callee.name + "()";
      return Fail(n, std::move(why));
    }
    // The function wrote to the slot without passing Number() or Spend(), so the limits on length,
    // total text and finite numbers are applied to its result here.
    if (slot->is_text()) {
      if (slot->text().size() > kExprMaxText) {
        return Fail(n, "Text too long in " + callee.name + "()");
      }
      if (!Spend(n, slot->text().size())) return nullptr;
    }
    if (slot->is_number() && !std::isfinite(slot->number())) {
      return Fail(n, "Numeric overflow in " + callee.name + "()");
    }
    return slot;
  }

  Program* p_;
  Status* error_;
  size_t* position_;
  size_t built_ = 0;
};

}  // namespace

const Value* EvaluateProgram(Program* program, Status* error, size_t* position) {
  *error = Status::Ok();
  *position = 0;
  // A fresh Evaluator starts the text count at zero, so the limit holds for one evaluation and not
  // for the life of the expression.
  Evaluator ev(program, error, position);
  return ev.Eval(program->root);
}

// TYPE() may call itself through a variable that holds its own call; the
// chain is cut here.
constexpr int kMaxTypeNesting = 16;

std::string TypeOfText(std::string_view text, const ExprEnv& env, int nesting) {
  // Levels 0 to 15 are evaluated and level 16 answers "U". The level travels with the compiled
  // program to ExprCall::nesting(), from where a nested TYPE() can pass it on.
  if (nesting >= kMaxTypeNesting) return "U";
  std::unique_ptr<CompiledExpr> e;
  // A text that does not compile is of type "U"; the reason is not shown.
  if (!CompiledExpr::Compile(text, env, &e, nullptr, nesting + 1).ok()) return "U";
  const Value* v = e->Evaluate();
  if (!v) return "U";
  // The enumerators of ValueType are the type letters themselves. The letter is copied into the
  // string before E, which owns the value, is destroyed.
  return std::string(1, static_cast<char>(v->type()));
}

}  // namespace expr_internal

// ---- CompiledExpr ----

CompiledExpr::CompiledExpr(std::unique_ptr<expr_internal::Program> program)
    : program_(std::move(program)) {}

// Defined here because the header only declares Program, and the unique_ptr needs the complete
// type to delete it.
CompiledExpr::~CompiledExpr() = default;

Status CompiledExpr::Compile(std::string_view text, const ExprEnv& env,
                             std::unique_ptr<CompiledExpr>* out, size_t* position, int nesting) {
  // Cleared first so that a failed compile cannot leave an earlier expression in *out.
  out->reset();
  size_t local = 0;
  if (!position) position = &local;
  auto program = std::make_unique<expr_internal::Program>();
  program->nesting = nesting;
  Status status = expr_internal::CompileProgram(text, env, program.get(), position);
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  if (status.ok()) out->reset(new CompiledExpr(std::move(program)));
  return status;
}

const Value* CompiledExpr::Evaluate() {
  // Each run overwrites the error and position of the run before, so they describe the latest
  // evaluation only.
  return expr_internal::EvaluateProgram(program_.get(), &error_, &error_position_);
}

std::string ExprType(std::string_view text, const ExprEnv& env) {
  return expr_internal::TypeOfText(text, env, 0);
}

Status EvaluateText(std::string_view text, const ExprEnv& env, Value* out) {
  std::unique_ptr<CompiledExpr> e;
  Status status = CompiledExpr::Compile(text, env, &e);
  if (!status.ok()) return status;
  const Value* v = e->Evaluate();
  // Both the error and the value belong to E and are copied out before it is destroyed. On either
  // failure *out keeps what it held.
  if (!v) return e->error();
  *out = *v;
  return Status::Ok();
}

}  // namespace twin
