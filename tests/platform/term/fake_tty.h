// A terminal for tests: records every write, hands out queued input, and
// moves a virtual clock forward when the program waits on it.
#ifndef TWIN_TESTS_PLATFORM_TERM_FAKE_TTY_H_
#define TWIN_TESTS_PLATFORM_TERM_FAKE_TTY_H_

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/term/tty.h"

namespace twin {

class FakeTty : public TtyDevice {
 public:
  explicit FakeTty(Clock* clock = nullptr) : clock_(clock) {}

  bool Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return true;
  }
  int64_t Read(char* buf, size_t n) override {
    ++reads;
    if (hung_up) return -1;
    if (input.empty()) return 0;
    std::string& chunk = input.front();
    size_t k = std::min(n, chunk.size());
    memcpy(buf, chunk.data(), k);
    chunk.erase(0, k);
    if (chunk.empty()) input.pop_front();
    return static_cast<int64_t>(k);
  }
  bool WaitInput(int64_t timeout_ms) override {
    ++waits;
    if (!input.empty() || hung_up) return true;
    // Nothing will come: the time limit passes.
    if (clock_ != nullptr && timeout_ms > 0) clock_->Advance(timeout_ms);
    if (timeout_ms < 0) ++endless_waits;
    return false;
  }
  bool InputReady() override {
    ++ready_checks;
    return !input.empty() || hung_up;
  }
  bool Size(int* r, int* c) override {
    *r = rows;
    *c = cols;
    return true;
  }

  std::string AllOutput() const {
    std::string s;
    for (const std::string& w : writes) s += w;
    return s;
  }

  int rows = 25, cols = 80;
  std::deque<std::string> input;  // one entry per read's worth of bytes
  bool hung_up = false;
  std::vector<std::string> writes;
  int reads = 0, waits = 0, ready_checks = 0, endless_waits = 0;

 private:
  Clock* clock_;
};

}  // namespace twin

#endif  // TWIN_TESTS_PLATFORM_TERM_FAKE_TTY_H_
