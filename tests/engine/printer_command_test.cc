// A check run printing its listing and its statistics report to a printer
// command that refuses the first job it is given: the refusal reaches the
// run-time error window and its log, and the answer decides where the whole
// job goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "platform/core/keyboard.h"
#include "platform/fs/temp_tree.h"

namespace twin {
namespace {

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Answer {
  const char* name;
  int key;               // the choice in the error window
  int listings_printed;  // whole listings the command received
  int listings_in_file;  // whole listings in PRINTER.TXT
};

// The printer settings of one test, taken back however the test ends (the
// tests of this program share one process).
struct PrinterSettings {
  explicit PrinterSettings(const std::string& printer) {
    ::setenv("TWIN_PRINTER", printer.c_str(), 1);
    ::setenv("TWIN_PRINTER_STATUS", "0", 1);
  }
  ~PrinterSettings() {
    ::unsetenv("TWIN_PRINTER");
    ::unsetenv("TWIN_PRINTER_STATUS");
  }
};

class PrinterCommandTest : public ::testing::TestWithParam<Answer> {};

TEST_P(PrinterCommandTest, RefusalGoesToTheErrorWindowWithTheWholeJob) {
  const Answer& a = GetParam();
  // The command fails the first time it runs and works from then on.
  const testing::TempTree dir;
  const std::string out = dir.Path("out.txt"), works = dir.Path("works");
  const PrinterSettings settings("|if [ -e '" + works + "' ]; then cat >> '" + out +
                                 "'; else touch '" + works + "'; cat > /dev/null; exit 3; fi");
  {
    CheckFixture f;
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 10; ++i)
      rows.push_back({Value::Text(i < 2 ? "SMITH" : "NAME" + std::to_string(i))});
    f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
    f.Config("PRINT_RPT", Value::Logical(true));
    f.Config("PRN_EXACT", Value::Logical(true));
    f.Config("PRINT_STAT", Value::Logical(true));
    f.cs.t.keys.Add(a.key);
    CHK_SEC(f.app(), CheckSettings{});
    EXPECT_EQ(f.cs.Seen("The printer command failed with exit status 3"), 1);
    EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
    const std::string log = FileText(f.cs.dir / "PS_ERROR.LOG");
    EXPECT_EQ(Count(log, "PRINTER/31 WRITE: The printer command failed with exit status 3"), 1)
        << log;
    f.printer.reset();
    const std::string printed = FileText(out);
    const std::string in_file = FileText(f.cs.dir / "PRINTER.TXT");
    // A whole listing: its header and its footer, in one job.
    EXPECT_EQ(Count(printed, "File Name:"), a.listings_printed) << printed;
    EXPECT_EQ(Count(printed, "# Duplicates: Exact/1"), a.listings_printed);
    EXPECT_EQ(Count(in_file, "File Name:"), a.listings_in_file) << in_file;
    EXPECT_EQ(Count(in_file, "# Duplicates: Exact/1"), a.listings_in_file);
    // The statistics report, a job of its own, went where the printer now
    // prints.
    EXPECT_EQ(Count(printed + in_file, "Records to check:"), 1);
    EXPECT_EQ(Count(a.listings_in_file ? in_file : printed, "Records to check:"), 1);
    EXPECT_EQ(f.cs.t.keys.starved(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PrinterCommandTest,
                         ::testing::Values(Answer{"Retry", 'R', 1, 0},
                                           Answer{"PrinterTxt", 'P', 0, 1},
                                           Answer{"Break", 'B', 0, 0}, Answer{"Ignore", 'I', 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
