/*
 * Takes command lines through the option parser and on into a console, and checks the keys, clock,
 * screen files, messages and exit status that result. Parse turns a list of arguments into
 * PlatformOptions, and the fixture's Open hands these to Console::Open together with the shared
 * screen_. A test then draws on screen_, pulls keys through a Keyboard built on the console's keys
 * and clock, and reads back the files that a snap, WriteScreenFile or Finish left in the scratch
 * tree. Where the console is expected to end the process, the scene runs in a child process, and
 * its exit status and stderr are compared.
 */
#include "platform/term/console.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/temp_tree.h"

namespace twin {
namespace {

PlatformOptions Parse(std::vector<std::string> args) {
  // The pointers lead into the strings of args, which is this function's own copy, so they hold
  // until the parser returns and no longer. Unlike the argv of main, the array has no null pointer
  // at its end: the count alone bounds it.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParsePlatformOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ParsePlatformOptionsTest, TakesOutTheRunTimeOptions) {
  // Eight arguments go in. The four run-time options are taken out wherever they stand, and the
  // other four, program name and single-dash switches included, stay in their order.
  PlatformOptions o = Parse({"twin6", "-F", "--headless", "PEOPLE", "--keys=S{NOW}{ESC}",
                             "--screen-out=/tmp/out", "--pairs=out/pairs.csv", "-A"});
  ASSERT_TRUE(o.ok()) << o.error;
  EXPECT_EQ(o.pairs, "out/pairs.csv");
  EXPECT_EQ(o.args, (std::vector<std::string>{"twin6", "-F", "PEOPLE", "-A"}));
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.has_script);
  EXPECT_EQ(o.keys, "S{NOW}{ESC}");
  EXPECT_EQ(o.screen_out, "/tmp/out");
}

// --batch sets headless by itself, yet leaves has_script false, because its keys do not come from
// a script.
TEST(ParsePlatformOptionsTest, BatchIsHeadless) {
  PlatformOptions o = Parse({"twin6", "-N", "--batch"});
  ASSERT_TRUE(o.ok()) << o.error;
  EXPECT_TRUE(o.batch);
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.has_script);
  EXPECT_EQ(o.args, (std::vector<std::string>{"twin6", "-N"}));
}

TEST(ParsePlatformOptionsTest, WithoutOptions) {
  PlatformOptions o = Parse({"twin6", "-N"});
  ASSERT_TRUE(o.ok());
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.has_script);
  EXPECT_EQ(o.args, (std::vector<std::string>{"twin6", "-N"}));
}

// An empty keys string alone cannot tell "--keys=" from no option at all, so has_script carries
// the difference. The other valued options tested here refuse an empty value.
TEST(ParsePlatformOptionsTest, AnEmptyScriptIsAScript) {
  PlatformOptions o = Parse({"twin6", "--keys="});
  ASSERT_TRUE(o.ok());
  EXPECT_TRUE(o.has_script);
  EXPECT_EQ(o.keys, "");
}

TEST(ParsePlatformOptionsTest, KeysFile) {
  PlatformOptions o = Parse({"twin6", "--keys-file=keys.txt"});
  ASSERT_TRUE(o.ok());
  EXPECT_TRUE(o.has_script);
  EXPECT_EQ(o.keys_file, "keys.txt");
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// made of letters and digits; message_part need only occur somewhere in the error.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string message_part;
};
class ParseRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ParseRefusedTest, IsRefusedWithAClearMessage) {
  PlatformOptions o = Parse(GetParam().args);
  EXPECT_FALSE(o.ok());
  EXPECT_NE(o.error.find(GetParam().message_part), std::string::npos) << o.error;
}

// The table covers three kinds of refusal: options not known (a bare "--" and a flag given a value
// count as such), options whose value is absent or empty, and combinations that exclude each
// other. BatchWithKeysFile puts --batch last and BatchWithKeys puts it first, so the order of the
// two options must not matter.
INSTANTIATE_TEST_SUITE_P(
    Options, ParseRefusedTest,
    ::testing::Values(
        RefusedCase{
            "Unknown", {"twin6", "--colour"}, "unknown option --colour (the run-time options are"},
        RefusedCase{"DoubleDashAlone", {"twin6", "--"}, "unknown option --"},
        RefusedCase{"HeadlessWithValue", {"twin6", "--headless=1"}, "unknown option --headless=1"},
        RefusedCase{"KeysWithoutValue", {"twin6", "--keys"}, "--keys needs a value: --keys=SCRIPT"},
        RefusedCase{"ScreenOutEmpty", {"twin6", "--screen-out="}, "--screen-out needs a value"},
        RefusedCase{"KeysFileEmpty", {"twin6", "--keys-file="}, "--keys-file needs a value"},
        RefusedCase{
            "PairsWithoutFile", {"twin6", "--pairs"}, "--pairs needs a value: --pairs=FILE"},
        RefusedCase{"PairsEmpty", {"twin6", "--pairs="}, "--pairs needs a value: --pairs=FILE"},
        RefusedCase{"BothScripts", {"twin6", "--keys=a", "--keys-file=k"}, "not both"},
        RefusedCase{"BatchWithKeys", {"twin6", "--batch", "--keys=a"}, "takes no key script"},
        RefusedCase{
            "BatchWithKeysFile", {"twin6", "--keys-file=k", "--batch"}, "takes no key script"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A file that cannot be opened gives an empty string, so the comparison in the calling test fails
// instead of this helper.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts the text at each newline and drops the newline itself: "a\nb\n" gives "a" and "b", with
// start ending at 4, the size of the text. A tail without a newline is left out of the result and
// fails the check below; an empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "the last line ends in a newline";
  return lines;
}

// Keeps one scratch tree and one screen per test. The console that Open returns is given a pointer
// to screen_, so what a test draws there afterwards is what the console shows and saves.
class HeadlessConsoleTest : public ::testing::Test {
 protected:
  // The tree's root is empty when no directory could be made; a path such as dir_ + "/run" would
  // then point at the root of the file system, so the test stops first.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::unique_ptr<Console> Open(std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), "twin6");
    PlatformOptions o = Parse(args);
    return Console::Open(o, &screen_, RealHost(), error);
  }
  testing::TempTree tree_;  // removed with the test
  // Initialised from tree_, so it must stay declared after it: members are built in the order of
  // declaration.
  std::string dir_ = tree_.root();
  Screen screen_;
};

TEST_F(HeadlessConsoleTest, KeysComeFromTheScriptOnAVirtualClock) {
  std::string error;
  auto c = Open({"--headless", "--keys=a{F2}"}, &error);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_TRUE(c->headless());
  EXPECT_TRUE(c->clock()->is_virtual());
  Keyboard keyboard(c->keys(), c->clock());
  EXPECT_EQ(keyboard.Inkey(0), 'a');
  // {F2} is still to come in the script, but a look that does not wait gets 0 and does not use it
  // up; the next wait receives it.
  EXPECT_EQ(keyboard.InkeyNow(), 0);
  EXPECT_EQ(keyboard.Inkey(0), key::kF2);
  int64_t before = c->clock()->NowMs();
  EXPECT_EQ(keyboard.Inkey(2.5), 0);  // nobody types: the time passes at once
  EXPECT_EQ(c->clock()->NowMs() - before, 2500);
  EXPECT_EQ(c->Finish(0), 0);
}

// --batch: headless on the real clock; every wait, timed or not, is
// answered at once with the key the answer hook gives, or Esc; a look that
// does not wait sees nothing.
TEST_F(HeadlessConsoleTest, BatchAnswersEveryWaitAtOnce) {
  std::string error;
  auto c = Open({"--batch"}, &error);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_TRUE(c->headless());
  EXPECT_FALSE(c->clock()->is_virtual());
  Keyboard keyboard(c->keys(), c->clock());
  EXPECT_EQ(keyboard.Inkey(0), key::kEsc);
  EXPECT_EQ(keyboard.Inkey(180), key::kEsc);
  EXPECT_EQ(keyboard.InkeyNow(), 0);
  int waits = 0;
  // The hook answers the first wait with Enter and the second with 0, which stands for no answer
  // and so becomes Esc. The count of 2 at the end shows that each wait asks the hook once.
  c->SetBatchAnswer([&waits] { return ++waits == 1 ? key::kEnter : 0; });
  EXPECT_EQ(keyboard.Inkey(0), key::kEnter);
  EXPECT_EQ(keyboard.Inkey(1.25), key::kEsc);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(c->Finish(0), 0);
}

TEST_F(HeadlessConsoleTest, ScreenFileHoldsTextAndAttributes) {
  std::string error;
  auto c = Open({"--headless"}, &error);
  ASSERT_NE(c, nullptr) << error;
  // Gives every cell the attribute 1F, so cells that no later call touches can be told from the
  // two places written below.
  screen_.Clear(0x1F);
  screen_.PutText(0, 0, "\xC9\xCD\xBB Menu", 0x4E);
  screen_.Put(24, 79, 0x82, 0x70);
  std::string path = dir_ + "/screen.txt";
  ASSERT_TRUE(c->WriteScreenFile(path, &error)) << error;
  std::vector<std::string> text = Lines(ReadFile(path));
  ASSERT_EQ(text.size(), 25u);
  // The three bytes are box-drawing characters of code page 437 and come out as UTF-8. With "
  // Menu" they fill 8 cells, and 72 spaces make up the 80 columns, though the line has more than
  // 80 bytes.
  EXPECT_EQ(text[0], "╔═╗ Menu" + std::string(72, ' '));
  EXPECT_EQ(text[1], std::string(80, ' '));
  EXPECT_EQ(text[24], std::string(79, ' ') + "é");
  std::vector<std::string> attrs = Lines(ReadFile(path + ".attr"));
  ASSERT_EQ(attrs.size(), 25u);
  for (const std::string& line : attrs) EXPECT_EQ(line.size(), 160u);
  // Two hex digits per cell make 160 for a row. The first 16 are the eight cells of text in 4E,
  // and the next two are the ninth cell, still in 1F.
  EXPECT_EQ(attrs[0].substr(0, 18), "4E4E4E4E4E4E4E4E1F");
  // Offset 156 is column 78 times two, so this covers the last two cells: one from the clearing
  // and the one put at column 79.
  EXPECT_EQ(attrs[24].substr(156), "1F70");
}

TEST_F(HeadlessConsoleTest, SnapsAndTheEndWriteNumberedScreenFiles) {
  std::string error;
  std::string out = dir_ + "/run";
  auto c = Open({"--headless", "--keys=a{SNAP}b{SNAP}c", "--screen-out=" + out}, &error);
  ASSERT_NE(c, nullptr) << error;
  Keyboard keyboard(c->keys(), c->clock());
  screen_.PutText(0, 0, "first", 0x07);
  EXPECT_EQ(keyboard.Inkey(0), 'a');
  screen_.PutText(0, 0, "second", 0x07);
  EXPECT_EQ(keyboard.Inkey(0), 'b');  // the snap before 'b' shows "second"
  // Padded to six columns to cover "second" fully; without the space the row would read "thirdd".
  screen_.PutText(0, 0, "third ", 0x07);
  EXPECT_EQ(keyboard.Inkey(0), 'c');
  screen_.PutText(0, 0, "last  ", 0x07);
  // The status given to Finish comes back unchanged when the last screen file could be written.
  // That file has the plain name, while the snaps carry .1 and .2.
  EXPECT_EQ(c->Finish(5), 5);
  EXPECT_EQ(ReadFile(out + ".1").substr(0, 6), "second");
  EXPECT_EQ(ReadFile(out + ".2").substr(0, 6), "third ");
  EXPECT_EQ(ReadFile(out).substr(0, 6), "last  ");
  // 25 rows of 160 hex digits and a newline each.
  EXPECT_EQ(ReadFile(out + ".2.attr").size(), 25u * 161u);
}

TEST_F(HeadlessConsoleTest, NoticeStandsOverTheBottomRowUntilTheFirstKey) {
  std::string error;
  std::string out = dir_ + "/run";
  // The first snap comes before any key is delivered and so catches the notice; the second comes
  // after 'a' and must show the row without it.
  auto c = Open({"--headless", "--keys={SNAP}a{SNAP}b", "--screen-out=" + out}, &error);
  ASSERT_NE(c, nullptr) << error;
  Keyboard keyboard(c->keys(), c->clock());
  screen_.PutText(24, 0, "keys", 0x1E);
  c->ShowNotice(std::string(90, 'n'), 0x70);  // longer than the row: cut
  // Neither waits nor takes a key: the program's keys come as before.
  EXPECT_EQ(keyboard.Inkey(0), 'a');
  EXPECT_EQ(keyboard.Inkey(0), 'b');
  EXPECT_EQ(c->Finish(0), 0);
  std::vector<std::string> first = Lines(ReadFile(out + ".1"));
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[24], std::string(80, 'n'));
  EXPECT_EQ(Lines(ReadFile(out + ".1.attr"))[24].substr(0, 4), "7070");
  // The grid under it is the program's own; the first key uncovered it.
  EXPECT_EQ(screen_.RowText(24).substr(0, 4), "keys");
  // The fifth column tells most: the program wrote only four letters there, so an 'n' left over
  // from the notice would show up in it.
  EXPECT_EQ(Lines(ReadFile(out + ".2"))[24].substr(0, 5), "keys ");
  EXPECT_EQ(Lines(ReadFile(out + ".2.attr"))[24].substr(0, 4), "1E1E");
}

TEST_F(HeadlessConsoleTest, ScriptRunningOutEndsWithStatusThreeAndAScreenFile) {
  std::string out = dir_ + "/end";
  // The block runs in a child process, since the console ends it. Status 9 would mean that the
  // console did not open, and 8 that WaitKey returned. The hook gets 0 here because no signal
  // caused the end.
  EXPECT_EXIT(
      {
        std::string error;
        auto c = Open({"--headless", "--keys=x", "--screen-out=" + out}, &error);
        if (!c) _exit(9);
        c->SetInterruptHook([](int sig) { fprintf(stderr, "hook %d\n", sig); });
        Keyboard keyboard(c->keys(), c->clock());
        keyboard.Inkey(0);
        screen_.PutText(0, 0, "waiting", 0x07);
        keyboard.WaitKey();
        _exit(8);
      },
      ::testing::ExitedWithCode(3), "hook 0\n.*the key script ran out");
  // The text was drawn in the child, and the parent's own screen_ never held it, so it can only
  // come from the file saved before the exit.
  EXPECT_EQ(ReadFile(out).substr(0, 7), "waiting");
}

// A signal that comes while a headless run computes ends it at its next
// look at the keyboard, through the interrupt hook, with 128 + the signal.
class HeadlessSignalTest : public HeadlessConsoleTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeadlessSignalTest, EndsTheRunThroughTheHook) {
  const int sig = GetParam();
  // For SIGTERM, which is 15, the child must print "hook 15" and leave with 143. Status 7 would
  // mean a wrong first key, and 8 that the look at the keyboard returned in spite of the pending
  // signal.
  EXPECT_EXIT(
      {
        std::string error;
        auto c = Open({"--headless", "--keys=abc"}, &error);
        if (!c) _exit(9);
        c->SetInterruptHook([](int s) { fprintf(stderr, "hook %d\n", s); });
        Keyboard keyboard(c->keys(), c->clock());
        if (keyboard.Inkey(0) != 'a') _exit(7);
        raise(sig);
        keyboard.InkeyNow();  // the look once per record of a long run
        _exit(8);
      },
      ::testing::ExitedWithCode(128 + sig), "hook " + std::to_string(sig) + "\n");
}

// The interrupts, and the other signals whose default would end the
// process on the spot and leave the work files.
INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGRTMIN,
                                           SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& i) {
                           // Real-time signals are named by their distance from SIGRTMIN, whose
                           // value is only known at run time: with a range of 34 to 64 the two
                           // names are Rt0 and Rt30.
                           if (i.param >= SIGRTMIN)
                             return "Rt" + std::to_string(i.param - SIGRTMIN);
                           const char* abbrev = sigabbrev_np(i.param);
                           return std::string(abbrev ? abbrev : "Sig" + std::to_string(i.param));
                         });

TEST_F(HeadlessConsoleTest, KeysFromAFile) {
  std::string path = dir_ + "/keys.txt";
  // The newlines only lay out the file and are not keys: after 'b' comes Enter from {ENTER}, with
  // nothing between. The unnamed stream closes at the end of the statement, so the file is
  // complete before Open reads it.
  std::ofstream(path) << "ab\n{ENTER}\n";
  std::string error;
  auto c = Open({"--headless", "--keys-file=" + path}, &error);
  ASSERT_NE(c, nullptr) << error;
  Keyboard keyboard(c->keys(), c->clock());
  EXPECT_EQ(keyboard.Inkey(0), 'a');
  EXPECT_EQ(keyboard.Inkey(0), 'b');
  EXPECT_EQ(keyboard.Inkey(0), key::kEnter);
}

TEST_F(HeadlessConsoleTest, MissingKeysFileIsRefused) {
  std::string error;
  EXPECT_EQ(Open({"--headless", "--keys-file=" + dir_ + "/none.txt"}, &error), nullptr);
  EXPECT_NE(error.find("cannot read the key file"), std::string::npos) << error;
}

TEST_F(HeadlessConsoleTest, KeyScriptLongerThanOneMegabyteIsRefused) {
  const std::string big = dir_ + "/big.txt";
  std::ofstream(big) << std::string(1024 * 1024 + 1, 'a');
  const std::string just = dir_ + "/just.txt";
  std::ofstream(just) << std::string(1024 * 1024, 'a');
  // The limit counts 1048576 bytes as allowed and one more as too long, for a file and for --keys
  // alike. /dev/zero never ends, so the reader has to stop at the limit and cannot first take in
  // the whole file.
  for (const std::string& arg :
       std::vector<std::string>{"--keys-file=/dev/zero", "--keys-file=" + big,
                                "--keys=" + std::string(1024 * 1024 + 1, 'a')}) {
    std::string error;
    EXPECT_EQ(Open({"--headless", arg}, &error), nullptr) << arg.substr(0, 30);
    EXPECT_NE(error.find("the key script is longer than 1 MB"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_NE(Open({"--headless", "--keys-file=" + just}, &error), nullptr) << error;
}

// A misspelt key name is found when the console opens, before any key has been delivered.
TEST_F(HeadlessConsoleTest, WrongScriptIsRefused) {
  std::string error;
  EXPECT_EQ(Open({"--headless", "--keys={ENTRE}"}, &error), nullptr);
  EXPECT_NE(error.find("unknown key {ENTRE}"), std::string::npos) << error;
}

TEST_F(HeadlessConsoleTest, UnwritableScreenOutTurnsSuccessIntoFailure) {
  std::string error;
  auto c = Open({"--headless", "--screen-out=" + dir_ + "/no/such/dir/out"}, &error);
  ASSERT_NE(c, nullptr) << error;
  ::testing::internal::CaptureStderr();
  // The path is first found unwritable at the end, since opening succeeded. A run that would have
  // ended with 0 must not hide the lost screen file, so it ends with 1.
  EXPECT_EQ(c->Finish(0), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

TEST_F(HeadlessConsoleTest, UnwritableScreenOutKeepsAnErrorStatus) {
  std::string error;
  auto c = Open({"--headless", "--screen-out=" + dir_ + "/no/such/dir/out"}, &error);
  ASSERT_NE(c, nullptr) << error;
  ::testing::internal::CaptureStderr();
  // A status that already tells of an error is kept, as 1 would hide the first cause. The captured
  // text is dropped to keep it out of the test's output.
  EXPECT_EQ(c->Finish(4), 4);
  ::testing::internal::GetCapturedStderr();
}

TEST(TerminalConsoleTest, RefusesWhenStandardInputIsNotATerminal) {
  // Standard input is replaced in a child process, which leaves the test program's own untouched.
  // Status 1 would mean that a console opened after all.
  EXPECT_EXIT(
      {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        Screen screen;
        std::string error;
        PlatformOptions o = Parse({"twin6"});
        auto c = Console::Open(o, &screen, RealHost(), &error);
        if (c) _exit(1);
        fprintf(stderr, "%s\n", error.c_str());
        _exit(2);
      },
      ::testing::ExitedWithCode(2), "standard input is not a terminal; use --headless");
}

}  // namespace
}  // namespace twin
