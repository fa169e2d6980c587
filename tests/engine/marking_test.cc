// Marking exact duplicates on tables whose header does not agree with the
// file: the run checks the records that are really there, and the file
// afterwards differs from the one before only in the deletion marks it set
// and the last-update date (bytes 1 to 3). The record count (bytes 4 to 7)
// is never written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"

namespace twin {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void PutCount(std::string* bytes, uint32_t n) {
  for (int i = 0; i < 4; ++i) (*bytes)[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

struct OddTable {
  const char* name;
  // Changes the file of ten good records (header 32 + 2 * 32 + 1 = 97 bytes,
  // records of 13 bytes, end mark).
  std::function<void(std::string*)> spoil;
};

class MarkingOddTableTest : public ::testing::TestWithParam<OddTable> {};

TEST_P(MarkingOddTableTest, ChangesOnlyTheMarksAndTheDate) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i <= 3 ? "SAME" : "OTHER" + std::to_string(i);
    rows.push_back({Value::Text(name), Value::Text(std::to_string(i))});
  }
  f.MakeTable({Pick("NAME", 'C', 10, 10), DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}},
              rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  f.cs.areas->Select(9);
  ASSERT_TRUE(f.cs.areas->CloseArea().ok());
  std::string before = FileBytes(f.DataPath());
  ASSERT_EQ(before.size(), 97u + 10 * 13 + 1);
  GetParam().spoil(&before);
  std::ofstream(f.DataPath(), std::ios::binary | std::ios::trunc) << before;
  ASSERT_TRUE(N_USE(f.app(), f.cs.dos_dir + "PEOPLE.DBF alias CHK_FILE exclusive"));

  // A second run in the same session, and the options saved after it, find
  // the table already changed in this session.
  for (int run = 0; run < 2; ++run) {
    CHK_SEC(f.app(), CheckSettings{});
    EXPECT_EQ(f.History("TOT_CHKED").number(), 9);  // ten records, nine pairs
    EXPECT_EQ(f.History("EXCT_FND").number(), 2);
  }
  ASSERT_TRUE(f.cs.areas->FlushAll().ok());
  f.cs.areas->CloseAll();

  const std::string after = FileBytes(f.DataPath());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(4, 4), before.substr(4, 4)) << "record count rewritten";
  const size_t mark2 = 97 + 13, mark3 = 97 + 2 * 13;
  EXPECT_EQ(after[mark2], '*');
  EXPECT_EQ(after[mark3], '*');
  for (size_t i = 0; i < after.size(); ++i) {
    if ((i >= 1 && i <= 3) || i == mark2 || i == mark3) continue;
    EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MarkingOddTableTest,
    ::testing::Values(OddTable{"CountTooHigh", [](std::string* b) { PutCount(b, 15); }},
                      OddTable{"LastRecordCutShort",
                               [](std::string* b) {
                                 // An eleventh record of which only five bytes reached the file.
                                 b->pop_back();
                                 *b += " ELEVE";
                                 PutCount(b, 11);
                               }},
                      OddTable{"CountCorrupted", [](std::string* b) { PutCount(b, 0xFFFFFFF0u); }},
                      OddTable{"NoEndMarkAndCountTooHigh",
                               [](std::string* b) {
                                 b->pop_back();
                                 PutCount(b, 12);
                               }}),
    [](const ::testing::TestParamInfo<OddTable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
