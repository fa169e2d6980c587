// Checks of a Status that print its message when it is not ok:
//   ASSERT_OK(table->AppendBlank());
//   EXPECT_OK(area.PutField("NAME", Value::Text("Ann"))) << "while filling";
#ifndef TWIN_TESTS_SUPPORT_STATUS_MATCHERS_H_
#define TWIN_TESTS_SUPPORT_STATUS_MATCHERS_H_

#include <gtest/gtest.h>

#include "platform/core/status.h"

namespace twin::testing {

inline ::testing::AssertionResult IsOk(const char* expression, const Status& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << expression << " failed (code " << static_cast<int>(status.code())
         << "): " << status.message();
}

}  // namespace twin::testing

#define EXPECT_OK(expression) EXPECT_PRED_FORMAT1(::twin::testing::IsOk, expression)
#define ASSERT_OK(expression) ASSERT_PRED_FORMAT1(::twin::testing::IsOk, expression)

#endif  // TWIN_TESTS_SUPPORT_STATUS_MATCHERS_H_
