// Unattended runs of the built program (-N --batch): nobody answers, each
// box that waits is told on standard error and answered as Esc answers it,
// the progress goes to standard error a tenth at a time, the program ends
// through its shutdown, and the exit status says whether the check and its
// outputs are whole. Each home first logs one complete check from the menu,
// which -N asks for.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

// The lines the run wrote that begin with "twin6: ", without it.
std::vector<std::string> Told(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = output.substr(start, nl - start);
    if (line.rfind("twin6: ", 0) == 0) lines.push_back(line.substr(7));
  }
  return lines;
}

bool Holds(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A home with the design and one complete check logged from the menu.
void Prepare(CheckHome& h) {
  h.Design(NameZip(), NameZipRows());
  ScenarioRun first = h.home.Start("SR");
  ASSERT_EQ(first.Wait(), 0) << first.Output();
}

const std::string kWholeRun = "10 9 1 1 1 True _upper(NAME+ZIP)\n";
const std::string kNoWalk = "None None None None None False _upper(NAME+ZIP)\n";

struct BatchCase {
  const char* name;
  std::vector<std::string> before;  // the program's arguments before -N --batch
  std::vector<std::string> after;   // and after them
  std::map<std::string, std::string> env;
  std::map<std::string, Value> options;  // the configuration for the unattended run
  int status;
  std::vector<std::string> told;  // parts of what the run tells on standard error
  std::string history;            // the record the run adds to the history; "" for none
};

class BatchStatusTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchStatusTest, EndsWithTheStatusOfWhatBecameOfTheCheck) {
  const BatchCase& c = GetParam();
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  if (!c.options.empty()) {
    std::map<std::string, Value> options = c.options;
    // "{home}" in a text option stands for the home's DOS path.
    for (auto& [k, v] : options) {
      if (!v.is_text()) continue;
      std::string t = v.text();
      if (t.rfind("{home}", 0) == 0) options[k] = Value::Text(h.home.dos + t.substr(6));
    }
    h.Configure(NameZip(), options);
  }
  std::vector<std::string> args = c.before;
  args.insert(args.end(), {"-N", "--batch"});
  for (std::string a : c.after) {
    if (a.rfind("--pairs={home}", 0) == 0) a = "--pairs=" + (h.home.dir / a.substr(14)).string();
    args.push_back(a);
  }
  StartOptions o;
  o.env = c.env;
  ScenarioRun run = h.home.StartWith(args, o);
  EXPECT_EQ(run.Wait(), c.status) << run.Output();
  const std::vector<std::string> told = Told(run.Output());
  for (const std::string& part : c.told)
    EXPECT_TRUE(Holds(told, part)) << part << "\n" << run.Output();
  // No main menu: the program ended through its shutdown.
  EXPECT_FALSE(Holds(told, "TWIN Main Menu"));
  EXPECT_FALSE(Shows(run.Screen(), "TWIN Main Menu")) << run.Screen();
  if (c.history.empty()) {
    EXPECT_EQ(h.History(), kWholeRun) << "the unattended run logged nothing";
  } else {
    EXPECT_EQ(h.History(), kWholeRun + c.history);
  }
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchStatusTest,
    ::testing::Values(
        BatchCase{"WholeCheck", {}, {}, {}, {}, 0, {"indexing 100%", "checking 100%"}, kWholeRun},
        // The end-of-check box is passed as by any other key.
        BatchCase{"StatisticsScreenEndBoxIsPassed",
                  {},
                  {},
                  {},
                  {{"SHOW_STATS", Value::Logical(true)}},
                  0,
                  {"Finished processing.", "Press any other key to continue."},
                  kWholeRun},
        // A whole check whose screen file cannot be written ends as any
        // run does then.
        BatchCase{"ScreenFileThatCannotBeWritten",
                  {},
                  {"--screen-out=/nonexistent_twin_dir/screen"},
                  {},
                  {},
                  1,
                  {"cannot write /nonexistent_twin_dir/screen"},
                  kWholeRun},
        BatchCase{
            "WholeCheckWithPairsFile", {}, {"--pairs={home}pairs.csv"}, {}, {}, 0, {}, kWholeRun},
        // Esc on the invalid-filter message cancels the run.
        BatchCase{"FilterNotLogicalCancelsTheRun",
                  {},
                  {},
                  {{"TWNFLT", "LEN(NAME)"}},
                  {},
                  4,
                  {"Invalid expression:", "LEN(NAME)", "Press [ESC] to cancel check right now."},
                  kNoWalk},
        // "Abort writing report?" is answered Yes: the check runs without
        // the report file it could not make.
        BatchCase{"ReportFileThatCannotBeMadeIsGivenUp",
                  {},
                  {},
                  {},
                  {{"RPT_FNAME", T("{home}NO_DIR\\REPORT.TXT")}},
                  4,
                  {"Abort writing report?", "checking 100%"},
                  kWholeRun},
        BatchCase{"PrinterNotReadyIsGivenUp",
                  {},
                  {},
                  {{"TWIN_PRINTER_STATUS", "3"}, {"TWIN_PRINTER", "/dev/null"}},
                  {{"PRINT_RPT", Value::Logical(true)}},
                  4,
                  {"PRINTER NOT READY", "Printer has no paper."},
                  kNoWalk},
        // The check reaches its end, but the statistics report it was to
        // print is given up at the printer check.
        BatchCase{"StatisticsNotPrintedIsNotWhole",
                  {},
                  {},
                  {{"TWIN_PRINTER_STATUS", "3"}, {"TWIN_PRINTER", "/dev/null"}},
                  {{"PRINT_STAT", Value::Logical(true)}},
                  4,
                  {"PRINTER NOT READY", "checking 100%"},
                  kWholeRun},
        // The error window gets Break: the check goes on without the pairs
        // file, and the run is not whole.
        BatchCase{"PairsFileThatCannotBeMadeIsBreak",
                  {},
                  {"--pairs={home}no_dir/pairs.csv"},
                  {},
                  {},
                  4,
                  {"[ Run-time Error ]", "Retry", "checking 100%"},
                  kWholeRun},
        // -F before -N leaves the configuration not ready for a check.
        BatchCase{"ConfigurationRefusedBeforeTheCheck",
                  {"-FPEOPLE"},
                  {},
                  {},
                  {},
                  4,
                  {"Invalid file specified in configuration for Non-Stop mode."},
                  ""},
        BatchCase{"WithAutomaticModeNeitherRuns",
                  {"-A"},
                  {},
                  {},
                  {},
                  4,
                  {"Conflicting command line arguments:"},
                  ""}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST(BatchScenario, OneProgressLinePerTenthOfEachPhase) {
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  ScenarioRun run = h.home.StartWith({"-N", "--batch"});
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  std::vector<std::string> want;
  for (const char* phase : {"indexing", "checking"})
    for (int pct = 10; pct <= 100; pct += 10)
      want.push_back(std::string(phase) + " " + std::to_string(pct) + "%");
  EXPECT_EQ(Told(run.Output()), want) << run.Output();
  // The report of the unattended run is the whole listing.
  const std::vector<std::string> report = h.Report();
  ASSERT_EQ(report.size(), 18u);
  EXPECT_EQ(report.back(), "     # Duplicates: Exact/1  Probable/1  Possible/1");
}

// A signal ends an unattended run as it ends any other: at the run's next
// look at the keyboard, here the end-of-check box, with 128 + the signal,
// the work files erased and the tables free. The printer command sends it
// while the statistics report is printed after the walk.
TEST(BatchScenario, SignalEndsTheRunWith128PlusIt) {
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  h.Configure(NameZip(),
              {{"SHOW_STATS", Value::Logical(true)}, {"PRINT_STAT", Value::Logical(true)}});
  StartOptions o;
  o.env["TWIN_PRINTER"] = "|kill -TERM $PPID; cat >/dev/null";
  ScenarioRun run = h.home.StartWith({"-N", "--batch"}, o);
  EXPECT_EQ(run.Wait(), 128 + SIGTERM) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  ScenarioRun again = h.home.Start("R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
}

// Standard error is a pipe nobody reads any more (a script's `| head -1`
// that has ended): the lines are lost, and the run goes on to its end
// through its shutdown rather than dying of the first line it writes.
TEST(BatchScenario, StandardErrorClosedByItsReaderDoesNotEndTheRun) {
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const std::vector<std::string> argv = {"/bin/bash",
                                         "-c",
                                         "exec \"$0\" \"$@\" 2>&" + std::to_string(fds[1]),
                                         (h.home.dir / "twin6").string(),
                                         "-N",
                                         "--batch"};
  const pid_t pid = Spawn(argv, h.home.dir, {{"XDG_DATA_HOME", h.home.DataHome().string()}},
                          h.home.dir / "closed_stderr.out");
  close(fds[1]);
  EXPECT_EQ(WaitFor(pid), 0) << ReadFile(h.home.dir / "closed_stderr.out");
  EXPECT_EQ(h.History(), kWholeRun + kWholeRun);
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
}

// A printer command that takes a while before it reads (a spooler that
// connects first) gets its whole job in an unattended run: nobody is there
// to stop it, so the wait for it is no box that the run answers with Esc.
TEST(BatchScenario, SlowPrinterCommandGetsTheWholeJob) {
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  h.Configure(NameZip(), {{"PRINT_RPT", Value::Logical(true)}});
  const std::filesystem::path out = h.home.Beside("printed");
  StartOptions o;
  o.env["TWIN_PRINTER"] = "|sleep 2; cat > '" + out.string() + "'";
  ScenarioRun run = h.home.StartWith({"-N", "--batch"}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_NE(ReadFile(out).find("Total Found: 3"), std::string::npos) << ReadFile(out);
  EXPECT_EQ(h.History(), kWholeRun + kWholeRun);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string message_part;
};
class BatchRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BatchRefusedTest, EndsWithStatus2AndLeavesTheTablesAlone) {
  CheckHome h;
  Prepare(h);
  if (HasFatalFailure()) return;
  const std::string config_before = ReadFile(h.home.dir / "TWIN6.CFG");
  StartOptions o;
  o.env = GetParam().env;
  ScenarioRun run = h.home.StartWith(GetParam().args, o);
  EXPECT_EQ(run.Wait(), 2) << run.Output();
  EXPECT_NE(run.Output().find(GetParam().message_part), std::string::npos) << run.Output();
  EXPECT_EQ(ReadFile(h.home.dir / "TWIN6.CFG"), config_before);
  EXPECT_EQ(h.History(), kWholeRun);
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, BatchRefusedTest,
    ::testing::Values(
        RefusedCase{"Alone", {"--batch"}, {}, "needs that switch: twin6 -N --batch"},
        RefusedCase{"WithAutomaticModeOnly", {"-A", "--batch"}, {}, "needs that switch"},
        RefusedCase{"WithKeys", {"-N", "--batch", "--keys=R"}, {}, "takes no key script"},
        RefusedCase{
            "WithKeysFile", {"-N", "--keys-file=/dev/null", "--batch"}, {}, "takes no key script"},
        RefusedCase{"UnknownReportText",
                    {"-N", "--batch"},
                    {{"TWIN_REPORT_TEXT", "latin1"}},
                    "TWIN_REPORT_TEXT is \"latin1\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace twin::scenario
