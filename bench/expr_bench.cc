// The comparison key through the expression engine against the same key
// built by plain C++ over the same values, and against compiling the text
// again for every record. Prints ns per record and the ratios.
//
//   expr_bench [RECORDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/expr/expr.h"
#include "platform/expr/numfmt.h"

namespace {

using twin::Value;

// The members stand in the order of the handles that FindField gives out, 0 for name up to 3 for
// active.
struct Record {
  Value name, birth, bal, active;
};

// Records in memory, read the way a table hands out fields.
class BenchData : public twin::ExprData {
 public:
  // Each row follows from its number alone, so every run of the same size works on the same data.
  // Names are padded to 15 characters, as a fixed-width text field would hold them, and the day
  // stops at 28 so that it exists in every month. Row 0 is Smith, 1 January 1950, 0.00, true.
  explicit BenchData(size_t n) {
    static const char* const kNames[] = {"Smith", "o'Neil, J.", "Mc Donald", "Jones", "Brown"};
    for (size_t i = 0; i < n; ++i) {
      std::string name = kNames[i % 5];
      name.resize(15, ' ');
      records.push_back({Value::Text(name),
                         Value::Date(twin::DayFromCivil(1950 + static_cast<int>(i % 50),
                                                        1 + static_cast<int>(i % 12),
                                                        1 + static_cast<int>(i % 28))),
                         Value::Number(static_cast<double>(i % 100000) / 100.0, 9, 2),
                         Value::Logical(i % 3 == 0)});
    }
  }
  // The match is exact and in upper case, and a name qualified by an alias is never found.
  int FindField(std::string_view alias, std::string_view name) override {
    if (!alias.empty()) return -1;
    if (name == "LASTNAME") return 0;
    if (name == "BIRTH") return 1;
    if (name == "BAL") return 2;
    if (name == "ACTIVE") return 3;
    return -1;
  }
  // Reads from the row that current selects, with no bounds check; a handle other than 0, 1 or 2
  // yields active.
  bool ReadField(int h, Value* out, std::string*) override {
    const Record& r = records[current];
    *out = h == 0 ? r.name : h == 1 ? r.birth : h == 2 ? r.bal : r.active;
    return true;
  }
  bool Deleted() override { return false; }
  int64_t RecNo() override { return static_cast<int64_t>(current) + 1; }

  std::vector<Record> records;
  // Zero-based, and set by the timed loops before each evaluation; RecNo adds one because record
  // numbers start at 1.
  size_t current = 0;
};

class BenchVariables : public twin::ExprVariables {
 public:
  // KEY_LEN is the sum of the joined widths: 15 for the name, 8 for the date, 9 for the balance
  // and 1 for the flag. It must equal the length the baseline resizes to, or the two keys differ.
  bool GetVariable(std::string_view name, Value* out) override {
    if (name == "KEY_LEN") {
      *out = Value::Number(33);
    } else if (name == "OIGN_CASE" || name == "OIGN_SPACE" || name == "OIGN_PUNCT") {
      *out = Value::Logical(true);
    } else {
      return false;
    }
    return true;
  }
};

bool IsPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}
bool IsSpace(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }

// Copying ends at the first zero byte. Only ASCII letters change case, so bytes above 127 pass
// through untouched. With all three options on, "o'Neil, J." becomes "ONEILJ".
void Strip(const std::string& in, bool ign_case, bool ign_space, bool ign_punct, std::string* out) {
  out->clear();
  for (char ch : in) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    if (ign_space && IsSpace(c)) continue;
    if (ign_punct && IsPunct(c)) continue;
    out->push_back(ign_case && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : ch);
  }
}

void RegisterKeyFunctions(twin::ExprFunctions* f) {
  using twin::ExprCall;
  f->Register(
      "_UPPER", 1, 1,
      [](ExprCall& c) {
        std::string& out = c.SetText();
        out.assign(c.arg(0).text());
        for (char& ch : out) {
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        }
        return true;
      },
      twin::ExprEffect::kReadsOnly);
  f->Register(
      "STRIP", 1, 4,
      [](ExprCall& c) {
        Strip(c.arg(0).text(), c.arg(1).logical(), c.arg(2).logical(), c.arg(3).logical(),
              &c.SetText());
        return true;
      },
      twin::ExprEffect::kReadsOnly);
  // Sets the text to exactly the given length, padding with spaces or cutting the end, which
  // restores a fixed key width after STRIP has shortened it.
  f->Register(
      "UNTRIM", 2, 2,
      [](ExprCall& c) {
        std::string& out = c.SetText();
        out.assign(c.arg(0).text());
        out.resize(static_cast<size_t>(c.arg(1).number()), ' ');
        return true;
      },
      twin::ExprEffect::kReadsOnly);
}

// Must stay in step with the hand-written loop in main, which repeats the same operations in the
// same order. Row 0 joins to the name, 19500101, 0.00 and T, and ends as "SMITH19500101000T"
// padded to 33 characters.
const char kKey[] =
    "untrim(strip(_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\")),"
    "oign_case,oign_space,oign_punct),key_len)";

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  size_t n = argc > 1 ? static_cast<size_t>(std::strtoull(argv[1], nullptr, 10)) : 1000000;
  // A count of zero, which is also what text that is not a number parses to, becomes one, so the
  // divisions by n below are defined.
  if (n == 0) n = 1;
  BenchData data(n);
  BenchVariables vars;
  twin::ExprFunctions functions;
  RegisterKeyFunctions(&functions);
  twin::ExprEnv env;
  env.data = &data;
  env.variables = &vars;
  env.functions = &functions;

  // Baseline: the same key by hand, reusing its buffers.
  uint64_t sum_base = 0;
  // Declared outside the loop so that their capacity is reused from record to record.
  std::string joined, stripped, str;
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < n; ++i) {
    const Record& r = data.records[i];
    joined.assign(r.name.text());
    joined.append(twin::DtosFromDay(r.birth.day()));
    twin::FormatNumberDefault(r.bal, &str);
    joined.append(str);
    joined.push_back(r.active.logical() ? 'T' : 'F');
    for (char& ch : joined) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    Strip(joined, true, true, true, &stripped);
    stripped.resize(33, ' ');
    // Folding every byte into an order-dependent sum keeps the work from being optimised away and
    // gives a value to compare with the engine's; overflow simply wraps.
    for (char ch : stripped) sum_base = sum_base * 31 + static_cast<unsigned char>(ch);
  }
  auto t1 = std::chrono::steady_clock::now();

  // The engine: compiled once, evaluated per record.
  std::unique_ptr<twin::CompiledExpr> key;
  // Compiled before t2 is taken, so this cost stays out of the per-record figure.
  const twin::Status compiled = twin::CompiledExpr::Compile(kKey, env, &key);
  if (!compiled.ok()) {
    std::fprintf(stderr, "compile: %s\n", compiled.message().c_str());
    return 1;
  }
  uint64_t sum_expr = 0;
  auto t2 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < n; ++i) {
    data.current = i;
    const Value* v = key->Evaluate();
    if (!v) {
      std::fprintf(stderr, "evaluate: %s\n", key->error().message().c_str());
      return 1;
    }
    // The same folding as in the baseline, so both timings carry its cost.
    for (char ch : v->text()) sum_expr = sum_expr * 31 + static_cast<unsigned char>(ch);
  }
  auto t3 = std::chrono::steady_clock::now();

  // Compiling again for every record, on a twentieth of them.
  size_t m = n / 20 ? n / 20 : 1;
  // A million records give 50,000 passes here, and fewer than 20 still give one. The time is later
  // divided by m, not n.
  auto t4 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < m; ++i) {
    data.current = i;
    Value v;
    if (!twin::EvaluateText(kKey, env, &v).ok()) return 1;
  }
  auto t5 = std::chrono::steady_clock::now();

  // Timings are printed only if both ways produced the same sum, since a ratio between different
  // keys would mean nothing.
  if (sum_base != sum_expr) {
    std::fprintf(stderr, "keys differ between the baseline and the engine\n");
    return 1;
  }
  double base = Seconds(t0, t1) / static_cast<double>(n) * 1e9;
  double expr = Seconds(t2, t3) / static_cast<double>(n) * 1e9;
  double reparse = Seconds(t4, t5) / static_cast<double>(m) * 1e9;
  std::printf("records: %zu\n", n);
  std::printf("hand-written key:        %8.0f ns/record\n", base);
  // The two ratios have different bases: this one is against the hand-written key, the next
  // against the compiled expression.
  std::printf("compiled expression:     %8.0f ns/record  (%.2fx the hand-written key)\n", expr,
              expr / base);
  std::printf("compile every record:    %8.0f ns/record  (%.2fx the compiled expression)\n",
              reparse, reparse / expr);
  return 0;
}
