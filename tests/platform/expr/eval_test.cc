// Evaluation reuses the value slots of the compiled tree: once a record has
// been evaluated, the next ones of the same shape need no heap memory.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/core/date.h"
#include "platform/expr/expr.h"
#include "platform/expr/fake_data.h"
#include "support/status_matchers.h"

#if defined(__SANITIZE_ADDRESS__)
#define TWIN_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWIN_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TWIN_COUNT_ALLOCATIONS
#define TWIN_COUNT_ALLOCATIONS 1
#endif

#if TWIN_COUNT_ALLOCATIONS
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The operator new above allocates with malloc, so free is the right
// release. GCC at -Os inlines these into the tests and then sees a pointer
// from new reach free, which it reports as a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace twin {
namespace {

class EvalTest : public ::testing::Test {
 protected:
  EvalTest() {
    data_.Add("LASTNAME", Value::Text("O'Neil, Jonathan    "));
    data_.Add("ZIP", Value::Text("53111"));
    data_.Add("BIRTH", Value::Date(DayFromCivil(1961, 5, 17)));
    data_.Add("BAL", Value::Number(1234.5, 9, 2));
    data_.Add("ACTIVE", Value::Logical(true));
    vars_.Set("OIGN_CASE", Value::Logical(true));
    vars_.Set("OIGN_SPACE", Value::Logical(true));
    vars_.Set("OIGN_PUNCT", Value::Logical(true));
    vars_.Set("KEY_LEN", Value::Number(38));
    // Versions of the program's key functions that write into the result
    // in place, as the real ones should.
    functions_.Register("_UPPER", 1, 1, [](ExprCall& c) {
      std::string& out = c.SetText();
      out.assign(c.arg(0).text());
      for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      }
      return true;
    });
    functions_.Register("STRIP", 1, 4, [](ExprCall& c) {
      std::string& out = c.SetText();
      for (char ch : c.arg(0).text()) {
        if (c.arg(2).logical() && ch == ' ') continue;
        if (c.arg(3).logical() && (ch == ',' || ch == '\'' || ch == '.')) continue;
        out += ch;
      }
      return true;
    });
    functions_.Register("UNTRIM", 2, 2, [](ExprCall& c) {
      std::string& out = c.SetText();
      out.assign(c.arg(0).text());
      out.resize(static_cast<size_t>(c.arg(1).number()), ' ');
      return true;
    });
    env_.data = &data_;
    env_.variables = &vars_;
    env_.functions = &functions_;
  }

  // Heap allocations made by one evaluation after a first one on the same
  // record has sized the buffers.
  long AllocationsOfSecondEvaluation(const char* text) {
    std::unique_ptr<CompiledExpr> e;
#if TWIN_COUNT_ALLOCATIONS
    long at_start = g_allocations.load();
#endif
    const Status compiled = CompiledExpr::Compile(text, env_, &e);
#if TWIN_COUNT_ALLOCATIONS
    EXPECT_GT(g_allocations.load(), at_start);  // the counter sees the compiler's memory
#endif
    EXPECT_OK(compiled);
    if (!e) return -1;
    EXPECT_NE(e->Evaluate(), nullptr) << e->error().message();
#if TWIN_COUNT_ALLOCATIONS
    long before = g_allocations.load();
    const Value* v = e->Evaluate();
    long made = g_allocations.load() - before;
    EXPECT_NE(v, nullptr);
    return made;
#else
    return 0;
#endif
  }

  testing::FakeData data_;
  testing::FakeVariables vars_;
  ExprFunctions functions_;
  ExprEnv env_;
};

TEST_F(EvalTest, ComparisonKeyNeedsNoHeapPerRecord) {
  EXPECT_EQ(AllocationsOfSecondEvaluation(
                "untrim(strip(_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\")),"
                "oign_case,oign_space,oign_punct),key_len)"),
            0);
}

TEST_F(EvalTest, FilterNeedsNoHeapPerRecord) {
  EXPECT_EQ(AllocationsOfSecondEvaluation(
                "ZIP = '5' .AND. .NOT. DELETED() .AND. SUBSTR(UPPER(TRIM(LASTNAME)), 1, 6) $ "
                "\"XO'NEIL\" .OR. DTOC(BIRTH) = '05' .OR. BAL - 1 > 0"),
            0);
}

TEST_F(EvalTest, KeyValueIsRight) {
  Value v;
  ASSERT_OK(
      EvaluateText("untrim(strip(_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\")),"
                   "oign_case,oign_space,oign_punct),key_len)",
                   env_, &v));
  EXPECT_EQ(v.text(), "ONEILJONATHAN19610517123450T" + std::string(10, ' '));
}

}  // namespace
}  // namespace twin
