/*
 * Counts and inspects what TerminalDisplay writes to a fake terminal, and checks which kind of
 * terminal is concluded from environment variables. In the display tests, each Present compares
 * the shared screen_ with what was shown before; time stands on a virtual clock, so the frame
 * limit is tested without waiting. The terminal tests put a map of variables behind EnvHost and
 * pass it to JudgeTerminal or HeadlessDisplayType, so the environment of the test run has no
 * influence.
 */
#include "platform/term/display.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/term/fake_tty.h"

namespace twin {
namespace {

// The fake terminal is built from the clock's pointer, so clock_ must stay declared before tty_.
// Each test makes its own display, which is gone before either of them.
class DisplayTest : public testing::Test {
 protected:
  std::unique_ptr<Clock> clock_ = NewVirtualClock();
  FakeTty tty_{clock_.get()};
  Screen screen_;
};

TEST_F(DisplayTest, EachFrameIsOneWrite) {
  TerminalDisplay display(&tty_, clock_.get(), {});
  display.Present(screen_, true);
  ASSERT_EQ(tty_.writes.size(), 1u);
  // Touches every row, so a display that wrote row by row would show up as 25 more writes instead
  // of one.
  for (int r = 0; r < 25; ++r) screen_.PutText(r, 0, "changed everywhere", 0x1F);
  display.Present(screen_, true);
  EXPECT_EQ(tty_.writes.size(), 2u);
  display.Present(screen_, true);  // nothing changed: nothing written
  EXPECT_EQ(tty_.writes.size(), 2u);
}

TEST_F(DisplayTest, UnforcedPresentsAreLimitedToAboutThirtyASecond) {
  TerminalDisplay display(&tty_, clock_.get(), {});
  display.Present(screen_, false);
  ASSERT_EQ(tty_.writes.size(), 1u);
  // Neighbouring rounds put different letters, so each call has something new to show and only the
  // frame limit can hold it back.
  for (int i = 0; i < 1000; ++i) {
    screen_.Put(0, 0, static_cast<uint8_t>('a' + i % 26), 0x07);
    display.Present(screen_, false);
  }
  EXPECT_EQ(tty_.writes.size(), 1u);  // the virtual clock has not moved
  // Exactly one interval is enough to let the next frame out. Nothing is drawn in between, so that
  // frame carries the change held back before, the 'l' of the last round (999 % 26 is 11).
  clock_->Advance(TerminalDisplay::kFrameIntervalMs);
  display.Present(screen_, false);
  EXPECT_EQ(tty_.writes.size(), 2u);
  screen_.Put(0, 0, '!', 0x07);
  display.Present(screen_, true);  // a wait for a key always shows the grid
  EXPECT_EQ(tty_.writes.size(), 3u);
  EXPECT_NE(tty_.writes.back().find('!'), std::string::npos);
}

// Neither the grid nor the clock changes between the two calls, and the second is not forced:
// Resized alone must cause the repaint.
TEST_F(DisplayTest, ResizeRepaintsTheWholeGrid) {
  TerminalDisplay display(&tty_, clock_.get(), {});
  display.Present(screen_, true);
  tty_.rows = 40;
  tty_.cols = 132;
  display.Resized();
  display.Present(screen_, false);
  ASSERT_EQ(tty_.writes.size(), 2u);
  // The frame must start by resetting the attributes, moving the cursor home and erasing the
  // display, because what the terminal shows after a change of size is unknown. rfind with
  // position 0 tests for a prefix.
  EXPECT_EQ(tty_.writes.back().rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(display.rows(), 40);
  EXPECT_EQ(display.cols(), 132);
}

// The bell goes out at once as a write of its own, without a call to Present.
TEST_F(DisplayTest, BellIsOneBelByte) {
  TerminalDisplay display(&tty_, clock_.get(), {});
  display.Bell();
  EXPECT_EQ(tty_.writes, std::vector<std::string>{"\a"});
}

// A host whose environment a test sets; nothing else of it is used.
class EnvHost : public Host {
 public:
  explicit EnvHost(std::map<std::string, std::string> env) : env_(std::move(env)) {}
  // Keeps a variable that is not set (nullopt) apart from one that is set but empty, which the
  // EmptyNoColorIsNotSet case relies on.
  std::optional<std::string> GetEnv(const std::string& name) override {
    auto it = env_.find(name);
    if (it == env_.end()) return std::nullopt;
    return it->second;
  }
  Status Open(const std::string&, int, int*, int) override { return No(); }
  Status Close(int) override { return No(); }
  Status Read(int, void*, size_t, size_t*) override { return No(); }
  Status Write(int, const void*, size_t, size_t*) override { return No(); }
  Status ReadAt(int, void*, size_t, int64_t, size_t*) override { return No(); }
  Status WriteAt(int, const void*, size_t, int64_t, size_t*) override { return No(); }
  Status Seek(int, int64_t, int, int64_t*) override { return No(); }
  Status Truncate(int, int64_t) override { return No(); }
  Status Sync(int) override { return No(); }
  Status FileSize(int, int64_t*) override { return No(); }
  Status Lock(int, int64_t, int64_t, HostLock) override { return No(); }
  Status Stat(const std::string&, HostStat*) override { return No(); }
  Status ListDir(const std::string&, std::vector<HostDirEntry>*) override { return No(); }
  Status Unlink(const std::string&) override { return No(); }
  Status Rename(const std::string&, const std::string&) override { return No(); }
  Status MakeDir(const std::string&) override { return No(); }
  Status FreeSpace(const std::string&, int64_t*) override { return No(); }
  // Empty even when variables were given to the constructor: code under test sees them through
  // GetEnv only.
  std::vector<std::string> Environment() override { return {}; }
  std::string WorkingDirectory() override { return "/"; }
  std::string ExecutablePath() override { return ""; }

 private:
  // Host's file calls must be overridden for the class to be usable; all of them end here, so an
  // unexpected use comes back as an unsupported operation and touches no real file.
  static Status No() { return HostRefusal(HostError::kUnsupported); }
  std::map<std::string, std::string> env_;
};

// One environment and the terminal expected from it. The cursor style has a default, so a row
// names it only where it differs, as the Linux console does.
struct KindCase {
  const char* name;
  std::map<std::string, std::string> env;
  int display_type;
  TermCharset charset;
  CursorStyle cursor = CursorStyle::kDecscusr;
};

class JudgeTerminalTest : public testing::TestWithParam<KindCase> {};

TEST_P(JudgeTerminalTest, FromTheEnvironment) {
  EnvHost host(GetParam().env);
  TerminalKind kind = JudgeTerminal(&host);
  EXPECT_EQ(kind.display_type, GetParam().display_type);
  // Type 8 stands for colour and 7 for none, so the table needs no column of its own for the
  // colour flag.
  EXPECT_EQ(kind.render.color, GetParam().display_type == 8);
  EXPECT_EQ(kind.render.charset, GetParam().charset);
  EXPECT_EQ(kind.render.cursor_style, GetParam().cursor);
}

// Pairs of rows that differ in little mark the rules. NO_COLOR counts only when not empty, and
// TWIN_MONO set to "0" leaves colour on. A UTF-8 locale gives kUtf8 in either spelling, LC_ALL
// outranks LANG, and TWIN_CHARSET outranks both. Without a UTF-8 locale the line-drawing set is
// used, except that a dumb or unnamed terminal gets plain ASCII. Vt220Variant and MonoSuffix show
// that TERM is not matched only as a whole word.
INSTANTIATE_TEST_SUITE_P(
    Environments, JudgeTerminalTest,
    testing::Values(
        KindCase{"XtermUtf8",
                 {{"TERM", "xterm-256color"}, {"LANG", "en_US.UTF-8"}},
                 8,
                 TermCharset::kUtf8},
        KindCase{"TmuxUtf8LowerCase",
                 {{"TERM", "tmux-256color"}, {"LC_ALL", "C.utf8"}},
                 8,
                 TermCharset::kUtf8},
        KindCase{"NoColor",
                 {{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"LANG", "C.UTF-8"}},
                 7,
                 TermCharset::kUtf8},
        KindCase{"EmptyNoColorIsNotSet",
                 {{"TERM", "xterm"}, {"NO_COLOR", ""}, {"LANG", "C.UTF-8"}},
                 8,
                 TermCharset::kUtf8},
        KindCase{"TwinMono",
                 {{"TERM", "xterm"}, {"TWIN_MONO", "1"}, {"LANG", "C.UTF-8"}},
                 7,
                 TermCharset::kUtf8},
        KindCase{"TwinMonoZero",
                 {{"TERM", "xterm"}, {"TWIN_MONO", "0"}, {"LANG", "C.UTF-8"}},
                 8,
                 TermCharset::kUtf8},
        KindCase{"Vt100", {{"TERM", "vt100"}}, 7, TermCharset::kDecGraphics},
        KindCase{"Vt220Variant", {{"TERM", "vt220-8bit"}}, 7, TermCharset::kDecGraphics},
        KindCase{"MonoSuffix", {{"TERM", "xterm-mono"}}, 7, TermCharset::kDecGraphics},
        KindCase{"Dumb", {{"TERM", "dumb"}}, 7, TermCharset::kAscii},
        KindCase{"NoTerm", {}, 7, TermCharset::kAscii},
        KindCase{
            "CLocaleScreen", {{"TERM", "screen"}, {"LANG", "C"}}, 8, TermCharset::kDecGraphics},
        KindCase{"LcAllWinsOverLang",
                 {{"TERM", "xterm"}, {"LC_ALL", "C"}, {"LANG", "C.UTF-8"}},
                 8,
                 TermCharset::kDecGraphics},
        KindCase{"CharsetOverride",
                 {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"TWIN_CHARSET", "ascii"}},
                 8,
                 TermCharset::kAscii},
        KindCase{"LinuxConsole",
                 {{"TERM", "linux"}, {"LANG", "C.UTF-8"}},
                 8,
                 TermCharset::kUtf8,
                 CursorStyle::kLinuxConsole}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A headless run draws on no terminal, so TERM has no say: "dumb" gives 8 here, where
// JudgeTerminal gives 7. NO_COLOR still brings it down to 7.
TEST(HeadlessDisplayTypeTest, OnlyTheColourSettingsCount) {
  EnvHost dumb(std::map<std::string, std::string>{{"TERM", "dumb"}});
  EXPECT_EQ(HeadlessDisplayType(&dumb), 8);
  EnvHost no_color(std::map<std::string, std::string>{{"NO_COLOR", "yes"}});
  EXPECT_EQ(HeadlessDisplayType(&no_color), 7);
}

}  // namespace
}  // namespace twin
