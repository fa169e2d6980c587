// The keyboard of a terminal run: a KeySource that reads the terminal
// through a KeyDecoder.
//
// Poll is called once per record by long runs, so it does not make a system
// call each time: it reads the (vDSO) clock and looks at the terminal only
// when kPollIntervalMs have passed since its last look.
#ifndef TWIN_PLATFORM_TERM_TERMINAL_KEYS_H_
#define TWIN_PLATFORM_TERM_TERMINAL_KEYS_H_

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/term/key_decoder.h"
#include "platform/term/tty.h"

namespace twin {

class TerminalKeySource : public KeySource {
 public:
  static constexpr int64_t kPollIntervalMs = 5;
  // How often `tick` runs while a wait goes on.
  static constexpr int64_t kTickIntervalMs = 250;

  struct Hooks {
    std::function<void()> before_wait;    // shows the screen before a wait
    std::function<void()> check_signals;  // acts on SIGWINCH, SIGTERM, ...
    std::function<void()> terminal_gone;  // the terminal hung up or failed
    // Runs every kTickIntervalMs while a wait goes on (the on-screen clock);
    // before_wait runs after it, so what it draws is shown.
    std::function<void()> tick;
  };

  // `tty` and `clock` must outlive the source.
  TerminalKeySource(TtyDevice* tty, Clock* clock, KeyDecoder::Options options, Hooks hooks)
      : tty_(tty), clock_(clock), decoder_(options), hooks_(std::move(hooks)) {}

  int Wait(int64_t timeout_ms, std::deque<int>* push) override;
  int Poll() override;

 private:
  // Reads everything that has arrived into the decoder; false when the
  // terminal is gone.
  bool ReadAvailable(int64_t now_ms);
  void Gone();

  TtyDevice* tty_;
  Clock* clock_;
  KeyDecoder decoder_;
  Hooks hooks_;
  int64_t last_look_ms_ = INT64_MIN / 2;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_TERMINAL_KEYS_H_
