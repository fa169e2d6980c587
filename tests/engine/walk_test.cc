#include "engine/walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/check_plan.h"
#include "engine/chk_sec.h"
#include "platform/core/date.h"
#include "platform/core/keyboard.h"
#include "support/fault_host.h"
#include "support/numbered.h"
#include "support/status_matchers.h"
#include "util/string_fn.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

struct RangeCase {
  const char* name;
  double lo, hi;
  int64_t want_lo, want_hi;
};

class RunLevelsTest : public ::testing::TestWithParam<RangeCase> {};

// A fractional level takes the whole hit counts the comparison with it
// takes: a lower end rounds up, an upper end down.
TEST_P(RunLevelsTest, WholeHitCounts) {
  const RangeCase& c = GetParam();
  OptionSet o;
  o.OEXACT_LO = c.lo;
  o.OPROB_LO = c.lo;
  o.OPROB_HI = c.hi;
  o.OPOSS_LO = c.lo;
  o.OPOSS_HI = c.hi;
  DupeLevels l = RunLevels(o);
  EXPECT_EQ(l.exact_lo, c.want_lo);
  EXPECT_EQ(l.prob_lo, c.want_lo);
  EXPECT_EQ(l.poss_lo, c.want_lo);
  EXPECT_EQ(l.prob_hi, c.want_hi);
  EXPECT_EQ(l.poss_hi, c.want_hi);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLevelsTest,
                         ::testing::Values(RangeCase{"Whole", 13, 14, 13, 14},
                                           RangeCase{"Fractional", 12.5, 14.5, 13, 14},
                                           RangeCase{"Zero", 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten records of one name in the data table.
struct MarkFixture {
  CheckFixture f;
  MarkFixture() {
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({T("SAME")});
    f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  }
};

TEST(MarkDuplicate, MarksTheRecordItIsGivenAndLeavesThePointerAlone) {
  MarkFixture m;
  EXPECT_OK(m.f.Data().GoTo(4));
  bool marked = false;
  MarkStop stop;
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 7, -1, &marked, &stop));
  EXPECT_TRUE(marked);
  EXPECT_EQ(m.f.Data().RecNo(), 4u);
  EXPECT_FALSE(m.f.Data().Deleted());
  // A record marked before is left as it is.
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 7, -1, &marked, &stop));
  EXPECT_TRUE(marked);
  EXPECT_OK(m.f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(m.f.DataPath(), "NAME"),
            "deleted=SAME;live=SAME,SAME,SAME,SAME,SAME,SAME,SAME,SAME,SAME");
}

TEST(MarkDuplicate, MarkOnTheCurrentRecordIsSeenThere) {
  MarkFixture m;
  EXPECT_OK(m.f.Data().GoTo(3));
  bool marked = false;
  MarkStop stop;
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 3, -1, &marked, &stop));
  EXPECT_TRUE(m.f.Data().Deleted());
}

struct CutCase {
  const char* name;
  int64_t table_bytes;  // the size the run began with; -1: not compared
  bool changed;
  const char* why;
};

class MarkCutTableTest : public ::testing::TestWithParam<CutCase> {};

// A record the file no longer holds is not marked and the file is not
// extended to hold it; so is any record of a file that is no longer the
// size the run began with. The walk is told why, and no error window asks.
TEST_P(MarkCutTableTest, MarksNothingAndSaysWhy) {
  const CutCase& c = GetParam();
  MarkFixture m;
  // Ten records of 11 bytes; the last two and the end mark are cut off.
  const auto size = std::filesystem::file_size(m.f.DataPath());
  const auto cut = size - 2 * 11 - 1;
  std::filesystem::resize_file(m.f.DataPath(), cut);
  const int64_t before = c.table_bytes == 0 ? static_cast<int64_t>(size) : c.table_bytes;
  bool marked = true;
  MarkStop stop;
  EXPECT_FALSE(MarkDuplicate(m.f.Data(), 10, before, &marked, &stop));
  EXPECT_FALSE(marked);
  EXPECT_EQ(stop.changed, c.changed);
  EXPECT_EQ(stop.why, c.why);
  EXPECT_EQ(std::filesystem::file_size(m.f.DataPath()), cut);
  EXPECT_EQ(m.f.cs.t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkCutTableTest,
    ::testing::Values(
        // The size the run began with, 32 * 2 + 1 + 10 * 11 + 1 bytes.
        CutCase{"SizeCompared", 0, true, "Its file is now 153 bytes, not 176."},
        CutCase{"SizeNotKnown", -1, false, "another program has cut the file to 153 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A mark the disk refuses to take stops the marking with the host's reason;
// the table is not said to have changed.
TEST(MarkDuplicate, MarkTheDiskRefusesSaysWhy) {
  FaultHost host(DiskHost());
  CheckFixture f(&host);
  std::vector<std::vector<Value>> rows(10, {T("SAME")});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  const std::string before = FileBytes(f.DataPath());
  int64_t size = 0;
  ASSERT_OK(f.Data().table()->FileLength(&size));
  host.FailWritesAfter(0, EIO);
  bool marked = true;
  MarkStop stop;
  EXPECT_FALSE(MarkDuplicate(f.Data(), 4, size, &marked, &stop));
  host.FailWritesAfter(-1);
  EXPECT_FALSE(marked);
  EXPECT_FALSE(stop.changed);
  EXPECT_EQ(stop.why, HostErrnoStatus(EIO).message() + ".");
  EXPECT_EQ(FileBytes(f.DataPath()), before);
}

// Records marked before the run are walked and compared like the others.
TEST(Walk, RecordsMarkedBeforeTheRunAreStillCompared) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({T(i < 3 ? "SAME" : Numbered("X", i).c_str())});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  EXPECT_OK(f.Data().GoTo(2));
  ASSERT_TRUE(f.Data().Delete().ok());
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(f.History("EXCT_FND").number(), 2);
}

// Keeps what the walk hands to its per-pair hook.
struct PairLog : PairSink {
  std::vector<std::string> lines;
  bool OnPair(const WalkPair& p) override {
    std::string line = std::string(DupeClassText(p.level)) + " " + std::to_string(p.hits) + " " +
                       std::to_string(p.orig_recno) + "-" + std::to_string(p.dupe_recno) +
                       (p.marked ? " marked" : "");
    for (size_t c = 0; c < p.orig_texts.size(); ++c) {
      line += " [" + TRIM(p.orig_texts[c]) + "|" + TRIM(p.dupe_texts[c]) + "|" +
              std::string(p.ListedBytes(true, c)) + "]";
    }
    lines.push_back(line);
    return true;
  }
};

TEST(Walk, HookReceivesEveryClassifiedPairWithItsListedValues) {
  CheckFixture f;
  const int32_t day = DayFromCivil(2001, 12, 31);
  std::vector<std::vector<Value>> rows = {{T("SMITH"), T("12345"), Value::Date(day)},
                                          {T("SMITH"), T("12345"), Value::Date(day)},
                                          {T("SMITH"), T("12340"), Value::Date(0)}};
  for (int i = 0; i < 7; ++i)
    rows.push_back({T(("Z" + std::to_string(i)).c_str()), T("9"), Value::Date(0)});
  std::vector<DesignField> fields = {Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5),
                                     DesignField{{"BORN", 'D', 8, 0}, false, 0, 0, true}};
  fields[1].print = false;
  f.MakeTable(fields, rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  PairLog log;
  CheckSettings settings;
  settings.pairs = &log;
  CHK_SEC(f.app(), settings);
  // The listed fields are NAME and BORN; BORN's stored bytes keep the century.
  // Record 3 (ZIP 12340) comes first in key order.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "Prob 14 3-1 [SMITH|SMITH|SMITH     ] [  /  /|12/31/01|20011231]",
                "EXCT 15 1-2 marked [SMITH|SMITH|SMITH     ] [12/31/01|12/31/01|20011231]"}));
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
}


// The listing's lines and the pairs file's rows are made ahead of the walk
// in chunks of the key order, on several threads; what the run writes must
// not depend on where the chunks fall. The table holds chains of duplicates
// of every length up to 6 (groups of the pairs file that cross any chunk's
// edge), pairs of all three classes, listed number and date fields (whose
// comparison texts are made, not copied), and exact pairs that are marked.
struct ChunkedOutputs {
  std::string report, printed, pairs, marks;
  int64_t exact = 0, probable = 0, possible = 0;
  bool operator==(const ChunkedOutputs&) const = default;
};

struct ChunkedRun {
  bool printer = false;  // the listing on the printer as well: page ends
  int esc_at = 0;        // Esc and " Abort Check " at this look at the keyboard
};

// The text without its lines that show the time of day, which is no part
// of what the chunks decide.
std::string WithoutTimeLines(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    if (line.find("Time: ") == std::string_view::npos) out.append(line);
    at = end;
  }
  return out;
}

ChunkedOutputs RunInChunks(const ChunkedRun& how, size_t chunk, int threads) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  int id = 0;
  for (int g = 0; g < 70; ++g) {
    const int size = 1 + (g * 5) % 6;
    for (int i = 0; i < size; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "N%d", 100 + g);
      std::string name = text;
      std::snprintf(text, sizeof text, "1%d", 1000 + g);
      std::string zip = text;
      // Now and then a changed letter of the zip or the name: probable
      // and possible pairs inside the chain.
      if ((g + i) % 4 == 3) zip.back() = 'X';
      if ((g + i) % 7 == 5) name.push_back('Y');
      rows.push_back({Value::Text(name), Value::Text(zip), Value::Number(12.5 * (g % 9), 7, 2),
                      Value::Date(DayFromCivil(1990, 1, 1) + g * 3 + i % 2),
                      Value::Text(std::to_string(++id))});
    }
  }
  f.MakeTable({Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5),
               DesignField{{"AMOUNT", 'N', 7, 2}, false, 0, 0, true},
               DesignField{{"BORN", 'D', 8, 0}, false, 0, 0, true},
               DesignField{{"ID", 'C', 4, 0}, false, 0, 0, false}},
              rows);
  f.app().pairs_path = (f.cs.dir / "pairs.csv").string();
  f.ReportToFile();
  f.Config("MARK_EXACT", Value::Logical(true));
  if (how.printer) {
    f.Config("PRINT_RPT", Value::Logical(true));
    ::setenv("TWIN_PRINTER_STATUS", "0", 1);
  }
  int looks = 0;
  if (how.esc_at > 0) {
    f.cs.t.keyboard.SetIdleHook([&] {
      if (++looks == how.esc_at) f.cs.t.keyboard.Push(key::kEsc);
    });
    f.cs.t.keys.Add(key::kLeft);  // " Abort Check "
    f.cs.t.keys.Add(key::kEnter);
    f.cs.t.keys.Add(key::kEsc);  // "Save" the report file
    if (how.printer) f.cs.t.keys.Add(key::kEsc);  // "Print" what was found
  }
  CheckSettings settings;
  settings.walk_chunk = chunk;
  settings.threads = threads;
  CHK_SEC(f.app(), settings);
  ::unsetenv("TWIN_PRINTER_STATUS");
  f.printer.reset();  // ends the print job
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  ChunkedOutputs out;
  out.report = WithoutTimeLines(FileBytes((f.cs.dir / "REPORT.TXT").string()));
  out.printed = WithoutTimeLines(FileBytes((f.cs.dir / "PRINTER.PRN").string()));
  out.pairs = FileBytes((f.cs.dir / "pairs.csv").string());
  out.exact = static_cast<int64_t>(f.History("EXCT_FND").number());
  out.probable = static_cast<int64_t>(f.History("PROB_FND").number());
  out.possible = static_cast<int64_t>(f.History("POSS_FND").number());
  EXPECT_OK(f.cs.areas->CloseAll());
  out.marks = MarksByDbfread(f.DataPath(), "ID");
  return out;
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ChunkCase {
  const char* name;
  ChunkedRun how;
};

class WalkChunksTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(WalkChunksTest, OutputsDoNotDependOnWhereTheChunksFall) {
  const ChunkedRun& how = GetParam().how;
  // On one thread the walk makes every pair's lines and row itself, in its
  // own order: what the chunks made ahead on several threads must equal.
  const ChunkedOutputs one = RunInChunks(how, 1, 1);
  const int64_t found = one.exact + one.probable + one.possible;
  ASSERT_GT(one.exact, 0);
  ASSERT_GT(one.probable + one.possible, 0);
  // Every found pair is listed, in the report and in the pairs file.
  EXPECT_EQ(static_cast<int64_t>(Count(one.report, "\r\n     EXCT ") +
                                 Count(one.report, "\r\n     Prob ") +
                                 Count(one.report, "\r\n     Poss ")),
            found)
      << one.report;
  EXPECT_EQ(static_cast<int64_t>(Count(one.pairs, "\r\n")) - 1, found) << one.pairs;
  EXPECT_EQ(one.marks.find("deleted=;"), std::string::npos) << one.marks;
  if (how.printer) {
    // Pages end by the printer's row, in the file as on paper.
    EXPECT_GT(Count(one.report, "# checks:"), 2u) << one.report;
    EXPECT_EQ(Count(one.printed, "# checks:"), Count(one.report, "# checks:"));
  }
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{0}}) {
    for (int threads : {2, 4}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", threads " + std::to_string(threads));
      const ChunkedOutputs other = RunInChunks(how, chunk, threads);
      EXPECT_EQ(other.report, one.report);
      EXPECT_EQ(other.printed, one.printed);
      EXPECT_EQ(other.pairs, one.pairs);
      EXPECT_EQ(other.marks, one.marks);
      EXPECT_TRUE(other == one);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkChunksTest,
    ::testing::Values(ChunkCase{"ReportAndPairsFile", {}},
                      ChunkCase{"PrinterPagesAsWell", {.printer = true}},
                      // Stopped inside a chunk: every output ends at that pair.
                      ChunkCase{"StoppedWithEsc", {.esc_at = 40}},
                      ChunkCase{"PrintedAndStopped", {.printer = true, .esc_at = 61}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
