#include "platform/term/terminal_keys.h"

#include <algorithm>

namespace twin {

void TerminalKeySource::Gone() {
  if (hooks_.terminal_gone) hooks_.terminal_gone();
}

bool TerminalKeySource::ReadAvailable(int64_t now_ms) {
  char buf[256];
  for (;;) {
    int64_t n = tty_->Read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), now_ms);
    // A short read means the input is drained, which saves another read call.
    if (static_cast<size_t>(n) < sizeof buf) return true;
  }
}

int TerminalKeySource::Wait(int64_t timeout_ms, std::deque<int>* /*push*/) {
  if (hooks_.before_wait) hooks_.before_wait();
  int64_t start = clock_->NowMs();
  int64_t deadline = timeout_ms >= 0 ? start + timeout_ms : -1;
  int64_t next_tick = start + kTickIntervalMs;
  auto sooner = [](int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
  for (;;) {
    int64_t now = clock_->NowMs();
    if (int k = decoder_.Next(now); k != 0) return k;
    if (hooks_.check_signals) hooks_.check_signals();
    if (deadline >= 0 && now >= deadline) return 0;
    if (hooks_.tick && now >= next_tick) {
      hooks_.tick();
      if (hooks_.before_wait) hooks_.before_wait();
      next_tick = now + kTickIntervalMs;
    }
    // Wait for input, the time limit, the next tick, or the moment held
    // bytes are decided.
    int64_t until = deadline;
    if (decoder_.holding()) until = sooner(until, decoder_.deadline());
    if (hooks_.tick) until = sooner(until, next_tick);
    int64_t wait = until < 0 ? -1 : std::max<int64_t>(until - now, 0);
    // A signal that woke the wait is acted on before the terminal is read:
    // after a stop the terminal is taken again first.
    if (tty_->WaitInput(wait)) {
      if (hooks_.check_signals) hooks_.check_signals();
      if (!ReadAvailable(clock_->NowMs())) {
        Gone();
        return 0;
      }
    }
  }
}

int TerminalKeySource::Poll() {
  int64_t now = clock_->NowMs();
  // Between looks, keys already decoded are still handed out below.
  if (now - last_look_ms_ >= kPollIntervalMs) {
    last_look_ms_ = now;
    if (hooks_.check_signals) hooks_.check_signals();
    if (tty_->InputReady() && !ReadAvailable(now)) {
      Gone();
      return 0;
    }
  }
  return decoder_.Next(now);
}

}  // namespace twin
