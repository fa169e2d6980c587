/*
 * Compares the bytes that Renderer::Frame appends for a Screen with the exact terminal sequences
 * expected. Most tests run in two steps: FirstThenNext builds a renderer and draws the whole grid,
 * then the test changes screen_ and Next returns what the following frame sends for the
 * difference. The renderer remembers what the terminal shows, so the order of frames matters, and
 * renderer_ is null until a test creates it. The parameterised tests make their own Screen and
 * Renderer and look at a first frame, where the attribute under test covers the whole grid.
 */
#include "platform/term/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace twin {
namespace {

// Counts matches that do not overlap, as the search goes on after the end of the last one. `what`
// must not be empty, or the search would stay at one position for ever.
size_t Count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// Whether any SGR sequence in `out` sets a foreground or background colour.
bool HasColourCode(const std::string& out) {
  for (size_t p = out.find("\x1b["); p != std::string::npos; p = out.find("\x1b[", p + 2)) {
    // A sequence ends at the first byte that is neither a digit nor a semicolon. With "\x1b[4;11H"
    // that byte is H, so a cursor move is passed over and its numbers are not taken for colours.
    size_t end = out.find_first_not_of("0123456789;", p + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    // The added semicolon closes the last parameter too: "0;97" becomes "0;97;" and the loop below
    // yields 0 and 97.
    std::string params = out.substr(p + 2, end - p - 2) + ";";
    for (size_t q = 0, next; (next = params.find(';', q)) != std::string::npos; q = next + 1) {
      int v = std::atoi(params.substr(q, next - q).c_str());
      // 30 to 47 spans the normal foregrounds and backgrounds, 90 to 107 the bright ones. The
      // codes that monochrome output uses (0, 1, 4, 5, 7, 8) lie outside both ranges.
      if ((v >= 30 && v <= 47) || (v >= 90 && v <= 107)) return true;
    }
  }
  return false;
}

// A renderer that has already drawn `screen` once, so the tests see the
// frame that follows.
class RendererTest : public testing::Test {
 protected:
  // Draws the first frame and returns its bytes; the next frame is left to Next. The new renderer
  // knows nothing of the terminal yet, so it paints everything. The size equals the defaults of
  // Next, so a later frame differs by the grid and not by the window.
  std::string FirstThenNext(RenderOptions options = {}) {
    renderer_ = std::make_unique<Renderer>(options);
    std::string first;
    renderer_->Frame(screen_, 25, 80, &first);
    return first;
  }
  // The string starts empty at each call, so it holds the bytes of this frame alone. rows and cols
  // are the size of the terminal window, not of the grid.
  std::string Next(int rows = 25, int cols = 80) {
    std::string out;
    renderer_->Frame(screen_, rows, cols, &out);
    return out;
  }
  Screen screen_;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
  // A visible cursor would add a closing move, and so one more H to the count below.
  screen_.SetCursorVisible(false);
  std::string first = FirstThenNext();
  // rfind from position 0 can match at the very start only, so this asks whether the frame begins
  // with the reset, home and clear sequences.
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // 25 rows of 80 blank cells make 2000 spaces.
  EXPECT_EQ(Count(first, " "), 2000u);
  // One cursor move per row: the cells of a row follow each other.
  EXPECT_EQ(Count(first, "H"), 1u + 25u);
}

TEST_F(RendererTest, UnchangedGridSendsNothing) {
  FirstThenNext();
  EXPECT_EQ(Next(), "");
}

TEST_F(RendererTest, SendsOnlyTheChangedCells) {
  screen_.SetCursorVisible(false);
  FirstThenNext();
  screen_.PutText(3, 10, "AB", 0x07);
  screen_.Put(20, 79, 'Z', 0x07);
  // Grid positions count from 0 and terminal positions from 1, so (3, 10) becomes 4;11 and (20,
  // 79) becomes 21;80. B needs no move, as the terminal's cursor already stands after A, and 0x07
  // is still in force from the first frame.
  EXPECT_EQ(Next(), "\x1b[4;11HAB\x1b[21;80HZ");
}

TEST_F(RendererTest, RewritingTheSameContentSendsNothing) {
  screen_.SetCursorVisible(false);
  FirstThenNext();
  screen_.PutText(3, 10, "  ", 0x07);  // what is already there
  EXPECT_EQ(Next(), "");
}

TEST_F(RendererTest, MovesAfterTheLastColumn) {
  screen_.SetCursorVisible(false);
  FirstThenNext();
  // Cell (5, 0) follows (4, 79) in reading order, but where a terminal's cursor stands after the
  // last column depends on its wrapping, so a move of its own is expected for b.
  screen_.Put(4, 79, 'a', 0x07);
  screen_.Put(5, 0, 'b', 0x07);
  EXPECT_EQ(Next(), "\x1b[5;80Ha\x1b[6;1Hb");
}

TEST_F(RendererTest, ColourCodesOnlyWhenTheyChange) {
  screen_.SetCursorVisible(false);
  FirstThenNext();
  screen_.PutText(0, 0, "ab", 0x1F);  // bright white on blue
  screen_.PutText(0, 2, "cd", 0x1E);  // yellow on blue: only the foreground changes
  screen_.PutText(0, 4, "e", 0x9E);   // and blinking
  // From 0x9E to 0x07 the foreground, the background and the blinking all change, hence three
  // codes in one sequence; 25 switches blinking off.
  screen_.PutText(0, 5, "f", 0x07);
  EXPECT_EQ(Next(), "\x1b[1;1H\x1b[97;44mab\x1b[93mcd\x1b[5me\x1b[37;40;25mf");
}

struct ColourCase {
  const char* name;
  uint8_t attr;
  // The codes that follow the leading 0 of the first frame's sequence.
  std::string sgr;
};
class RendererColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(RendererColourTest, PcColoursBecomeAnsiColours) {
  Screen screen;
  screen.SetCursorVisible(false);
  screen.Clear(GetParam().attr);
  Renderer r({});
  std::string out;
  r.Frame(screen, 25, 80, &out);
  // The space after the m ties the sequence to the first blank cell drawn with it.
  EXPECT_NE(out.find("\x1b[0;" + GetParam().sgr + "m "), std::string::npos) << out.substr(0, 40);
}

// The low four bits are the foreground, the next three the background and the top bit blinks. PC
// and ANSI numbering swap red and blue: 0x43 has foreground 3, which is ANSI 6 (36), on background
// 4, which is ANSI 1 (41). A foreground of 8 or more takes the bright codes from 90, so 0xDF gives
// 97, 45 and 5.
INSTANTIATE_TEST_SUITE_P(Attributes, RendererColourTest,
                         testing::Values(ColourCase{"LightGreyOnBlack", 0x07, "37;40"},
                                         ColourCase{"BlueIsAnsiBlue", 0x01, "34;40"},
                                         ColourCase{"RedIsAnsiRed", 0x04, "31;40"},
                                         ColourCase{"BrownIsAnsiYellow", 0x06, "33;40"},
                                         ColourCase{"CyanOnRed", 0x43, "36;41"},
                                         ColourCase{"BrightBlueOnCyan", 0x39, "94;46"},
                                         ColourCase{"DarkGreyOnBrown", 0x68, "90;43"},
                                         ColourCase{"BlinkingWhiteOnMagenta", 0xDF, "97;45;5"}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                           return info.param.name;
                         });

struct MonoCase {
  const char* name;
  uint8_t attr;
  // Unlike in ColourCase, the leading 0 is part of this string.
  std::string sgr;
};
class RendererMonoTest : public testing::TestWithParam<MonoCase> {};

TEST_P(RendererMonoTest, MonochromeAttributes) {
  Screen screen;
  screen.SetCursorVisible(false);
  screen.Clear(GetParam().attr);
  RenderOptions options;
  options.color = false;
  Renderer r(options);
  std::string out;
  r.Frame(screen, 25, 80, &out);
  EXPECT_NE(out.find("\x1b[" + GetParam().sgr + "m "), std::string::npos) << out.substr(0, 40);
  EXPECT_FALSE(HasColourCode(out)) << out.substr(0, 40);
}

// Without colour 0x01 means underlined, 0x70 reversed and 0x00 hidden, while 0x17 counts as
// normal. 0x8F shows that the bright and blinking bits add 1 and 5 on top.
INSTANTIATE_TEST_SUITE_P(
    Attributes, RendererMonoTest,
    testing::Values(MonoCase{"Normal", 0x07, "0"}, MonoCase{"Bright", 0x0F, "0;1"},
                    MonoCase{"Underline", 0x01, "0;4"}, MonoCase{"Reverse", 0x70, "0;7"},
                    MonoCase{"Hidden", 0x00, "0;8"}, MonoCase{"BlinkingBright", 0x8F, "0;1;5"},
                    MonoCase{"GreyOnBlueIsNormal", 0x17, "0"}),
    [](const testing::TestParamInfo<MonoCase>& info) { return info.param.name; });

TEST_F(RendererTest, MonochromeSkipsCodesForAttributesThatLookAlike) {
  RenderOptions options;
  options.color = false;
  screen_.SetCursorVisible(false);
  FirstThenNext(options);
  screen_.Put(0, 0, 'a', 0x17);  // shows as normal, as 0x07 does
  screen_.Put(0, 1, 'b', 0x70);
  // No code precedes a, because the comparison is between the looks and not the attribute bytes.
  // The monochrome sequence for b starts again from 0.
  EXPECT_EQ(Next(), "\x1b[1;1Ha\x1b[0;7mb");
}

TEST_F(RendererTest, CursorFollowsTheGrid) {
  screen_.SetCursor(5, 10);
  screen_.SetCursorShape(CursorShape::kUnderline);
  std::string first = FirstThenNext();
  EXPECT_NE(first.find("\x1b[6;11H\x1b[3 q\x1b[?25h"), std::string::npos);
  EXPECT_EQ(Next(), "");

  screen_.SetCursorShape(CursorShape::kFullBlock);
  screen_.SetCursor(7, 0);
  // The cursor was visible already and no cell changed, so neither a hide nor a show is sent.
  EXPECT_EQ(Next(), "\x1b[8;1H\x1b[1 q");

  screen_.SetCursorVisible(false);
  EXPECT_EQ(Next(), "\x1b[?25l");
}

TEST_F(RendererTest, CursorIsHiddenWhileCellsAreDrawn) {
  screen_.SetCursor(0, 0);
  FirstThenNext();
  screen_.Put(10, 10, 'x', 0x07);
  // Drawing x takes the terminal's cursor to the changed cell, so it is hidden first, then put
  // back at its own place and shown again.
  EXPECT_EQ(Next(), "\x1b[?25l\x1b[11;11Hx\x1b[1;1H\x1b[?25h");
}

TEST_F(RendererTest, LinuxConsoleCursorShapes) {
  RenderOptions options;
  options.cursor_style = CursorStyle::kLinuxConsole;
  screen_.SetCursorShape(CursorShape::kHalfBlock);
  std::string first = FirstThenNext(options);
  EXPECT_NE(first.find("\x1b[?4c"), std::string::npos);
  // The grid is blank, so a " q" could come from the other style's shape sequence only.
  EXPECT_EQ(first.find(" q"), std::string::npos);
}

TEST_F(RendererTest, SmallTerminalShowsANoticeUntilItGrows) {
  screen_.PutText(0, 0, "Hello", 0x07);
  renderer_ = std::make_unique<Renderer>(RenderOptions{});
  // One row short of 25 is enough for the notice, however wide the window. The notice names the
  // columns first.
  std::string small = Next(24, 100);
  EXPECT_NE(small.find("Please enlarge the window"), std::string::npos);
  EXPECT_NE(small.find("(now 100 x 24)"), std::string::npos);
  EXPECT_EQ(small.find("Hello"), std::string::npos);
  EXPECT_EQ(Next(24, 100), "");  // drawn once per size
  std::string narrow = Next(30, 10);
  // The window is 10 columns wide and "Please enl" is 10 characters long.
  EXPECT_NE(narrow.find("Please enl"), std::string::npos);
  EXPECT_EQ(narrow.find("Please enla"), std::string::npos);  // cut at the edge
  std::string big = Next(30, 120);
  EXPECT_EQ(big.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);  // repaints all
  EXPECT_NE(big.find("Hello"), std::string::npos);
}

// After a suspend the terminal comes back with a fresh alternate screen:
// whatever stood there, the grid or the notice of a window too small, must
// be sent again, and the cursor too.
TEST_F(RendererTest, ForgetSendsTheGridOrTheNoticeAgain) {
  renderer_ = std::make_unique<Renderer>(RenderOptions{});
  ASSERT_NE(Next(24, 80).find("Please enlarge the window"), std::string::npos);
  // Without this the same size would send nothing the second time.
  renderer_->Forget();
  EXPECT_NE(Next(24, 80).find("Please enlarge the window"), std::string::npos);

  screen_.SetCursorVisible(true);
  screen_.SetCursor(3, 4);
  Next();
  renderer_->Forget();
  std::string again = Next();
  EXPECT_EQ(again.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);  // repaints all
  EXPECT_NE(again.find("\x1b[?25h"), std::string::npos);
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  FirstThenNext();
  renderer_->Invalidate();
  // The cursor is visible here, and the count leaves no room for a shape sequence, which holds a
  // space too.
  EXPECT_EQ(Count(Next(), " "), 2000u);
}

TEST_F(RendererTest, Utf8Glyphs) {
  screen_.SetCursorVisible(false);
  FirstThenNext();
  screen_.PutText(0, 0, "\xC9\xCD\x01\x00", 0x07);
  // Code 0 shows as a blank; the reversed attribute makes the cell stand out in the output.
  screen_.Put(0, 3, 0, 0x70);
  EXPECT_EQ(Next(), "\x1b[1;1H╔═☺\x1b[30;47m ");
}

TEST_F(RendererTest, LineDrawingSetWithoutUtf8) {
  RenderOptions options;
  options.charset = TermCharset::kDecGraphics;
  screen_.SetCursorVisible(false);
  FirstThenNext(options);
  // The literal is split because A is a hex digit and would be read as part of the \xBB escape.
  screen_.PutText(0, 0,
                  "\xC9\xCD\xBB"
                  "A\x82",
                  0x07);
  // One switch into the line-drawing set serves the whole run lqk, and the switch back comes
  // before A. Double lines become single ones, and the accented letter 0x82 loses its accent.
  EXPECT_EQ(Next(), "\x1b[1;1H\x1b(0lqk\x1b(BAe");
}

TEST_F(RendererTest, PlainAsciiWithoutLineDrawing) {
  RenderOptions options;
  options.charset = TermCharset::kAscii;
  screen_.SetCursorVisible(false);
  FirstThenNext(options);
  screen_.PutText(0, 0, "\xDA\xC4\xBF\xB0", 0x07);
  // Corners become +, the line - and the shade #.
  EXPECT_EQ(Next(), "\x1b[1;1H+-+#");
}

}  // namespace
}  // namespace twin
