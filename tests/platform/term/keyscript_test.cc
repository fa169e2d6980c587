/*
 * Checks the small language in which a run's key presses are written, and the key source that
 * plays them. A script string is parsed into a list of items, either keys or snaps, and the tables
 * below pair scripts with the items or the error text they must give. The later tests hand the
 * parsed items to a ScriptKeySource and draw keys from it with Wait, noting its two callbacks as
 * words in one event list. Time comes from a virtual clock, so waits of a minute cost nothing and
 * can be compared exactly.
 */
#include "platform/term/keyscript.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace twin {
namespace {

ScriptItem K(int key, bool now = false) { return {ScriptItem::Kind::kKey, key, now}; }
ScriptItem Snap() { return {ScriptItem::Kind::kSnap, 0, false}; }

struct ParseCase {
  const char* name;
  std::string script;
  std::vector<ScriptItem> items;
};

class KeyScriptParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParseTest, Parses) {
  std::vector<ScriptItem> items;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(GetParam().script, &items, &error)) << error;
  EXPECT_EQ(items, GetParam().items);
}

// An opening brace starts a name and must itself be written as "{{}", while a closing brace
// outside a name is an ordinary character: "{{}x" gives '{' and 'x'. {NOW} gives no item of its
// own but sets the flag on the key after it, so "S{NOW}{ESC}" is two items, not three. In the last
// case a two-byte and a three-byte UTF-8 character become one key each, 0x82 and 0xC9.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptParseTest,
    testing::Values(ParseCase{"Empty", "", {}},
                    ParseCase{"Printable", "Ab }", {K('A'), K('b'), K(' '), K('}')}},
                    ParseCase{"NamedKeys",
                              "{ENTER}{ESC}{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}",
                              {K(key::kEnter), K(key::kEsc), K(key::kUp), K(key::kDown),
                               K(key::kLeft), K(key::kRight), K(key::kHome), K(key::kEnd)}},
                    ParseCase{"PagingAndEditing",
                              "{PGUP}{PGDN}{CTRL-PGUP}{CTRL-PGDN}{TAB}{BS}{DEL}{INS}",
                              {K(key::kPgUp), K(key::kPgDn), K(key::kCtrlPgUp), K(key::kCtrlPgDn),
                               K(key::kTab), K(key::kBackspace), K(key::kDel), K(key::kIns)}},
                    ParseCase{"FunctionKeys",
                              "{F1}{F2}{F9}{F10}",
                              {K(key::kF1), K(key::kF2), K(key::kF9), K(key::kF10)}},
                    ParseCase{"NamesInAnyCase",
                              "{enter}{Ctrl-PgDn}{f10}",
                              {K(key::kEnter), K(key::kCtrlPgDn), K(key::kF10)}},
                    ParseCase{"LeftBrace", "{{}x", {K('{'), K('x')}},
                    ParseCase{"NowMarksTheNextKey", "S{NOW}{ESC}", {K('S'), K(key::kEsc, true)}},
                    ParseCase{"Snap", "a{SNAP}b{snap}", {K('a'), Snap(), K('b'), Snap()}},
                    ParseCase{"LineBreaksIgnored", "a\r\nb\n", {K('a'), K('b')}},
                    ParseCase{"Utf8ToCodePage", "\xc3\xa9\xe2\x95\x94", {K(0x82), K(0xC9)}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct ErrorCase {
  const char* name;
  std::string script;
  std::string message_part;
};

class KeyScriptErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(KeyScriptErrorTest, IsRefusedWithAClearMessage) {
  // The list starts with a key in it, so a parser that clears or fills the caller's list before it
  // meets the error is caught. "ab{ENTR}" is such a script, with two good keys ahead of the bad
  // name.
  std::vector<ScriptItem> items = {K('z')};
  std::string error;
  EXPECT_FALSE(ParseKeyScript(GetParam().script, &items, &error));
  EXPECT_NE(error.find(GetParam().message_part), std::string::npos) << error;
  EXPECT_EQ(items, std::vector<ScriptItem>{K('z')});  // untouched
}

// Positions in the messages count characters from 1 and point at the opening brace of the name: in
// "ab{ENTR}" that is character 3. {NOW} needs a key directly after it, so the end of the script, a
// snap and a second {NOW} are all refused.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptErrorTest,
    testing::Values(ErrorCase{"UnknownName", "ab{ENTR}", "unknown key {ENTR} at character 3"},
                    ErrorCase{"EmptyName", "{}", "unknown key {}"},
                    ErrorCase{"Unclosed", "x{ENTER", "unclosed \"{\" at character 2"},
                    ErrorCase{"NowAtEnd", "a{NOW}", "{NOW} must stand before a key at character 2"},
                    ErrorCase{"NowBeforeSnap", "{NOW}{SNAP}a", "{NOW} must stand before a key"},
                    ErrorCase{"NowTwice", "{NOW}{NOW}a", "{NOW} must stand before a key"},
                    ErrorCase{"CharacterNotInCodePage", "a\xe2\x82\xac",
                              "character at character 2 has no code page 437"},
                    ErrorCase{"ControlCharacter", "a\x01", "no code page 437"},
                    ErrorCase{"MalformedUtf8", "a\xc3", "not valid UTF-8 at character 2"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The callbacks given to the source hold a pointer to the fixture and write to events_, so a
// source must not outlive the test that made it.
class ScriptKeySourceTest : public testing::Test {
 protected:
  std::unique_ptr<ScriptKeySource> Make(std::string_view script) {
    std::vector<ScriptItem> items;
    std::string error;
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a pointer. After a failed parse the test goes on with whatever items there are.
    EXPECT_TRUE(ParseKeyScript(script, &items, &error)) << error;
    return std::make_unique<ScriptKeySource>(
        std::move(items), clock_.get(), [this] { events_.push_back("snap"); },
        [this] { events_.push_back("exhausted"); });
  }
  std::unique_ptr<Clock> clock_ = NewVirtualClock();
  std::vector<std::string> events_;
};

TEST_F(ScriptKeySourceTest, HandsOneKeyPerWait) {
  auto source = Make("ab");
  std::deque<int> push;
  // A limit of -1 means to wait without end. Only waiting takes a key from the script; Poll leaves
  // the next one where it is.
  EXPECT_EQ(source->Wait(-1, &push), 'a');
  EXPECT_EQ(source->Poll(), 0);  // looks that do not wait see nothing
  EXPECT_EQ(source->Wait(-1, &push), 'b');
  EXPECT_TRUE(push.empty());
  EXPECT_EQ(source->remaining(), 0u);
}

TEST_F(ScriptKeySourceTest, NowKeysArriveWithTheKeyBefore) {
  auto source = Make("S{NOW}{ESC}{NOW}Yx");
  std::deque<int> push;
  EXPECT_EQ(source->Wait(-1, &push), 'S');
  // Both marked keys follow S without an unmarked key between them, so a single Wait returns 'S'
  // and puts Esc and 'Y' into push, in script order. The unmarked 'x' stays for the next Wait.
  EXPECT_EQ(push, (std::deque<int>{key::kEsc, 'Y'}));
  push.clear();
  EXPECT_EQ(source->Wait(-1, &push), 'x');
  EXPECT_TRUE(push.empty());
}

TEST_F(ScriptKeySourceTest, SnapIsTakenWhenTheNextKeyIsHandedOver) {
  auto source = Make("a{SNAP}b{SNAP}");
  std::deque<int> push;
  EXPECT_EQ(source->Wait(-1, &push), 'a');
  EXPECT_TRUE(events_.empty());  // not when 'a' was taken
  EXPECT_EQ(source->Wait(-1, &push), 'b');
  EXPECT_EQ(events_, (std::vector<std::string>{"snap"}));
  // No key follows the second snap, so it is taken by the wait that finds the script at its end,
  // before the exhausted callback.
  source->Wait(-1, &push);
  EXPECT_EQ(events_, (std::vector<std::string>{"snap", "snap", "exhausted"}));
}

TEST_F(ScriptKeySourceTest, RunningOutWhileWaitingWithoutLimitCallsExhausted) {
  auto source = Make("");
  std::deque<int> push;
  // The callback returns in this test, so Wait still has to answer something, and it answers Esc.
  EXPECT_EQ(source->Wait(-1, &push), key::kEsc);  // the harness normally ends the run there
  EXPECT_EQ(events_, (std::vector<std::string>{"exhausted"}));
}

TEST_F(ScriptKeySourceTest, TimedWaitWithoutKeyPassesOnTheVirtualClock) {
  auto source = Make("a");
  std::deque<int> push;
  int64_t start = clock_->NowMs();
  EXPECT_EQ(source->Wait(3000, &push), 'a');  // a key is there: no time passes
  EXPECT_EQ(clock_->NowMs(), start);
  // With no key left, a timed wait returns 0 and moves the clock by its whole limit. One such wait
  // does not yet count as running out.
  EXPECT_EQ(source->Wait(3000, &push), 0);
  EXPECT_EQ(clock_->NowMs(), start + 3000);
  EXPECT_TRUE(events_.empty());
}

// A box that waits with a time limit until a key comes (the end-of-check
// box, the printer dialog, a wait box that retries until Esc) hung a
// headless run for ever once the script had run out.
TEST_F(ScriptKeySourceTest, TimedWaitsLoopingAfterTheScriptRanOutEndTheRun) {
  auto source = Make("a");
  std::deque<int> push;
  EXPECT_EQ(source->Wait(-1, &push), 'a');
  // A bounded retry (ten waits of a second) still passes on its own.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(source->Wait(1000, &push), 0);
  EXPECT_TRUE(events_.empty());
  int waits = 10;
  // The bound of 1000 ends the loop if the callback never comes, so a failure shows as a wrong
  // count and not as a hang.
  while (events_.empty() && waits < 1000) {
    source->Wait(1250, &push);
    ++waits;
  }
  EXPECT_EQ(events_, (std::vector<std::string>{"exhausted"}));
  // 10 s, then 1.25 s a wait up to the minute: 40 more waits pass, the next ends.
  EXPECT_EQ(waits, 10 + 40 + 1);
}

TEST_F(ScriptKeySourceTest, KeyboardPutsNowKeysIntoItsBuffer) {
  auto source = Make("S{NOW}{ESC}");
  Keyboard keyboard(source.get(), clock_.get());
  // Inkey(0) has to wait for its key, since the source gives nothing to a mere look. That one wait
  // also moves the marked Esc into the keyboard's buffer, where NextKey sees it without removing
  // it and the first InkeyNow takes it out.
  EXPECT_EQ(keyboard.Inkey(0), 'S');
  EXPECT_EQ(keyboard.NextKey(), key::kEsc);  // a look during the long run sees it
  EXPECT_EQ(keyboard.InkeyNow(), key::kEsc);
  EXPECT_EQ(keyboard.InkeyNow(), 0);
}

}  // namespace
}  // namespace twin
