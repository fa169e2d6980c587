/*
 * Runs the terminal's key source against a fake terminal and a virtual clock, so waits, escape
 * timeouts and polling intervals can be checked to the millisecond. Bytes placed in the fake's
 * input are decoded to key codes by Wait or Poll. The hooks the source calls on the way only raise
 * counters, which show how often the screen was presented, signals were looked at and a hang-up
 * was reported.
 */
#include "platform/term/terminal_keys.h"

#include <gtest/gtest.h>

#include "platform/term/fake_tty.h"

namespace twin {
namespace {

class TerminalKeysTest : public testing::Test {
 protected:
  TerminalKeysTest() {
    TerminalKeySource::Hooks hooks;
    hooks.before_wait = [this] { ++presents_; };
    hooks.check_signals = [this] { ++signal_checks_; };
    hooks.terminal_gone = [this] { ++gone_; };
    source_ = std::make_unique<TerminalKeySource>(&tty_, clock_.get(), KeyDecoder::Options{},
                                                  std::move(hooks));
  }
  std::unique_ptr<Clock> clock_ = NewVirtualClock();
  // Must stay below clock_, whose pointer it takes while the fixture is being built.
  FakeTty tty_{clock_.get()};
  std::unique_ptr<TerminalKeySource> source_;
  int presents_ = 0, signal_checks_ = 0, gone_ = 0;
};

TEST_F(TerminalKeysTest, WaitShowsTheScreenAndDecodes) {
  tty_.input = {"\x1b[A", "x"};
  EXPECT_EQ(source_->Wait(-1, nullptr), key::kUp);
  EXPECT_EQ(presents_, 1);
  EXPECT_EQ(source_->Wait(-1, nullptr), 'x');
  EXPECT_EQ(presents_, 2);
}

TEST_F(TerminalKeysTest, LoneEscIsDecidedByTheTimeout) {
  tty_.input = {"\x1b"};
  int64_t start = clock_->NowMs();
  EXPECT_EQ(source_->Wait(-1, nullptr), key::kEsc);
  // An Esc byte may also be the start of a longer sequence such as that of the Up key. The source
  // can call it the Esc key only when nothing has followed within the timeout.
  EXPECT_EQ(clock_->NowMs() - start, KeyDecoder::kDefaultEscTimeoutMs);
  EXPECT_EQ(tty_.endless_waits, 0);  // it waited for the timeout, not for ever
}

TEST_F(TerminalKeysTest, TimedWaitEndsWithoutKey) {
  int64_t start = clock_->NowMs();
  EXPECT_EQ(source_->Wait(500, nullptr), 0);
  EXPECT_EQ(clock_->NowMs() - start, 500);
}

TEST_F(TerminalKeysTest, PollLooksAtTheTerminalOnlyEveryFewMilliseconds) {
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(source_->Poll(), 0);
  // The clock stands still during the thousand polls, so only the first one asks the terminal.
  // That keeps a program's tight loop from making a system call at every step.
  EXPECT_EQ(tty_.ready_checks, 1);
  EXPECT_EQ(tty_.reads, 0);
  tty_.input = {"\x1b[6;5~"};
  EXPECT_EQ(source_->Poll(), 0);  // not looked at yet
  clock_->Advance(TerminalKeySource::kPollIntervalMs);
  EXPECT_EQ(source_->Poll(), key::kCtrlPgDn);
  EXPECT_EQ(tty_.ready_checks, 2);
  // Signals are checked in the same rhythm as the terminal, once per real look and not once per
  // Poll.
  EXPECT_EQ(signal_checks_, 2);
}

TEST_F(TerminalKeysTest, PollHandsOutKeysAlreadyRead) {
  clock_->Advance(10);
  tty_.input = {"ab"};
  EXPECT_EQ(source_->Poll(), 'a');
  EXPECT_EQ(source_->Poll(), 'b');  // without another look
  EXPECT_EQ(tty_.ready_checks, 1);
}

TEST_F(TerminalKeysTest, TicksWhileWaitingAndShowsTheScreenAfterEach) {
  TerminalKeySource::Hooks hooks;
  int ticks = 0;
  hooks.before_wait = [this] { ++presents_; };
  hooks.tick = [&] {
    if (++ticks == 3) tty_.input = {"k"};  // a key comes after three ticks
  };
  // The fixture's source has no tick hook, so this test builds its own.
  TerminalKeySource source(&tty_, clock_.get(), KeyDecoder::Options{}, std::move(hooks));
  int64_t start = clock_->NowMs();
  EXPECT_EQ(source.Wait(-1, nullptr), 'k');
  EXPECT_EQ(ticks, 3);
  // The screen is presented once before the wait begins and once after each of the three ticks, so
  // what a tick draws is seen.
  EXPECT_EQ(presents_, 1 + 3);
  EXPECT_EQ(clock_->NowMs() - start, 3 * TerminalKeySource::kTickIntervalMs);
  EXPECT_EQ(tty_.endless_waits, 0);
}

TEST_F(TerminalKeysTest, HangUpIsReported) {
  tty_.hung_up = true;
  // The wait has no limit, yet it must return without a key, since none can come any more.
  EXPECT_EQ(source_->Wait(-1, nullptr), 0);
  EXPECT_EQ(gone_, 1);
}

}  // namespace
}  // namespace twin
