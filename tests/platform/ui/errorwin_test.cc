/*
 * Runs ShowErrorWindow against an in-memory screen, a scripted key queue and a temporary log
 * directory. The tests look at three results: the choice returned for a key sequence, the line
 * appended to the log, and the screen, cursor, colours and wrap flag found afterwards. Because the
 * window puts the screen back before it returns, its contents are captured by a hot key that fires
 * while it waits for input. Keys must therefore be queued and the hot key set before the call.
 */
#include "platform/ui/errorwin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/fault_host.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

class ErrorWinTest : public testing::Test {
 protected:
  // Ui holds plain pointers, so the objects behind them are members of the fixture and live as
  // long as the test.
  ErrorWinTest() : clock_(NewVirtualClock()), keyboard_(&keys_, clock_.get()) {
    ui_.screen = &screen_;
    ui_.keyboard = &keyboard_;
    ui_.clock = clock_.get();
    ui_.color.Set("N/W,W+/N,,,W/N");
  }
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/twin_errorwin_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    log_ = dir_ + "/PS_ERROR.LOG";
    // A screen worth keeping: every cell different.
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int c = 0; c < Screen::kCols; ++c) {
        // The letter follows from the position alone, so a test can work out what belongs in a
        // cell without keeping a copy: row 7, column 8 holds 'A' + 15, a P.
        screen_.Put(r, c, static_cast<uint8_t>('A' + (r + c) % 26),
                    static_cast<uint8_t>(r * 3 + c));
      }
    }
    // Cursor place and shape are set to known values so that the restore test can tell them from
    // whatever the window uses.
    screen_.SetCursor(3, 4);
    screen_.SetCursorShape(CursorShape::kHalfBlock);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) keys_.Add(k);
  }
  std::string Log() {
    // A log that does not exist reads as an empty string, since the iterators of an unopened
    // stream meet at once.
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string ScreenText() const {
    std::string all;
    for (int r = 0; r < Screen::kRows; ++r) all += screen_.RowText(r) + "\n";
    return all;
  }

  static RunError WriteError() {
    RunError e;
    e.subsystem = "DBF";
    e.code = 28;
    e.operation = "WRITE";
    e.message = "No space left on device";
    e.filename = "C:\\DATA\\PEOPLE.DBF";
    return e;
  }

  Screen screen_;
  QueueKeySource keys_;
  // Members are built in declaration order, and the keyboard takes the key source and the clock in
  // its constructor, so both must stay declared above it.
  std::unique_ptr<Clock> clock_;
  Keyboard keyboard_;
  Ui ui_;
  std::string dir_, log_;
  FaultHost host_{DiskHost()};
};

struct ChoiceCase {
  const char* name;
  bool printer;
  std::vector<int> keys;
  ErrorChoice choice;
};

// WithParamInterface adds the parameter without a second testing::Test base, which ErrorWinTest
// already brings in.
class ErrorWinChoiceTest : public ErrorWinTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(ErrorWinChoiceTest, ReturnsTheChoice) {
  const ChoiceCase& c = GetParam();
  for (int k : c.keys) keys_.Add(k);
  RunError e = WriteError();
  e.printer_refused = c.printer;
  EXPECT_EQ(ShowErrorWindow(ui_, &host_, log_, e), c.choice);
  // The script has to be used up exactly: a key left over means the window closed early, and a
  // starved read means it was still waiting.
  EXPECT_EQ(keys_.remaining(), 0u);
  EXPECT_EQ(keys_.starved(), 0);
}

// The choices stand in the order Retry, Ignore, Break, Quit, with the printer file last when the
// error allows it. Left from Retry therefore wraps to Quit in one case and to the printer file in
// the other. Without a printer error the letter p does nothing, and the Enter after it still picks
// Retry.
INSTANTIATE_TEST_SUITE_P(
    Keys, ErrorWinChoiceTest,
    testing::Values(
        ChoiceCase{"EnterIsRetry", false, {key::kEnter}, ErrorChoice::kRetry},
        ChoiceCase{"RightEnterIsIgnore", false, {key::kRight, key::kEnter}, ErrorChoice::kIgnore},
        ChoiceCase{"LetterB", false, {'b'}, ErrorChoice::kBreak},
        ChoiceCase{"LetterQ", false, {'Q'}, ErrorChoice::kQuit},
        ChoiceCase{"LetterI", false, {'i'}, ErrorChoice::kIgnore},
        ChoiceCase{"LeftWrapsToQuit", false, {key::kLeft, key::kEnter}, ErrorChoice::kQuit},
        ChoiceCase{
            "RightWrapsToRetry", false, {key::kEnd, key::kRight, key::kEnter}, ErrorChoice::kRetry},
        ChoiceCase{"EscIsBreak", false, {key::kEsc}, ErrorChoice::kBreak},
        ChoiceCase{"NoPrinterFileWithoutPrinter", false, {'p', key::kEnter}, ErrorChoice::kRetry},
        ChoiceCase{"PrinterFileByLetter", true, {'p'}, ErrorChoice::kPrinterFile},
        ChoiceCase{
            "PrinterFileIsLast", true, {key::kLeft, key::kEnter}, ErrorChoice::kPrinterFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorWinTest, ShowsTheErrorAndTheChoices) {
  std::string shown;
  // F2 is handled inside the window's wait for a key and does not count as a choice; the Enter
  // behind it closes the window.
  keyboard_.SetHotKey(key::kF2, [&] { shown = ScreenText(); });
  Keys({key::kF2, key::kEnter});
  ShowErrorWindow(ui_, &host_, log_, WriteError());
  for (const char* text : {"DBF", "28", "WRITE", "No space left on device", "C:\\DATA\\PEOPLE.DBF",
                           "Retry", "Ignore", "Break", "Quit"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  }
  EXPECT_EQ(shown.find("PRINTER.TXT"), std::string::npos);
}

TEST_F(ErrorWinTest, PrinterRefusalOffersPrinterTxt) {
  std::string shown;
  keyboard_.SetHotKey(key::kF2, [&] { shown = ScreenText(); });
  Keys({key::kF2, key::kEnter});
  RunError e;
  e.subsystem = "PRINTER";
  e.operation = "PRINT";
  e.message = "The printer does not take data";
  e.printer_refused = true;
  ShowErrorWindow(ui_, &host_, log_, e);
  EXPECT_NE(shown.find(" PRINTER.TXT "), std::string::npos) << shown;
}

TEST_F(ErrorWinTest, PutsBackTheScreenCursorAndColours) {
  // A copy of the cells, because the window draws on the same screen object that is compared
  // later.
  const std::vector<Cell> before(screen_.cells().begin(), screen_.cells().end());
  const std::string colors = ui_.color.text();
  const ColorSet set = ui_.color.current();
  ui_.wrap = false;
  Keys({key::kEnter});
  ShowErrorWindow(ui_, &host_, log_, WriteError());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen_.cells().begin()));
  EXPECT_EQ(screen_.cursor_row(), 3);
  EXPECT_EQ(screen_.cursor_col(), 4);
  EXPECT_TRUE(screen_.cursor_visible());
  EXPECT_EQ(screen_.cursor_shape(), CursorShape::kHalfBlock);
  EXPECT_EQ(ui_.color.text(), colors);
  EXPECT_EQ(ui_.color.current().attr, set.attr);
  EXPECT_FALSE(ui_.wrap);
}

TEST_F(ErrorWinTest, AppendsOneLinePerError) {
  Keys({key::kEnter, key::kEnter});
  ShowErrorWindow(ui_, &host_, log_, WriteError());
  RunError e = WriteError();
  // The line break must not split the entry: it is logged as a question mark. With the file name
  // cleared, the bracketed part at the end goes away too.
  e.message = "two\nlines";
  e.filename.clear();
  ShowErrorWindow(ui_, &host_, log_, e);
  std::string log = Log();
  std::regex line(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d DBF/28 WRITE: No space left on device "
      "\\[C:\\\\DATA\\\\PEOPLE\\.DBF\\]\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d DBF/28 WRITE: two\\?lines\n");
  // regex_match has to cover the whole log, so a third line or a stray byte fails the test.
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST_F(ErrorWinTest, LogLineLayout) {
  LocalTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 1;
  RunError e;
  e.message = "Expression cannot be evaluated";
  // An empty subsystem is written as a question mark, an empty operation leaves out its word and
  // the blank before it, and date and time parts are padded with zeros.
  EXPECT_EQ(ErrorLogLine(t, e), "2024-03-07 09:05:01 ?/0: Expression cannot be evaluated");
  e.subsystem = "EXPR";
  e.code = 3;
  e.operation = "EVAL";
  e.filename = "X.DBF";
  EXPECT_EQ(ErrorLogLine(t, e),
            "2024-03-07 09:05:01 EXPR/3 EVAL: Expression cannot be evaluated [X.DBF]");
}

TEST_F(ErrorWinTest, LogThatCannotBeWrittenIsSaidAndTheChoiceStillComes) {
  std::string shown;
  keyboard_.SetHotKey(key::kF2, [&] { shown = ScreenText(); });
  // Opens made through host_ fail from here on, yet the window must still come up and take the q.
  host_.FailAllOpens(EACCES);
  Keys({key::kF2, 'q'});
  EXPECT_EQ(ShowErrorWindow(ui_, &host_, log_, WriteError()), ErrorChoice::kQuit);
  EXPECT_NE(shown.find("could not be written to the log"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST_F(ErrorWinTest, NoLogPathWritesNothing) {
  Keys({key::kEnter});
  EXPECT_EQ(ShowErrorWindow(ui_, &host_, "", WriteError()), ErrorChoice::kRetry);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ErrorWinTest, LongTextsStayInsideTheWindow) {
  std::string shown;
  keyboard_.SetHotKey(key::kF2, [&] { shown = ScreenText(); });
  RunError e = WriteError();
  e.message = std::string(300, 'm');
  e.filename = "C:\\" + std::string(100, 'd') + "\\END.DBF";
  Keys({key::kF2, key::kEnter});
  ShowErrorWindow(ui_, &host_, log_, e);
  std::vector<std::string> rows;
  // ScreenText ends the last row with a line break too, and the loop depends on it: find then
  // succeeds for each row, and the final step lands on shown.size(). Without it, npos + 1 would
  // wrap to 0 and start over.
  for (size_t at = 0; at < shown.size(); at = shown.find('\n', at) + 1) {
    rows.push_back(shown.substr(at, 80));
  }
  // The window is columns 9 to 70; the screen's own letters stay beside it.
  for (int r = 7; r <= 17; ++r) {
    // Columns 8 and 71 are the neighbours of the window's edges, so text running over the frame
    // would replace these letters.
    EXPECT_EQ(rows[r][8], static_cast<char>('A' + (r + 8) % 26)) << r;
    EXPECT_EQ(rows[r][71], static_cast<char>('A' + (r + 71) % 26)) << r;
  }
  // A long path loses its beginning, since the file name is at the end, while a long message loses
  // its end.
  EXPECT_NE(shown.find("File: ...ddd"), std::string::npos) << shown;
  EXPECT_NE(shown.find("d\\END.DBF "), std::string::npos) << "the end of a long path is kept";
  EXPECT_NE(shown.find("m..."), std::string::npos) << shown;
}

// The fault carries the whole RunError for a handler to show, and what() returns its message.
TEST(ErrorWinFault, CarriesTheError) {
  RunError e;
  e.subsystem = "DBF";
  e.message = "Table damaged";
  try {
    throw RunTimeFault(e);
  } catch (const RunTimeFault& f) {
    EXPECT_STREQ(f.what(), "Table damaged");
    EXPECT_EQ(f.error().subsystem, "DBF");
  }
}

}  // namespace
}  // namespace twin
