/*
 * Exercises the screen, colour, cursor, clock, sound and switch routines declared in kit.h against
 * an in-memory screen, with no real terminal or waiting. Each test gets a fresh fixture whose Ui
 * points at the fixture's own screen, keyboard and clock, calls a routine through that Ui, then
 * reads back cells, attributes or Ui fields. Attributes are checked as one byte, background in the
 * high digit and foreground in the low one, so W/B reads as 0x17. Time moves only when a test
 * changes the fake clock or a routine sleeps on it.
 */
#include "platform/ui/kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twin {
namespace {

// A clock whose wall time and millisecond count the test sets.
class FakeClock : public Clock {
 public:
  int64_t NowMs() override { return ms; }
  LocalTime Now() override { return time; }
  // Returns at once. The pause shows up in both counters, but the wall time stays put, so a test
  // that wants the displayed time to change must set it itself.
  void SleepMs(int64_t d) override {
    slept += d;
    ms += d;
  }
  bool is_virtual() const override { return true; }
  int64_t ms = 0;
  // Total of the requested sleeps only. Tests also push ms forward by hand, so ms alone could not
  // tell how long a routine paused.
  int64_t slept = 0;
  LocalTime time;
};

class KitTest : public testing::Test {
 protected:
  KitTest() {
    ui.screen = &screen;
    ui.keyboard = &keyboard;
    ui.clock = &clock;
    ui.bell = [this] { ++bells; };
  }
  std::string Row(int r, int from, int n) const { return screen.RowText(r).substr(from, n); }

  Screen screen;
  FakeClock clock;
  QueueKeySource keys;
  // Declared after keys and clock because it is built from their addresses; members are
  // constructed in declaration order and destroyed in reverse.
  Keyboard keyboard{&keys, &clock};
  Ui ui;
  int bells = 0;
};

TEST_F(KitTest, SprintWritesInTheStandardColourAndLeavesTheCursor) {
  ui.color.Set("+W/BR,W+/N");
  screen.SetCursor(3, 4);
  SPRINT(ui, 7, 31, "[ TWIN Main Menu ]");
  EXPECT_EQ(Row(7, 31, 18), "[ TWIN Main Menu ]");
  // +W/BR is bright white (7 + 8 = F) on magenta (5), hence 0x5F. The 18 characters fill columns
  // 31 to 48.
  EXPECT_EQ(screen.Get(7, 31).attr, 0x5F);
  EXPECT_EQ(screen.Get(7, 48).attr, 0x5F);
  EXPECT_EQ(screen.Get(7, 49).attr, 0x07) << "nothing past the text";
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_col(), 4);
  EXPECT_EQ(ui.color.current().standard(), 0x5F) << "the colour setting is not changed";
}

TEST_F(KitTest, SprintWithColourUsesItsFirstPair) {
  SPRINT(ui, 0, 0, "x", "GR+/R,N/W");
  EXPECT_EQ(screen.Get(0, 0).attr, 0x4E);
  // The second pair, N/W, would give 0x70, so 0x07 shows that it is not used in place of the
  // missing first one.
  SPRINT(ui, 0, 1, "y", ",N/W");
  EXPECT_EQ(screen.Get(0, 1).attr, 0x07) << "an empty first pair is the standard colour";
}

TEST_F(KitTest, SprintClipsAtTheEdges) {
  SPRINT(ui, 24, 77, "abcdef");
  EXPECT_EQ(Row(24, 77, 3), "abc");
  // Starting at column -2, x and y fall off the left edge and z lands in column 0.
  SPRINT(ui, 0, -2, "xyz");
  EXPECT_EQ(Row(0, 0, 2), "z ");
  SPRINT(ui, 25, 0, "never");
  SPRINT(ui, -1, 0, "never");
  // Rows 0 and 24 are left out because the calls above wrote there on purpose. The rows between
  // must be blank, so clipped text may not wrap onto a neighbouring row.
  for (int r = 1; r < 24; ++r) EXPECT_EQ(screen.RowText(r), std::string(80, ' '));
}

TEST_F(KitTest, ReplicateDrawsCopiesRightAndDown) {
  // Columns 21 to 57 are filled (21 + 37 - 1), so 20 and 58 are the first cells that must stay
  // blank on either side.
  HREPLICATE(ui, 13, 21, "\xC4", 37, "W/B");
  EXPECT_EQ(Row(13, 21, 37), std::string(37, '\xC4'));
  EXPECT_EQ(screen.Get(13, 20).ch, ' ');
  EXPECT_EQ(screen.Get(13, 58).ch, ' ');
  EXPECT_EQ(screen.Get(13, 40).attr, 0x17);
  VREPLICATE(ui, 6, 65, "\xB2", 14, "W/B");
  for (int r = 6; r < 20; ++r) EXPECT_EQ(screen.Get(r, 65).ch, 0xB2) << r;
  EXPECT_EQ(screen.Get(20, 65).ch, ' ');
  EXPECT_EQ(screen.Get(5, 65).ch, ' ');
}

TEST_F(KitTest, ReplicatePastTheEdgeIsClipped) {
  HREPLICATE(ui, 0, 78, "=", 1000000);
  EXPECT_EQ(Row(0, 78, 2), "==");
  VREPLICATE(ui, 23, 0, "|", 5);
  EXPECT_EQ(screen.Get(24, 0).ch, '|');
  // An empty string and a count of zero both draw nothing. The blank row also proves that the huge
  // count above did not spill over from row 0.
  HREPLICATE(ui, 1, 0, "", 5);
  HREPLICATE(ui, 1, 0, "-", 0);
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
}

// Fills rows 0 to 4 with Abcd to Ebcd, row r having attribute r + 1. A moved cell can therefore be
// traced to its source row by its letter and by its attribute.
class VScrollTest : public KitTest {
 protected:
  void SetUp() override {
    for (int r = 0; r < 5; ++r)
      screen.PutText(r, 0, std::string(1, static_cast<char>('A' + r)) + "bcd",
                     static_cast<uint8_t>(r + 1));
  }
  std::string Column() const {
    std::string s;
    for (int r = 0; r < 5; ++r) s.push_back(static_cast<char>(screen.Get(r, 0).ch));
    return s;
  }
};

TEST_F(VScrollTest, ZeroLinesClearsTheRegionToTheColour) {
  // The numbers are top, left, bottom, right and line count, with both corners included: rows 1 to
  // 3, columns 0 to 2.
  VSCROLL(ui, 1, 0, 3, 2, 0, "d", "N/W");
  EXPECT_EQ(Column(), "A   E");
  EXPECT_EQ(screen.Get(2, 1).attr, 0x70);
  EXPECT_EQ(screen.Get(2, 3).ch, 'd') << "outside the region";
  EXPECT_EQ(screen.Get(2, 3).attr, 3);
}

TEST_F(VScrollTest, UpMovesCellsWithTheirAttributes) {
  VSCROLL(ui, 0, 0, 4, 1, 2, "u", "N/W");
  EXPECT_EQ(Column(), "CDE  ");
  // Row 0 now holds what was in row 2, whose attribute was 2 + 1 = 3. The two rows vacated at the
  // bottom take the colour passed in.
  EXPECT_EQ(screen.Get(0, 0).attr, 3);
  EXPECT_EQ(screen.Get(4, 0).attr, 0x70);
  EXPECT_EQ(screen.Get(0, 2).ch, 'c') << "column 2 is outside the region";
}

TEST_F(VScrollTest, DownMovesCellsWithTheirAttributes) {
  // The direction letter is accepted in upper case as well.
  VSCROLL(ui, 0, 0, 4, 3, 1, "D", "N/W");
  EXPECT_EQ(Column(), " ABCD");
  EXPECT_EQ(screen.Get(1, 0).attr, 1);
}

TEST_F(VScrollTest, AsManyLinesAsRowsClears) {
  VSCROLL(ui, 0, 0, 4, 3, 5, "u");
  EXPECT_EQ(Column(), "     ");
}

TEST_F(VScrollTest, InvertedRegionIsLeftAlone) {
  // Top row 3 lies below bottom row 1. Even with zero lines, which otherwise clears, nothing may
  // change.
  VSCROLL(ui, 3, 0, 1, 3, 0, "d", "N/W");
  EXPECT_EQ(Column(), "ABCDE");
}

TEST_F(KitTest, NewColorKeepsCharacters) {
  screen.PutText(4, 0, std::string(80, 'x'), 0x5F);
  for (int r = 5; r < 25; ++r) screen.PutText(r, 0, std::string(80, 'y'), 0x1E);
  NEWCOLOR(ui, 4, 0, 24, 79, "7/0");
  for (int r = 4; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(screen.Get(r, c).attr, 0x07);
      ASSERT_EQ(screen.Get(r, c).ch, r == 4 ? 'x' : 'y');
    }
  }
}

// The name becomes part of the generated test's name, so it must be unique in the list and free of
// spaces and punctuation.
struct FlipCase {
  const char* name;
  const char* in;
  const char* out;
};

class FlipColorTest : public testing::TestWithParam<FlipCase> {};

TEST_P(FlipColorTest, ExchangesEveryPair) { EXPECT_EQ(FLIPCOLOR(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Strings, FlipColorTest,
    testing::Values(FlipCase{"Default", "W/N,N/W,N,N,N/W", "N/W,W/N,N/N,N/N,W/N"},
                    FlipCase{"EmptyPairsStay", "W/N,N/W,,,GR+/B", "N/W,W/N,,,B+/GR"},
                    FlipCase{"BrightStaysWithThePair", "+W/BR", "RB+/W"},
                    FlipCase{"Blink", "R*/B", "B*/R"}, FlipCase{"Numbers", "7/0", "N/W"},
                    FlipCase{"InvalidKeptAsWritten", "Q/Z,W/N", "Q/Z,N/W"},
                    FlipCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<FlipCase>& i) { return std::string(i.param.name); });

TEST_F(KitTest, FlipOfTheCurrentColourClearsInReverse) {
  // The starting colour is W/N (0x07), so its flip clears to 0x70.
  std::string reverse = FLIPCOLOR(ui.color.text());
  VSCROLL(ui, 11, 10, 14, 70, 0, "d", reverse);
  EXPECT_EQ(screen.Get(11, 10).attr, 0x70);
  EXPECT_EQ(screen.Get(14, 70).attr, 0x70);
}

TEST_F(KitTest, CursorSettings) {
  EXPECT_EQ(CURSOR(ui), "std");
  // Each call returns the setting that was in force before it, which lets a caller save it and put
  // it back later.
  EXPECT_EQ(CURSOR(ui, "off"), "std");
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(CURSOR(ui), "off");
  // Choosing a shape also makes a hidden cursor visible again.
  EXPECT_EQ(CURSOR(ui, "half"), "off");
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_shape(), CursorShape::kHalfBlock);
  EXPECT_EQ(CURSOR(ui), "half");
  CURSOR(ui, "std");
  EXPECT_EQ(screen.cursor_shape(), CursorShape::kUnderline);
  EXPECT_EQ(CURSOR(ui), "std");
}

TEST_F(KitTest, CursorInsertShapeLeavesTheCursorAlone) {
  CURSOR(ui, "off");
  // With "insert" first, the second argument sets only the shape kept in ui.insert_shape. The
  // keyword is matched without regard to case.
  CURSOR(ui, "insert", "full");
  EXPECT_EQ(ui.insert_shape, CursorShape::kFullBlock);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(CURSOR(ui), "off");
  CURSOR(ui, "INSERT", "half");
  EXPECT_EQ(ui.insert_shape, CursorShape::kHalfBlock);
}

TEST_F(KitTest, CursorUnknownArgumentChangesNothing) {
  CURSOR(ui, "half");
  CURSOR(ui, "sideways");
  EXPECT_EQ(CURSOR(ui), "half");
  CURSOR(ui, "insert", "sideways");
  EXPECT_EQ(ui.insert_shape, CursorShape::kHalfBlock);
}

struct ClockCase {
  const char* name;
  int hour, minute, second;
  bool twelve, seconds;
  const char* text;
};

class ClockTextTest : public testing::TestWithParam<ClockCase> {};

// On the 12-hour clock, hour 0 shows as 12am, 12 as 12pm and 13 as 01pm. Leaving out the seconds
// cuts them off without rounding.
TEST_P(ClockTextTest, Forms) {
  const ClockCase& c = GetParam();
  LocalTime t;
  t.hour = c.hour;
  t.minute = c.minute;
  t.second = c.second;
  EXPECT_EQ(ClockText(t, c.twelve, c.seconds), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ClockTextTest,
    testing::Values(ClockCase{"Midnight", 0, 0, 0, true, true, "12:00:00am"},
                    ClockCase{"Morning", 9, 5, 7, true, true, "09:05:07am"},
                    ClockCase{"BeforeNoon", 11, 59, 59, true, true, "11:59:59am"},
                    ClockCase{"Noon", 12, 0, 0, true, true, "12:00:00pm"},
                    ClockCase{"Afternoon", 13, 7, 9, true, true, "01:07:09pm"},
                    ClockCase{"Evening", 23, 59, 58, true, true, "11:59:58pm"},
                    ClockCase{"NoSeconds", 15, 30, 12, true, false, "03:30pm"},
                    ClockCase{"TwentyFour", 15, 30, 12, false, true, "15:30:12"},
                    ClockCase{"TwentyFourShort", 0, 5, 0, false, false, "00:05"}),
    [](const testing::TestParamInfo<ClockCase>& i) { return std::string(i.param.name); });

TEST_F(KitTest, ClockRunsAtTheCursorWhileTheKeyboardIsWatched) {
  // The clock has no timer of its own: it is redrawn when the keyboard runs this hook, so without
  // it the text would stay at 02:02:03pm.
  keyboard.SetIdleHook([this] { ClockTick(ui); });
  clock.time.hour = 14;
  clock.time.minute = 2;
  clock.time.second = 3;
  screen.SetCursor(7, 13);
  CLOCK(ui, "on", "12 hour", "seconds");
  EXPECT_EQ(Row(7, 13, 10), "02:02:03pm") << "drawn when switched on";
  clock.time.second = 4;
  clock.ms += 1000;
  keyboard.NextKey();
  EXPECT_EQ(Row(7, 13, 10), "02:02:04pm");
  screen.SetCursor(0, 0);
  clock.time.second = 5;
  clock.ms += 1000;
  // The key is queued first so that Inkey has something to return; the hook still runs during that
  // call and redraws the time.
  keys.Add('x');
  EXPECT_EQ(keyboard.Inkey(0), 'x');
  EXPECT_EQ(Row(7, 13, 10), "02:02:05pm") << "stays where it was started";
  CLOCK(ui, "off");
  clock.time.second = 6;
  clock.ms += 1000;
  keyboard.NextKey();
  EXPECT_EQ(Row(7, 13, 10), "02:02:05pm") << "stopped";
}

TEST_F(KitTest, ClockUsesTheStandardColourWhenStarted) {
  ui.color.Set("GR+/B");
  screen.SetCursor(1, 1);
  // The options come in the opposite order to the test above and mean the same.
  CLOCK(ui, "on", "seconds", "12 hour");
  ui.color.Set("N/W");
  clock.time.second = 9;
  clock.ms += 1000;
  ClockTick(ui);
  EXPECT_EQ(Row(1, 1, 10), "12:00:09am");
  // 0x1E is GR+/B, the colour in force at CLOCK "on", although the setting was N/W by the time of
  // the tick.
  EXPECT_EQ(screen.Get(1, 1).attr, 0x1E);
}

TEST_F(KitTest, DosArgs) {
  ui.dos_args = {"C:\\TWIN\\TWIN6.EXE", "-F", "PEOPLE"};
  // Without an index the result is the number of arguments after the program name: three entries
  // give 2, and an empty list gives 0, not -1.
  EXPECT_EQ(DOSARGS(ui), 2);
  EXPECT_EQ(DOSARGS(ui, 0), "C:\\TWIN\\TWIN6.EXE");
  EXPECT_EQ(DOSARGS(ui, 2), "PEOPLE");
  EXPECT_EQ(DOSARGS(ui, 3), "");
  EXPECT_EQ(DOSARGS(ui, -1), "");
  ui.dos_args.clear();
  EXPECT_EQ(DOSARGS(ui), 0);
}

TEST_F(KitTest, UnresetKeepsTheSwitch) {
  EXPECT_FALSE(UNRESET(ui, "on"));
  EXPECT_TRUE(ui.unreset);
  EXPECT_TRUE(UNRESET(ui, "off"));
  EXPECT_FALSE(ui.unreset);
  // An unknown word leaves the switch as it was.
  UNRESET(ui, "maybe");
  EXPECT_FALSE(ui.unreset);
}

TEST_F(KitTest, SoundRingsAndPauses) {
  SOUND(ui, 450, 60, false);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(clock.slept, 60);
}

TEST_F(KitTest, SoundQuietKeepsThePauseHeadlessKeepsNone) {
  ui.quiet = true;
  SOUND(ui, 450, 60);
  EXPECT_EQ(bells, 0);
  EXPECT_EQ(clock.slept, 60);
  ui.quiet = false;
  ui.headless = true;
  SOUND(ui, 450, 60);
  EXPECT_EQ(bells, 1);
  // Both counters run on from the quiet call: the headless one adds a bell but no sleep, so the
  // total stays at 60.
  EXPECT_EQ(clock.slept, 60);
}

TEST_F(KitTest, SwitchesReturnTheirOldValue) {
  EXPECT_FALSE(SETWRAP(ui, true));
  EXPECT_TRUE(ui.wrap);
  // Called without a value, a switch is only read, so this returns the true set just before.
  EXPECT_TRUE(SETWRAP(ui));
  EXPECT_TRUE(SETEXCLU(ui, false));
  EXPECT_FALSE(ui.exclusive_default);
  EXPECT_TRUE(SETSCORE(ui, false));
  EXPECT_FALSE(ui.scoreboard);
  EXPECT_FALSE(SETSCORE(ui));
}

}  // namespace
}  // namespace twin
