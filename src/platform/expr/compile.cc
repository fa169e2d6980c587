// Lexer and recursive-descent parser: dBase expression text to the node tree.
//
// Precedence, lowest first: .OR.; .AND.; .NOT. (also !); the relations
// = == <> # != < <= > >= $; + -; * / %; ** ^; unary - and +. Operators of one
// level group from the left.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/expr/builtins.h"
#include "platform/expr/program.h"

namespace twin::expr_internal {
namespace {

// One value per kind of token, not per spelling: <>, # and != all lex to kNe, ** and ^ to kPower,
// ! and .NOT. to kNot. The parser therefore never looks at how an operator was written.
enum class Tok {
  kEnd,
  kNumber,
  kText,
  kLogical,
  kName,
  kLParen,
  kRParen,
  kComma,
  kArrow,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPercent,
  kPower,
  kEq,
  kExactEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kAnd,
  kOr,
  kNot,
};

// text is a view into the expression being compiled, so a token must not outlive that text. For a
// quoted text it leaves out the delimiters. logical, number and decimals mean something only for
// the kinds that set them.
struct Token {
  Tok kind = Tok::kEnd;
  size_t pos = 0;  // 0-based offset of its first character
  std::string_view text;
  bool logical = false;
  double number = 0.0;
  int decimals = 0;
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters alone and ignores the locale. Names and dotted words go through here before
// any comparison, which is what makes them case-blind.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}

// One-pass parser with a single token of lookahead in tok_. Each Parse method starts with tok_ on
// its first token and leaves it on the first token it did not use. It returns the index of the
// node it built, or -1 once a failure is recorded.
class Parser {
 public:
  Parser(std::string_view text, const ExprEnv& env, Program* program, Status* error,
         size_t* position)
      : text_(text), env_(env), p_(program), error_(error), position_(position) {}

  // Checks that the whole text was used: in "1 2" ParseOr stops after the 1, and the leftover
  // token becomes "Operator expected" at position 3. The root is stored only on full success.
  bool Run() {
    if (!Next()) return false;
    if (tok_.kind == Tok::kEnd) return Fail(0, "Empty expression");
    int32_t root = ParseOr();
    if (root < 0) return false;
    if (tok_.kind != Tok::kEnd) {
      return Fail(tok_.pos + 1, tok_.kind == Tok::kRParen ? "Unbalanced )" : "Operator expected");
    }
    p_->root = root;
    return true;
  }

 private:
  // Keeps the first failure only, so the message nearest the cause survives while callers unwind.
  // Positions are 1-based; 0 is used for an empty expression, which has no character to point at.
  bool Fail(size_t position, std::string message) {
    if (!failed_) {
      failed_ = true;
      *position_ = position;
      *error_ = ExprFailure(std::move(message), position);
    }
    return false;
  }
  int32_t FailNode(size_t position, std::string message) {
    Fail(position, std::move(message));
    return -1;
  }

  // Reads the next token into tok_; false on a lexical error.
  bool Next() {
    size_t i = at_;
    while (i < text_.size() &&
           (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r' || text_[i] == '\n')) {
      ++i;
    }
    // Clears the values of the previous token, so the end of the text yields kEnd with empty text.
    tok_ = Token();
    tok_.pos = i;
    if (i >= text_.size()) {
      at_ = i;
      return true;
    }
    char c = text_[i];
    // One character of lookahead, enough for the two-character operators and for telling .5 from
    // .T.; the NUL stands in at the end of the text.
    char d = i + 1 < text_.size() ? text_[i + 1] : '\0';
    auto op = [&](Tok kind, size_t len) {
      tok_.kind = kind;
      tok_.text = text_.substr(i, len);
      at_ = i + len;
      return true;
    };
    if (IsDigit(c) || (c == '.' && IsDigit(d))) return LexNumber(i);
    if (c == '.') return LexDotWord(i);
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < text_.size() && IsNameChar(text_[j])) ++j;
      return op(Tok::kName, j - i);
    }
    // The closing delimiter is the next matching character, with no escape form. A text holding
    // one kind of quote has to be written with another, as in [it's "so"].
    if (c == '"' || c == '\'' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = text_.find(close, i + 1);
      if (end == std::string_view::npos) return Fail(i + 1, "Unterminated text");
      tok_.kind = Tok::kText;
      tok_.text = text_.substr(i + 1, end - i - 1);
      at_ = end + 1;
      return true;
    }
    switch (c) {
      case '(':
        return op(Tok::kLParen, 1);
      case ')':
        return op(Tok::kRParen, 1);
      case ',':
        return op(Tok::kComma, 1);
      case '+':
        return op(Tok::kPlus, 1);
      case '-':
        // The pair -> is taken as an arrow wherever it appears, so a minus directly followed by >
        // never reaches the parser as two operators.
        return d == '>' ? op(Tok::kArrow, 2) : op(Tok::kMinus, 1);
      case '*':
        return d == '*' ? op(Tok::kPower, 2) : op(Tok::kStar, 1);
      case '^':
        return op(Tok::kPower, 1);
      case '/':
        return op(Tok::kSlash, 1);
      case '%':
        return op(Tok::kPercent, 1);
      case '=':
        return d == '=' ? op(Tok::kExactEq, 2) : op(Tok::kEq, 1);
      case '#':
        return op(Tok::kNe, 1);
      case '!':
        return d == '=' ? op(Tok::kNe, 2) : op(Tok::kNot, 1);
      case '<':
        if (d == '>') return op(Tok::kNe, 2);
        return d == '=' ? op(Tok::kLe, 2) : op(Tok::kLt, 1);
      case '>':
        return d == '=' ? op(Tok::kGe, 2) : op(Tok::kGt, 1);
      case '$':
        return op(Tok::kDollar, 1);
      default:
        break;
    }
    // Control and non-ASCII bytes are shown by number. The cast to unsigned char keeps a byte such
    // as 0xE9 at 233 where char is signed.
    std::string shown = (c >= 32 && c < 127)
                            ? std::string(1, c)
                            : "code " + std::to_string(static_cast<unsigned char>(c));
    return Fail(i + 1, "Unexpected character: " + shown);
  }

  // Reads digits, then an optional point and more digits. There is no sign, which ParseUnary
  // handles, and no exponent: 1E5 lexes as the number 1 followed by the name E5. "12.50" gives
  // 12.5 with decimals 2, and "7." gives 7 with decimals 0.
  bool LexNumber(size_t i) {
    size_t j = i;
    while (j < text_.size() && IsDigit(text_[j])) ++j;
    int decimals = 0;
    // A point followed by a letter belongs to the next word (1.AND.2).
    if (j < text_.size() && text_[j] == '.' &&
        !(j + 1 < text_.size() && IsNameStart(text_[j + 1]))) {
      ++j;
      while (j < text_.size() && IsDigit(text_[j])) {
        ++j;
        ++decimals;
      }
    }
    // strtod needs a terminated string, which a view into the middle of the expression is not.
    std::string digits(text_.substr(i, j - i));
    tok_.kind = Tok::kNumber;
    tok_.text = text_.substr(i, j - i);
    tok_.number = std::strtod(digits.c_str(), nullptr);
    // Caps the recorded count of decimals only; the value itself was converted from all the
    // digits.
    tok_.decimals = std::min(decimals, kExprMaxDecimals);
    if (!std::isfinite(tok_.number)) return Fail(i + 1, "Number too large");
    at_ = j;
    return true;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  bool LexDotWord(size_t i) {
    size_t j = i + 1;
    while (j < text_.size() && IsNameStart(text_[j])) ++j;
    // The word needs at least one letter and its closing point. In ".AND" the scan runs off the
    // end, so the error points at the opening point.
    if (j >= text_.size() || text_[j] != '.' || j == i + 1) {
      return Fail(i + 1, "Unexpected character: .");
    }
    std::string word = Upper(text_.substr(i + 1, j - i - 1));
    tok_.text = text_.substr(i, j - i + 1);
    at_ = j + 1;
    if (word == "T" || word == "Y") {
      tok_.kind = Tok::kLogical;
      tok_.logical = true;
    } else if (word == "F" || word == "N") {
      tok_.kind = Tok::kLogical;
      tok_.logical = false;
    } else if (word == "AND") {
      tok_.kind = Tok::kAnd;
    } else if (word == "OR") {
      tok_.kind = Tok::kOr;
    } else if (word == "NOT") {
      tok_.kind = Tok::kNot;
    } else {
      return Fail(i + 1, "Unknown operator: " + std::string(tok_.text));
    }
    return true;
  }

  // Appends a node (and its slot); -1 when the tree grows too deep.
  int32_t Add(const Node& n, Value slot = Value()) {
    // A leaf has depth 1, a parent one more than its deepest child. This catches what Nest cannot:
    // 1+1+1+... is parsed by a loop without recursion, yet its tree gets one level deeper with
    // each operator.
    int d = 1;
    for (int32_t child : {n.a, n.b, n.c}) {
      if (child >= 0) d = std::max(d, depth_[static_cast<size_t>(child)] + 1);
    }
    // A call keeps its children in the args table, so that range must be filled before the call
    // node is added.
    for (int32_t k = 0; k < n.argc; ++k) {
      int32_t child = p_->args[static_cast<size_t>(n.args_begin + k)];
      d = std::max(d, depth_[static_cast<size_t>(child)] + 1);
    }
    if (d > kExprMaxTreeDepth) return FailNode(n.pos, "Expression too complex");
    p_->nodes.push_back(n);
    p_->slots.push_back(std::move(slot));
    depth_.push_back(d);
    return static_cast<int32_t>(p_->nodes.size() - 1);
  }

  // The node carries the operator's own position, not that of its left operand.
  int32_t Binary(Op op, size_t pos, int32_t a, int32_t b) {
    Node n;
    n.op = op;
    n.a = a;
    n.b = b;
    n.pos = static_cast<uint32_t>(pos + 1);
    return Add(n);
  }

  // Guards recursion: parentheses, calls and unary operators.
  struct Nest {
    explicit Nest(Parser* p) : p(p) { ++p->nesting_; }
    ~Nest() { --p->nesting_; }
    bool ok() const { return p->nesting_ <= kExprMaxNesting; }
    Parser* p;
  };

  // Entry point for the whole expression, each parenthesis and each argument, so the one guard
  // here covers all three. A call argument costs two levels, one in ParseCall and one here.
  int32_t ParseOr() {
    Nest nest(this);
    if (!nest.ok()) return FailNode(tok_.pos + 1, "Expression too complex");
    int32_t left = ParseAnd();
    while (left >= 0 && tok_.kind == Tok::kOr) {
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParseAnd();
      if (right < 0) return -1;
      left = Binary(Op::kOr, pos, left, right);
    }
    return left;
  }

  int32_t ParseAnd() {
    int32_t left = ParseNot();
    while (left >= 0 && tok_.kind == Tok::kAnd) {
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParseNot();
      if (right < 0) return -1;
      left = Binary(Op::kAnd, pos, left, right);
    }
    return left;
  }

  // Sits above the relations, so .NOT. A = B negates the whole comparison. The reverse, A = .NOT.
  // B, fails in ParsePrimary, because an operand of a relation cannot begin with .NOT. unless it
  // is parenthesized.
  int32_t ParseNot() {
    if (tok_.kind != Tok::kNot) return ParseRelation();
    Nest nest(this);
    if (!nest.ok()) return FailNode(tok_.pos + 1, "Expression too complex");
    size_t pos = tok_.pos;
    if (!Next()) return -1;
    int32_t operand = ParseNot();
    if (operand < 0) return -1;
    Node n;
    n.op = Op::kNot;
    n.a = operand;
    n.pos = static_cast<uint32_t>(pos + 1);
    return Add(n);
  }

  // Relations chain from the left: 1 < 2 = .T. compares the result of 1 < 2 with .T. Operand types
  // are not checked here.
  int32_t ParseRelation() {
    int32_t left = ParseSum();
    for (;;) {
      if (left < 0) return -1;
      Op op;
      switch (tok_.kind) {
        case Tok::kEq:
          op = Op::kEq;
          break;
        case Tok::kExactEq:
          op = Op::kExactEq;
          break;
        case Tok::kNe:
          op = Op::kNe;
          break;
        case Tok::kLt:
          op = Op::kLt;
          break;
        case Tok::kLe:
          op = Op::kLe;
          break;
        case Tok::kGt:
          op = Op::kGt;
          break;
        case Tok::kGe:
          op = Op::kGe;
          break;
        case Tok::kDollar:
          op = Op::kContains;
          break;
        default:
          return left;
      }
      // The position has to be saved before Next() replaces tok_.
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParseSum();
      if (right < 0) return -1;
      left = Binary(op, pos, left, right);
    }
  }

  int32_t ParseSum() {
    int32_t left = ParseProduct();
    while (left >= 0 && (tok_.kind == Tok::kPlus || tok_.kind == Tok::kMinus)) {
      Op op = tok_.kind == Tok::kPlus ? Op::kAdd : Op::kSub;
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParseProduct();
      if (right < 0) return -1;
      left = Binary(op, pos, left, right);
    }
    return left;
  }

  int32_t ParseProduct() {
    int32_t left = ParsePower();
    while (left >= 0 &&
           (tok_.kind == Tok::kStar || tok_.kind == Tok::kSlash || tok_.kind == Tok::kPercent)) {
      Op op = tok_.kind == Tok::kStar ? Op::kMul : tok_.kind == Tok::kSlash ? Op::kDiv : Op::kMod;
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParsePower();
      if (right < 0) return -1;
      left = Binary(op, pos, left, right);
    }
    return left;
  }

  // Both operands come from ParseUnary, so a sign binds tighter than the power: -2**2 is (-2)**2,
  // or 4, and 2**-1 needs no parentheses. Grouping from the left makes 2**3**2 equal 8**2, or 64.
  int32_t ParsePower() {
    int32_t left = ParseUnary();
    while (left >= 0 && tok_.kind == Tok::kPower) {
      size_t pos = tok_.pos;
      if (!Next()) return -1;
      int32_t right = ParseUnary();
      if (right < 0) return -1;
      left = Binary(Op::kPow, pos, left, right);
    }
    return left;
  }

  // Recurses for repeated signs, so 5--3 reads as 5 minus (negated 3), or 8.
  int32_t ParseUnary() {
    if (tok_.kind != Tok::kMinus && tok_.kind != Tok::kPlus) return ParsePrimary();
    Nest nest(this);
    if (!nest.ok()) return FailNode(tok_.pos + 1, "Expression too complex");
    Op op = tok_.kind == Tok::kMinus ? Op::kNegate : Op::kUnaryPlus;
    size_t pos = tok_.pos;
    if (!Next()) return -1;
    int32_t operand = ParseUnary();
    if (operand < 0) return -1;
    Node n;
    n.op = op;
    n.a = operand;
    n.pos = static_cast<uint32_t>(pos + 1);
    return Add(n);
  }

  // The value goes into the node's own slot, not into the node.
  int32_t Literal(size_t pos, Value v) {
    Node n;
    n.op = Op::kLiteral;
    n.pos = static_cast<uint32_t>(pos + 1);
    return Add(n, std::move(v));
  }

  int32_t ParsePrimary() {
    // A copy, because Next() overwrites tok_ while the literal's value and position are still
    // needed.
    Token t = tok_;
    switch (t.kind) {
      case Tok::kNumber:
        if (!Next()) return -1;
        return Literal(t.pos, Value::Number(t.number, -1, t.decimals));
      case Tok::kText:
        if (!Next()) return -1;
        return Literal(t.pos, Value::Text(std::string(t.text)));
      case Tok::kLogical:
        if (!Next()) return -1;
        return Literal(t.pos, Value::Logical(t.logical));
      // Parentheses leave no node behind; they show only in the shape of the tree. ParseOr may
      // have stopped at any token it could not use, so the closing one is checked here.
      case Tok::kLParen: {
        if (!Next()) return -1;
        int32_t inner = ParseOr();
        if (inner < 0) return -1;
        if (tok_.kind != Tok::kRParen) return FailNode(tok_.pos + 1, "Missing )");
        if (!Next()) return -1;
        return inner;
      }
      case Tok::kName:
        return ParseName();
      case Tok::kEnd:
        return FailNode(t.pos + 1, "Operand expected at end of expression");
      default:
        return FailNode(t.pos + 1, "Operand expected: " + std::string(t.text));
    }
  }

  // Decides what a name means, in this order: a call if ( follows, an aliased reference if ->
  // follows, then a field of the current area, and last a variable. A field therefore hides a
  // variable of the same name; M->NAME reaches the variable.
  int32_t ParseName() {
    Token t = tok_;
    std::string name = Upper(t.text);
    if (!Next()) return -1;
    if (tok_.kind == Tok::kLParen) return ParseCall(t, name);
    Node n;
    n.pos = static_cast<uint32_t>(t.pos + 1);
    if (tok_.kind == Tok::kArrow) {
      if (!Next()) return -1;
      if (tok_.kind != Tok::kName) return FailNode(tok_.pos + 1, "Field name expected after ->");
      std::string field = Upper(tok_.text);
      if (!Next()) return -1;
      // The prefix is dropped, so M->TOTAL and a bare TOTAL that matches no field produce the same
      // kind of node with the same name.
      if (name == "M" || name == "MEMVAR") return Variable(n, field);
      // FIELD->NAME is a field of the current area, never a variable.
      std::string_view alias = name == "FIELD" ? std::string_view() : std::string_view(name);
      int handle = env_.data ? env_.data->FindField(alias, field) : -1;
      // An aliased name that is not found fails at once, whereas an unmatched bare name becomes a
      // variable. Without a data source, each field alias ends here.
      if (handle < 0) return FailNode(t.pos + 1, "Unknown field: " + name + "->" + field);
      n.op = Op::kField;
      n.ref = handle;
      p_->names.push_back(name + "->" + field);
      n.name = static_cast<int32_t>(p_->names.size() - 1);
      return Add(n);
    }
    int handle = env_.data ? env_.data->FindField("", name) : -1;
    if (handle >= 0) {
      n.op = Op::kField;
      n.ref = handle;
      p_->names.push_back(name);
      n.name = static_cast<int32_t>(p_->names.size() - 1);
      return Add(n);
    }
    return Variable(n, name);
  }

  // Does not check that the variable exists. ref indexes names here, while in a field node ref is
  // the handle and name is the index.
  int32_t Variable(Node n, const std::string& name) {
    n.op = Op::kVariable;
    p_->names.push_back(name);
    n.ref = static_cast<int32_t>(p_->names.size() - 1);
    return Add(n);
  }

  // t is the name token, already passed; tok_ is on the opening parenthesis. Errors about the
  // function itself point back at t.
  int32_t ParseCall(const Token& t, const std::string& name) {
    Nest nest(this);
    if (!nest.ok()) return FailNode(t.pos + 1, "Expression too complex");
    if (!Next()) return -1;  // past (
    // Collected locally because nested calls append to p_->args while they are parsed. In F(1,
    // G(2, 3)) the arguments of G take entries 0 and 1, then those of F take 2 and 3, so each
    // call's range stays contiguous.
    std::vector<int32_t> args;
    if (tok_.kind != Tok::kRParen) {
      for (;;) {
        int32_t arg = ParseOr();
        if (arg < 0) return -1;
        args.push_back(arg);
        if (tok_.kind == Tok::kComma) {
          if (!Next()) return -1;
          continue;
        }
        if (tok_.kind != Tok::kRParen) return FailNode(tok_.pos + 1, "Missing ) after arguments");
        break;
      }
    }
    if (!Next()) return -1;  // past )
    Node n;
    n.pos = static_cast<uint32_t>(t.pos + 1);
    int argc = static_cast<int>(args.size());
    // Handled before any lookup, so a program function named IIF cannot replace it. Its three
    // operands sit in the node itself and need no callee.
    if (name == "IIF") {
      if (argc != 3) return FailNode(t.pos + 1, "Wrong number of arguments: IIF()");
      n.op = Op::kIif;
      n.a = args[0];
      n.b = args[1];
      n.c = args[2];
      return Add(n);
    }
    Callee callee;
    int min_args, max_args;
    // The program's functions are tried before the built-ins, so one of the same name wins, even
    // over a shortened built-in name.
    const ExprFunctions::Entry* program = env_.functions ? env_.functions->Find(name) : nullptr;
    if (program) {
      // Refused while compiling, so a read-only context never gets a program containing such a
      // call. Built-ins are not subject to this test.
      if (env_.reading_only && program->effect != ExprEffect::kReadsOnly) {
        return FailNode(t.pos + 1, "Function not allowed here: " + name + "()");
      }
      callee.name = name;
      callee.program = program->fn;
      min_args = program->min_args;
      max_args = program->max_args;
    } else if (const Builtin* b = FindBuiltin(name)) {
      // Takes the full name from the table, so a call written SUBS( is reported as SUBSTR().
      callee.name = b->name;
      callee.builtin = b->fn;
      min_args = b->min_args;
      max_args = b->max_args;
    } else {
      return FailNode(t.pos + 1, "Unknown function: " + name + "()");
    }
    // kExprMaxArgs applies on top of the function's own range, so a larger max_args does not lift
    // it.
    if (argc < min_args || argc > max_args || argc > kExprMaxArgs) {
      return FailNode(t.pos + 1, "Wrong number of arguments: " + callee.name + "()");
    }
    n.op = Op::kCall;
    n.args_begin = static_cast<int32_t>(p_->args.size());
    n.argc = argc;
    p_->args.insert(p_->args.end(), args.begin(), args.end());
    p_->callees.push_back(std::move(callee));
    n.ref = static_cast<int32_t>(p_->callees.size() - 1);
    return Add(n);
  }

  std::string_view text_;
  const ExprEnv& env_;
  Program* p_;
  Status* error_;
  size_t* position_;
  Token tok_;
  // Offset of the first character not yet lexed, just past tok_. A lexical error may leave it
  // unmoved, so parsing must stop there.
  size_t at_ = 0;
  int nesting_ = 0;
  bool failed_ = false;
  // Tree depth by node index. It starts empty, so it matches p_->nodes only if the program had no
  // nodes when parsing began.
  std::vector<int> depth_;
};

}  // namespace

// Expects a program without nodes, since the parser appends to it. On failure the program may hold
// a partial tree and must not be run; position then gives the 1-based place of the error, or 0 for
// an empty expression. On success position is 0.
Status CompileProgram(std::string_view text, const ExprEnv& env, Program* program,
                      size_t* position) {
  program->env = env;
  Status error;
  *position = 0;
  Parser parser(text, env, program, &error, position);
  if (!parser.Run() && error.ok()) error = ExprFailure("Invalid expression", 0);
  return error;
}

}  // namespace twin::expr_internal
