// Whole check runs of the built program, headless, in a home of its own:
// the design is written into the control tables before the start, the run
// is started with "S" from the main menu, and the report file and the
// tables are read back afterwards (the tables with dbfread).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/value.h"
#include "platform/db/dbf.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"
#include "support/forwarding_host.h"
#include "support/golden.h"

namespace twin::scenario {
namespace {

// The report of the NAME/ZIP table with the default levels, line 3 (date and
// time) left out, with the data table's directory as its header shows it.
std::vector<std::string> NameZipReport(const std::string& dir) {
  std::vector<std::string> lines = GoldenLines("reports/name_zip_report.txt");
  if (!lines.empty()) lines[0] = "     File Name: " + dir + "PEOPLE.DBF";
  return lines;
}

void ExpectReport(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  std::string all;
  for (const std::string& l : got) all += l + "\n";
  ASSERT_EQ(got.size(), want.size()) << all;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "<date and time>") {
      EXPECT_EQ(got[i].rfind("     Date: ", 0), 0u) << got[i];
      EXPECT_NE(got[i].find("Page: "), std::string::npos) << got[i];
      continue;
    }
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

// The directory part of the home as the header line shows it: W - 34 = 7
// characters at most, cut after the last backslash among them.
std::string HeaderDir(const std::string& dos) {
  std::string cut = dos.substr(0, 7);
  size_t bs = cut.rfind('\\');
  return bs == std::string::npos ? "" : cut.substr(0, bs + 1);
}

TEST(CheckRunScenario, CompleteRunListsThePairsAndLogsTheHistory) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  // Back at the main menu on its background.
  EXPECT_TRUE(Shows(run.Snap(1), "TWIN Main Menu")) << run.Snap(1);
  ExpectReport(h.Report(), NameZipReport(HeaderDir(h.home.dos)));
  EXPECT_EQ(h.History(), "10 9 1 1 1 True _upper(NAME+ZIP)\n");
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
}

TEST(CheckRunScenario, MarkingMarksTheSecondAndThirdOfThreeIdenticalRecords) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i >= 4 && i <= 6 ? "SAME" : "OTHER" + std::to_string(i);
    rows.push_back({T(name.c_str()), Value::Number(i)});
  }
  h.Design({{{"NAME", 'C', 10, 0}, true, 10, true}, {{"ID", 'N', 3, 0}, false, 0, false}}, rows,
           {{"MARK_EXACT", Value::Logical(true)}, {"RPT_2_FILE", Value::Logical(false)}});
  ScenarioRun run = h.home.Start("SR");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(Python("import sys\n"
                   "from dbfread import DBF\n"
                   "t = DBF(sys.argv[1], load=True)\n"
                   "print([int(r['ID']) for r in t.deleted], len(t.records))\n",
                   {(h.home.dir / "PEOPLE.DBF").string()}),
            "[5, 6] 8\n");
}

struct Cut {
  const char* name;
  size_t records_left;
};

class TableCutDuringMarkingTest : public ::testing::TestWithParam<Cut> {};

// Another program cuts the table while the run stands at the stop
// question; the run goes on. It marks nothing more, leaves the file as it
// was cut, writes the history's last stage and says the table changed.
TEST_P(TableCutDuringMarkingTest, LeavesTheFileAsCutAndSaysSo) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back({T("SAME"), Value::Number(i)});
  h.Design({{{"NAME", 'C', 10, 0}, true, 10, true}, {{"ID", 'N', 5, 0}, false, 0, false}}, rows,
           {{"MARK_EXACT", Value::Logical(true)}, {"RPT_2_FILE", Value::Logical(false)}});
  const fs::path path = h.home.dir / "PEOPLE.DBF";
  const size_t cut = 32 * 3 + 1 + 16 * GetParam().records_left;
  const std::string left = ReadFile(path).substr(0, cut);
  ScenarioRun run =
      h.home.Start("S{NOW}{ESC}{SNAP}{SNAP}{ENTER}{SNAP}{ENTER}R", {}, Holding({1, 2}));
  EXPECT_TRUE(Shows(run.TakeSnap(1), "[ Stop Checking? ]"));
  fs::resize_file(path, cut);
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(3), "PEOPLE.DBF changed while it was checked.")) << run.Snap(3);
  const std::string after = ReadFile(path);
  ASSERT_EQ(after.size(), cut);
  EXPECT_EQ(after.substr(4), left.substr(4));  // all but the date of last update
  // All three stages, with the one pair the walk had scored at the question.
  EXPECT_EQ(h.History(), "100 1 1 0 0 True _upper(NAME)\n");
  if (GetParam().records_left < 10) {
    // A non-stop start refuses the table the cut left: too few records.
    ScenarioRun again = h.home.Start("{SNAP}{ENTER}{SNAP}{ENTER}R", {"-N"});
    EXPECT_EQ(again.Wait(), 0) << again.Output();
    EXPECT_TRUE(Shows(again.Snap(2), "Invalid file specified in configuration for Non-Stop mode."))
        << again.Snap(2);
    EXPECT_EQ(ReadFile(path), after);
    EXPECT_EQ(h.History(), "100 1 1 0 0 True _upper(NAME)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, TableCutDuringMarkingTest,
                         ::testing::Values(Cut{"ToItsHeader", 0}, Cut{"ToHalf", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckRunScenario, NumericFilterRefusedWithEscLeavesOnlyTheFirstHistoryStage) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  StartOptions o;
  o.env["TWNFLT"] = "LEN(NAME)";
  ScenarioRun run = h.home.Start("S{SNAP}{ESC}{SNAP}R", {}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "Invalid expression:")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "LEN(NAME)"));
  EXPECT_TRUE(Shows(run.Snap(1), "Press [ESC] to cancel check right now."));
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN Main Menu")) << run.Snap(2);
  // The later stages were never written: their fields are empty.
  EXPECT_EQ(h.History(), "None None None None None False _upper(NAME+ZIP)\n");
  // The report header was never written.
  EXPECT_TRUE(h.Report().empty());
}

TEST(CheckRunScenario, FilterTrueForEveryRecordComparesNothing) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  StartOptions o;
  o.env["TWNFLT"] = ".T.";
  ScenarioRun run = h.home.Start("SR", {}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(h.History(), "10 10 0 0 0 True _upper(NAME+ZIP)\n");
}

TEST(CheckRunScenario, EscAbortCheckDeleteErasesTheReportFile) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  // Esc is pressed during the walk; " Abort Check " is left of the
  // highlighted " Don't Abort ".
  ScenarioRun run = h.home.Start("S{NOW}{ESC}{SNAP}{LEFT}{ENTER}{SNAP}{ENTER}{SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "[ Stop Checking? ]")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "Delete  Save")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "TWIN Main Menu")) << run.Snap(3);
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "REPORT.TXT"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_EQ(h.History(), "10 0 0 0 0 True _upper(NAME+ZIP)\n");
}

// A table large enough that the index build looks at the keyboard before
// it ends: Esc brings the stop question over the indexing box with its
// progress, and " Abort Check " ends the run there: no report, no history
// record, no work file.
TEST(CheckRunScenario, EscDuringTheIndexBuildAsksWhetherToStop) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 120000; ++i) {
    char name[16], zip[16];
    std::snprintf(name, sizeof name, "N%d", i % 5003);
    std::snprintf(zip, sizeof zip, "%d", i);
    rows.push_back({T(name), T(zip)});
  }
  h.Design(NameZip(), rows);
  StartOptions o;
  o.env["TWIN_THREADS"] = "2";
  ScenarioRun run = h.home.Start("S{NOW}{ESC}{SNAP}{LEFT}{ENTER}{SNAP}R", {}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "[ Stop Checking? ]")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "I N D E X I N G")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), " of 120000")) << run.Snap(1);  // records read so far
  EXPECT_FALSE(Shows(run.Snap(1), "Processing, please wait.")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN Main Menu")) << run.Snap(2);
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "REPORT.TXT"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_EQ(h.History(), "");
}

TEST(CheckRunScenario, F10TwiceRunsToTheEndOnTheSimpleBox) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{NOW}{F10}{NOW}{F10}{SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  // With the simple box showing at the end there is no end-of-check box.
  EXPECT_TRUE(Shows(run.Snap(1), "TWIN Main Menu")) << run.Snap(1);
  EXPECT_EQ(h.History(), "10 9 1 1 1 True _upper(NAME+ZIP)\n");
}

TEST(CheckRunScenario, StatisticsScreenEndsAtTheEndOfCheckBox) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows(), {{"SHOW_STATS", Value::Logical(true)}});
  ScenarioRun run = h.home.Start("S{SNAP} {SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "Finished processing.")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "PEOPLE.DBF"));
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN Main Menu")) << run.Snap(2);
}

TEST(CheckRunScenario, ExistingReportFileEndsUpHoldingOnlyTheNewReport) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  {
    std::ofstream old(h.home.dir / "REPORT.TXT", std::ios::binary);
    for (int i = 0; i < 300; ++i) old << "an older, longer report " << i << "\r\n";
  }
  ScenarioRun run = h.home.Start("SR");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  ExpectReport(h.Report(), NameZipReport(HeaderDir(h.home.dos)));
}

// A report file configured with the name of a table: the run says why it
// will not write there, then asks whether to give the report up; the
// tables keep every byte (the history gains only the run's record), and
// the next start opens them as before.
TEST(CheckRunScenario, ReportFileNamedAfterATableLeavesTheTablesIntact) {
  for (const char* name : {"PEOPLE.DBF", "TWIN6HIS.DBF", "TWIN6.CFG"}) {
    SCOPED_TRACE(name);
    CheckHome h;
    h.Design(NameZip(), NameZipRows(), {{"RPT_FNAME", T((h.home.dos + name).c_str())}});
    const std::string people = ReadFile(h.home.dir / "PEOPLE.DBF");
    ScenarioRun run = h.home.Start("S{SNAP}{ENTER}{SNAP}{ENTER}R");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_TRUE(Shows(run.Snap(1), "TWIN will not write the report over it.")) << run.Snap(1);
    EXPECT_TRUE(Shows(run.Snap(2), "Abort writing report?")) << run.Snap(2);
    EXPECT_EQ(ReadFile(h.home.dir / "PEOPLE.DBF"), people);
    EXPECT_EQ(h.History(), "10 9 1 1 1 True _upper(NAME+ZIP)\n");
    ScenarioRun again = h.home.Start("{SNAP}R");
    EXPECT_EQ(again.Wait(), 0) << again.Output();
    EXPECT_TRUE(Shows(again.Snap(1), "TWIN Main Menu")) << again.Snap(1);
  }
}

TEST(CheckRunScenario, TwoRunsInOneSessionWriteOneReportAfterTheOther) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("SSR");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  std::vector<std::string> both = NameZipReport(HeaderDir(h.home.dos));
  std::vector<std::string> again = both;
  both.insert(both.end(), again.begin(), again.end());
  ExpectReport(h.Report(), both);
  EXPECT_EQ(h.History(), "10 9 1 1 1 True _upper(NAME+ZIP)\n10 9 1 1 1 True _upper(NAME+ZIP)\n");
}

TEST(CheckRunScenario, UnreadableResourceSettingsAreSaidOnceAndTheDefaultsUsed) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  StartOptions options;
  options.env = {{"TWIN_THREADS", "abc"}, {"TWIN_MEMORY", "4x"}};
  ScenarioRun run = h.home.Start("SSR", {}, options);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string out = run.Output();
  for (const std::string line :
       {"twin6: TWIN_THREADS=\"abc\" is not a positive whole number; the check uses every core "
        "it may run on\n",
        "twin6: TWIN_MEMORY=\"4x\" is not a size such as 512M or 2G; the check uses its default "
        "share of the memory available\n"}) {
    const size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
  }
  // Both runs check as they do without the settings.
  std::vector<std::string> both = NameZipReport(HeaderDir(h.home.dos));
  std::vector<std::string> again = both;
  both.insert(both.end(), again.begin(), again.end());
  ExpectReport(h.Report(), both);
}

// A run ended from outside in the middle of a check: a signal, or the key
// script running out (status 3).
struct WayOut {
  const char* name;
  int sig;  // 0: the script runs out
};

class EndedFromOutsideTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(EndedFromOutsideTest, DuringACheckLeavesNoWorkFileAndTheTablesIntact) {
  const WayOut& w = GetParam();
  CheckHome h;
  h.Design(NameZip(), NameZipRows(), {{"RPT_2_FILE", Value::Logical(false)}});
  const std::string data = ReadFile(h.home.dir / "PEOPLE.DBF");
  // Esc during the walk: the run stops at the stop question, held there
  // by two snaps in a row; a signal comes while it is held at the second.
  StartOptions o = Holding({1, 2});
  // A signal ends the program where it stands (std::exit), with the check's
  // blocks still owned by its frames and by a task freeing its keys on a
  // worker thread: the leak checker of the sanitizer builds would report
  // those, though the process gives all its memory back as it ends.
  if (w.sig) o.env["ASAN_OPTIONS"] = "detect_leaks=0";
  ScenarioRun run = h.home.Start(std::string("S{NOW}{ESC}{SNAP}{SNAP}") + (w.sig ? "{RIGHT}" : ""),
                                 {}, o);
  EXPECT_TRUE(Shows(run.TakeSnap(1), "[ Stop Checking? ]"));
  // A check whose records fit in memory writes no work file at all.
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_TRUE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  if (w.sig) {
    // To the main thread: sent to the process, the signal may be taken by
    // one of the check's worker threads, whose handler can run only after
    // the main thread has gone past the held snap and the script's last
    // key, so that the run ends as the script runs out. The program acts on
    // it at its next look at the keyboard either way; the main thread's
    // handler runs before that look.
    ASSERT_EQ(syscall(SYS_tgkill, run.pid(), run.pid(), w.sig), 0);
  }
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), w.sig ? 128 + w.sig : 3) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  EXPECT_EQ(ReadFile(h.home.dir / "PEOPLE.DBF"), data);
  // The control tables are free and whole for the next start.
  ScenarioRun again = h.home.Start("R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_EQ(h.History(), "10 None None None None True _upper(NAME+ZIP)\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedFromOutsideTest,
                         ::testing::Values(WayOut{"ScriptRunsOut", 0}, WayOut{"Term", SIGTERM},
                                           WayOut{"Hup", SIGHUP}, WayOut{"Int", SIGINT},
                                           WayOut{"Quit", SIGQUIT}, WayOut{"Usr1", SIGUSR1},
                                           WayOut{"Usr2", SIGUSR2}, WayOut{"Alarm", SIGALRM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer file that is a table: the run-time error window says why, the
// error is logged, PRINTER.TXT takes the listing, and the table is not
// written to.
struct TablePrinter {
  const char* name;
  const char* table;
};

class PrinterFileTableTest : public ::testing::TestWithParam<TablePrinter> {};

TEST_P(PrinterFileTableTest, IsRefusedThroughTheErrorWindowAndLeftAsItWas) {
  const TablePrinter& c = GetParam();
  CheckHome h;
  h.Design(NameZip(), NameZipRows(),
           {{"RPT_2_FILE", Value::Logical(false)}, {"PRINT_RPT", Value::Logical(true)}});
  const std::string table = (h.home.dir / c.table).string();
  const std::string before = ReadFile(table);
  StartOptions o;
  o.env["TWIN_PRINTER"] = table;
  ScenarioRun run = h.home.Start("S{SNAP}P{SNAP}R", {}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "PRINTER.TXT")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN Main Menu")) << run.Snap(2);
  EXPECT_NE(ReadFile(h.home.dir / "PS_ERROR.LOG")
                .find("PRINTER/5 WRITE: The printer file holds a dBase table, which is not "
                      "written to (DOS error 5) [" +
                      table + "]"),
            std::string::npos)
      << ReadFile(h.home.dir / "PS_ERROR.LOG");
  EXPECT_NE(ReadFile(h.home.dir / "PRINTER.TXT").find("Total Found: 3"), std::string::npos);
  if (std::string(c.table) == "TWIN6HIS.DBF") {
    // The run's own history record is the one change.
    const std::string after = ReadFile(table);
    EXPECT_EQ(after.find("Total Found"), std::string::npos);
    EXPECT_EQ(after.substr(0, 1), before.substr(0, 1));
    EXPECT_EQ(h.History(), "10 9 1 1 1 True _upper(NAME+ZIP)\n");
  } else {
    EXPECT_TRUE(ReadFile(table) == before);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, PrinterFileTableTest,
                         ::testing::Values(TablePrinter{"DataTable", "PEOPLE.DBF"},
                                           TablePrinter{"HistoryTable", "TWIN6HIS.DBF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a process still runs (a zombie no longer does).
bool Runs(pid_t pid) {
  std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Whether a process that was sent its end is gone within a generous
// while: a killed process ends a moment after the kill, not at it.
bool Ends(pid_t pid) {
  for (int i = 0; i < 500 && Runs(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !Runs(pid);
}

// A printer command's last process, killed at the end of the test if it
// still runs, so that a failing test leaves nothing behind.
struct CommandProcess {
  pid_t pid = -1;
  ~CommandProcess() {
    if (pid > 0 && Runs(pid)) kill(pid, SIGKILL);
  }
};

// The number a printer command wrote into a file, once it is there.
pid_t CommandPid(const std::filesystem::path& file) {
  for (int i = 0; i < 1500; ++i) {
    const std::string text = ReadFile(file);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the printer command never started";
  return -1;
}

// A listing larger than a pipe holds: a command that never reads stalls
// the writing itself.
std::vector<std::vector<Value>> ManySmiths() {
  return std::vector<std::vector<Value>>(3000, {T("SMITH"), T("12345")});
}

// Printer commands that never take their job: one never reads, one reads
// it all and never ends. Each writes the number of the process that stays.
struct StalledCommand {
  const char* name;
  const char* command;  // %s: the file for the process number
  const char* text;     // what the error window says after Esc
};

std::string CommandFor(const StalledCommand& c, const std::string& pid_file) {
  std::string out = c.command;
  out.replace(out.find("%s"), 2, pid_file);
  return out;
}

const StalledCommand kStalledCommands[] = {
    {"NeverReads", "|echo $$ > '%s'; exec sleep 1000",
     "The printer command was stopped before it took the whole job"},
    {"NeverEnds", "|cat > /dev/null; echo $$ > '%s'; exec sleep 1000",
     "The printer command was stopped: it took the whole job but did not end"},
};

class StalledPrinterTest : public ::testing::TestWithParam<StalledCommand> {};

TEST_P(StalledPrinterTest, EscOffersTheErrorWindowAndEndsTheCommand) {
  const StalledCommand& c = GetParam();
  CheckHome h;
  h.Design(NameZip(), ManySmiths(),
           {{"RPT_2_FILE", Value::Logical(false)}, {"PRINT_RPT", Value::Logical(true)}});
  StartOptions o;
  const std::filesystem::path pid_file = h.home.Beside("pid");
  o.env["TWIN_PRINTER"] = CommandFor(c, pid_file.string());
  // Esc reaches the wait for the command; Ignore gives the job up. The
  // program is held at the Esc until the command has written its number,
  // however slowly a loaded machine starts it.
  o.hold = {1};
  ScenarioRun run = h.home.Start("S{SNAP}{ESC}{SNAP}I{SNAP}R", {}, o);
  const CommandProcess command{CommandPid(pid_file)};
  const pid_t pid = command.pid;
  run.TakeSnap(1);
  const std::optional<int> status = run.WaitUpTo(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the program still waits for the command";
  EXPECT_EQ(*status, 0) << run.Output();
  const std::string window = run.Snap(2);
  EXPECT_TRUE(Shows(window, "PRINTER.TXT")) << window;
  EXPECT_TRUE(Shows(window, "Retry")) << window;
  EXPECT_NE(ReadFile(h.home.dir / "PS_ERROR.LOG").find(std::string("PRINTER/31 WRITE: ") + c.text),
            std::string::npos)
      << ReadFile(h.home.dir / "PS_ERROR.LOG");
  EXPECT_TRUE(Shows(run.Snap(3), "TWIN Main Menu")) << run.Snap(3);
  EXPECT_TRUE(pid > 0 && Ends(pid));
}

INSTANTIATE_TEST_SUITE_P(Commands, StalledPrinterTest, ::testing::ValuesIn(kStalledCommands),
                         [](const auto& info) { return std::string(info.param.name); });

struct SignalAndCommand {
  StalledCommand command;
  int sig;
  const char* sig_name;
};

class StalledPrinterSignalTest : public ::testing::TestWithParam<SignalAndCommand> {};

TEST_P(StalledPrinterSignalTest, SignalEndsTheRunAndTheCommandCleanly) {
  const SignalAndCommand& c = GetParam();
  CheckHome h;
  h.Design(NameZip(), ManySmiths(),
           {{"RPT_2_FILE", Value::Logical(false)}, {"PRINT_RPT", Value::Logical(true)}});
  const std::string data = ReadFile(h.home.dir / "PEOPLE.DBF");
  StartOptions o;
  const std::filesystem::path pid_file = h.home.Beside("pid");
  o.env["TWIN_PRINTER"] = CommandFor(c.command, pid_file.string());
  ScenarioRun run = h.home.Start("S", {}, o);
  const CommandProcess command{CommandPid(pid_file)};
  const pid_t pid = command.pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  ASSERT_EQ(kill(run.pid(), c.sig), 0);
  const std::optional<int> status = run.WaitUpTo(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "the signal did not end the program";
  EXPECT_EQ(*status, 128 + c.sig) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T_W_I_N_.NTX"));
  EXPECT_TRUE(ReadFile(h.home.dir / "PEOPLE.DBF") == data);
  EXPECT_TRUE(Ends(pid));
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledPrinterSignalTest,
                         ::testing::Values(SignalAndCommand{kStalledCommands[0], SIGTERM, "Term"},
                                           SignalAndCommand{kStalledCommands[0], SIGINT, "Int"},
                                           SignalAndCommand{kStalledCommands[0], SIGHUP, "Hup"},
                                           SignalAndCommand{kStalledCommands[1], SIGTERM, "Term"}),
                         [](const auto& info) {
                           return std::string(info.param.command.name) + info.param.sig_name;
                         });

TEST(CheckRunScenario, ScriptRunningOutAtTheMenuLeavesNoSavedScreenFile) {
  CheckHome h;
  ScenarioRun run = h.home.Start("{SNAP}{SNAP}", {}, Holding({1, 2}));
  EXPECT_TRUE(Shows(run.TakeSnap(1), "TWIN Main Menu"));
  EXPECT_TRUE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 3) << run.Output();
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "T6W1I0N0.TTP"));
}

}  // namespace
}  // namespace twin::scenario
