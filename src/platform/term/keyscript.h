// Key scripts: the keys of a headless run, written as text.
//
// Printable characters stand for themselves (UTF-8, mapped to code page
// 437); named keys stand in braces, names in any letter case: {ENTER} {ESC}
// {F1}..{F10} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP} {PGDN}
// {CTRL-PGUP} {CTRL-PGDN} {TAB} {BS} {DEL} {INS}, and {{} for a left brace.
// Two marks are not keys: {SNAP} writes the screen file at the moment the
// next key would be handed over, and {NOW} before a key puts that key into
// the keyboard buffer as soon as the key before it has been taken (a key
// pressed during a long run). Line breaks are ignored, so a script file may
// be written in lines; {ENTER} is the Enter key.
#ifndef TWIN_PLATFORM_TERM_KEYSCRIPT_H_
#define TWIN_PLATFORM_TERM_KEYSCRIPT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"

namespace twin {

struct ScriptItem {
  enum class Kind { kKey, kSnap };
  Kind kind = Kind::kKey;
  int key = 0;       // for kKey
  bool now = false;  // for kKey: the key was marked {NOW}
  bool operator==(const ScriptItem&) const = default;
};

// Parses a key script. On a mistake returns false and a message that names
// the place (an unknown {NAME}, an unclosed brace, a {NOW} not before a key,
// a character code page 437 lacks, malformed UTF-8).
bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>* items, std::string* error);

// A key source that types a script, one key per wait. Non-waiting looks
// (Poll) see nothing: only keys the program put into the buffer itself, and
// {NOW} keys, which arrive through the buffer.
class ScriptKeySource : public KeySource {
 public:
  // `clock` is moved forward by timed waits that find no key; `on_snap`
  // runs at each {SNAP}; `on_exhausted` runs when the program waits without
  // a time limit and the script has run out, or goes on waiting with time
  // limits after kIdleLimitMs of them have passed since it ran out (the
  // harness ends the process there; if it returns, the wait answers Esc).
  ScriptKeySource(std::vector<ScriptItem> items, Clock* clock, std::function<void()> on_snap,
                  std::function<void()> on_exhausted);

  int Wait(int64_t timeout_ms, std::deque<int>* push) override;
  int Poll() override { return 0; }

  // Keys not yet handed over.
  size_t remaining() const;

  // The virtual time that timed waits may pass after the script ran out.
  static constexpr int64_t kIdleLimitMs = 60000;

 private:
  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  Clock* clock_;
  std::function<void()> on_snap_;
  std::function<void()> on_exhausted_;
  int64_t idle_ms_ = 0;  // time passed by timed waits since the script ran out
};

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_KEYSCRIPT_H_
