// The small table the checks of two passes run on: NAME compared in pass
// 1, ZIP in pass 2. Pass 1 pairs 6-7 and 1-2 (GREEN, SMITH); pass 2 finds
// 2-3 alone (and 6-7 again). Records 1 and 3 are never neighbours in either
// key, yet 1-2 and 2-3 join 1, 2 and 3 into group 1. In pass 1's key order
// JONES (3) stands before SMITH (1, 2), so a check that marks keeps 3 and
// marks 1, 2 and 7. ID is only read back.
#ifndef TWIN_TESTS_SCENARIO_TWO_PASS_TABLE_H_
#define TWIN_TESTS_SCENARIO_TWO_PASS_TABLE_H_

#include <vector>

#include "scenario/check_home.h"

namespace twin::scenario {

inline std::vector<Field> TwoPassFields() {
  return {{{"NAME", 'C', 10, 0}, true, 10, true},
          {{"ZIP", 'C', 5, 0}, false, 0, true},
          {{"ID", 'C', 2, 0}, false, 0, false}};
}

inline std::vector<std::vector<Value>> TwoPassRows() {
  return {{T("SMITH"), T("11111"), T("1")}, {T("SMITH"), T("22222"), T("2")},
          {T("JONES"), T("22222"), T("3")}, {T("BROWN"), T("33333"), T("4")},
          {T("WHITE"), T("44444"), T("5")}, {T("GREEN"), T("55555"), T("6")},
          {T("GREEN"), T("55555"), T("7")}, {T("ADAMS"), T("66666"), T("8")},
          {T("CLARK"), T("77777"), T("9")}, {T("YOUNG"), T("88888"), T("10")}};
}

}  // namespace twin::scenario

#endif  // TWIN_TESTS_SCENARIO_TWO_PASS_TABLE_H_
