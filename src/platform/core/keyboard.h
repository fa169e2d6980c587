// The keyboard of the run time: a type-ahead buffer in front of a key source
// (the terminal, or a key script in headless runs), with the xBase calls on
// top of it: INKEY with and without a time limit, NEXTKEY (peek), LASTKEY,
// KEYBOARD (push) and hot keys that run a procedure from any wait state.
//
// Key codes are the run time's: Enter 13, Esc 27, Backspace 8, Tab 9, Up 5,
// Down 24, Left 19, Right 4, Home 1, End 6, PgUp 18, PgDn 3, Ctrl+PgUp 31,
// Ctrl+PgDn 30, Ins 22, Del 7, F1 28, F2..F10 -1..-9, printable characters
// their code page 437 code.
#ifndef TWIN_PLATFORM_CORE_KEYBOARD_H_
#define TWIN_PLATFORM_CORE_KEYBOARD_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"

namespace twin {

namespace key {
inline constexpr int kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9;
inline constexpr int kUp = 5, kDown = 24, kLeft = 19, kRight = 4;
inline constexpr int kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3;
inline constexpr int kCtrlPgUp = 31, kCtrlPgDn = 30, kIns = 22, kDel = 7;
inline constexpr int kF1 = 28, kF2 = -1, kF3 = -2, kF4 = -3, kF5 = -4;
inline constexpr int kF6 = -5, kF7 = -6, kF8 = -7, kF9 = -8, kF10 = -9;
}  // namespace key

// Where keys come from when the buffer is empty.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The program waits for a key, up to timeout_ms (negative: without limit).
  // Returns the key code, or 0 when the time ran out. `push` receives keys
  // that arrive "during" the wait that follows (key scripts' {NOW}); the
  // keyboard puts them into its buffer after taking the returned key.
  virtual int Wait(int64_t timeout_ms, std::deque<int>* push) = 0;
  // A look that does not wait; returns a key that has already arrived, else
  // 0. Called once per record by long runs, so it must be cheap.
  virtual int Poll() = 0;
};

class Keyboard {
 public:
  Keyboard(KeySource* source, Clock* clock) : source_(source), clock_(clock) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // INKEY(seconds): seconds > 0 waits up to that long, 0 waits without limit.
  // Returns the key, or 0 when the time ran out. Sets LASTKEY when a key came.
  int Inkey(double seconds);
  // INKEY() without argument: takes a waiting key or returns 0 at once.
  int InkeyNow();
  // NEXTKEY(): the next waiting key without taking it, or 0.
  int NextKey();
  int LastKey() const { return last_key_; }
  void SetLastKey(int code) { last_key_ = code; }

  // KEYBOARD: puts keys at the end of the buffer. Keys the program puts
  // there come before keys the user typed ahead (already seen by NextKey, or
  // arriving during a wait), as they would if the user had typed slowly.
  void Push(int code) { buffer_.push_back(code); }
  void ClearBuffer() {
    buffer_.clear();
    typed_.clear();
  }

  // The wait of a menu, pick list or input field: waits without limit; a hot
  // key runs its handler (not re-entered while it runs) and the wait goes on.
  int WaitKey();
  // Binds a hot key for wait states; an empty handler removes the binding.
  // `label` says in a word or two what the key does, for the key lines of
  // the screens that wait through WaitKey ("Memory").
  void SetHotKey(int code, std::function<void()> handler, std::string label = "");
  struct HotKeyLabel {
    int code;
    std::string label;
  };
  // The bound hot keys that have a label, F1 to F10 first, in key order.
  std::vector<HotKeyLabel> HotKeyLabels() const;

  // Called whenever the program waits for or looks at the keyboard, before
  // it does (clock display, screen flush).
  void SetIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }

  Clock* clock() { return clock_; }

 private:
  int TakeFromSource(int64_t timeout_ms);
  // The program's keys first, then keys typed ahead; false when none waits.
  bool TakeWaiting(int* key);
  void Idle() {
    if (idle_) idle_();
  }

  KeySource* source_;
  Clock* clock_;
  std::deque<int> buffer_;  // keys the program put into the buffer
  std::deque<int> typed_;   // keys the user typed ahead
  int last_key_ = 0;
  struct HotKey {
    int code;
    std::function<void()> handler;
    std::string label;
  };
  std::deque<HotKey> hot_keys_;
  bool in_hot_key_ = false;
  std::function<void()> idle_;
};

}  // namespace twin

namespace twin {

// A key source fed from a list, for tests: Wait hands the keys over in order
// and counts the waits it could not serve (it then answers Esc, so that a
// control under test always ends).
class QueueKeySource : public KeySource {
 public:
  QueueKeySource() = default;
  explicit QueueKeySource(std::initializer_list<int> keys) : keys_(keys) {}
  void Add(int code) { keys_.push_back(code); }
  void AddText(std::string_view text) {
    for (unsigned char c : text) keys_.push_back(c);
  }
  int Wait(int64_t /*timeout_ms*/, std::deque<int>* /*push*/) override {
    if (keys_.empty()) {
      ++starved_;
      return key::kEsc;
    }
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  // With type-ahead on, every key is already typed: a look that does not
  // wait takes it, as a terminal's does.
  int Poll() override {
    if (!type_ahead_ || keys_.empty()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void SetTypeAhead(bool on) { type_ahead_ = on; }
  size_t remaining() const { return keys_.size(); }
  int starved() const { return starved_; }

 private:
  std::deque<int> keys_;
  int starved_ = 0;
  bool type_ahead_ = false;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_KEYBOARD_H_
