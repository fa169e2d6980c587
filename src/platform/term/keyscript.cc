/*
 * Parses the key script notation into a list of items and plays that list back as a source of
 * keys. ParseKeyScript turns text into keys and snapshot marks, folding each {NOW} into a flag on
 * the key after it. ScriptKeySource walks the list with one index that only moves forward: each
 * Wait runs the snapshots it stands on, then hands over a key. Once the list is used up, waits
 * with a time limit advance the clock until an idle limit is reached, and then the exhausted
 * callback runs.
 */
#include "platform/term/keyscript.h"

#include <utility>

#include "platform/core/cp437.h"

namespace twin {
namespace {

struct KeyName {
  std::string_view name;
  int key;
};
constexpr KeyName kNames[] = {
    {"ENTER", key::kEnter},
    {"ESC", key::kEsc},
    {"F1", key::kF1},
    {"F2", key::kF2},
    {"F3", key::kF3},
    {"F4", key::kF4},
    {"F5", key::kF5},
    {"F6", key::kF6},
    {"F7", key::kF7},
    {"F8", key::kF8},
    {"F9", key::kF9},
    {"F10", key::kF10},
    {"UP", key::kUp},
    {"DOWN", key::kDown},
    {"LEFT", key::kLeft},
    {"RIGHT", key::kRight},
    {"HOME", key::kHome},
    {"END", key::kEnd},
    {"PGUP", key::kPgUp},
    {"PGDN", key::kPgDn},
    {"CTRL-PGUP", key::kCtrlPgUp},
    {"CTRL-PGDN", key::kCtrlPgDn},
    {"TAB", key::kTab},
    {"BS", key::kBackspace},
    {"DEL", key::kDel},
    {"INS", key::kIns},
    {"{", '{'},
};

// Only `a` is folded to upper case, so `b` must already be upper case: "Enter" matches "ENTER",
// but not the other way round.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Offsets count bytes from 0 and the message counts from 1, so a multi-byte character earlier in
// the script moves the number by more than one.
std::string Where(size_t offset) { return " at character " + std::to_string(offset + 1); }

}  // namespace

// Items are collected in a local list and moved out at the end, so a refused script leaves
// `*items` untouched.
bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>* items, std::string* error) {
  std::vector<ScriptItem> out;
  bool now_pending = false;
  size_t now_offset = 0;
  // Each key uses up a pending {NOW}, so the mark reaches just one key.
  auto add_key = [&](int key) {
    out.push_back({ScriptItem::Kind::kKey, key, now_pending});
    now_pending = false;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char c = text[pos];
    // Line breaks type nothing, so a script can be wrapped freely; the Enter key has to be written
    // {ENTER}. A pending {NOW} carries over the break.
    if (c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (c == '{') {
      // "{{}" is a left brace; otherwise the name runs to the next '}'.
      size_t close = text.find('}', pos + 2);
      // Without this, "{}" would look past its own brace: "{}a}" would give the name "}a". Here
      // the name is empty and is refused as unknown.
      if (pos + 1 < text.size() && text[pos + 1] == '}') close = pos + 1;
      if (close == std::string_view::npos) {
        *error = "key script: unclosed \"{\"" + Where(start);
        return false;
      }
      std::string_view name = text.substr(pos + 1, close - pos - 1);
      pos = close + 1;
      if (SameName(name, "SNAP")) {
        // A snapshot can't come between {NOW} and its key, or the mark would pass to a key on the
        // far side of it.
        if (now_pending) {
          *error = "key script: {NOW} must stand before a key" + Where(now_offset);
          return false;
        }
        out.push_back({ScriptItem::Kind::kSnap, 0, false});
        continue;
      }
      if (SameName(name, "NOW")) {
        if (now_pending) {
          *error = "key script: {NOW} must stand before a key" + Where(now_offset);
          return false;
        }
        now_pending = true;
        now_offset = start;
        continue;
      }
      const KeyName* found = nullptr;
      for (const KeyName& k : kNames)
        if (SameName(name, k.name)) found = &k;
      if (found == nullptr) {
        *error = "key script: unknown key {" + std::string(name) + "}" + Where(start);
        return false;
      }
      add_key(found->key);
      continue;
    }
    char32_t ch = 0;
    if (!DecodeUtf8(text, &pos, &ch)) {
      *error = "key script: not valid UTF-8" + Where(start);
      return false;
    }
    int code = UnicodeToCp437(ch);
    if (ch == U'\t') code = key::kTab;
    // Control characters other than tab are refused even if they map to a code; a raw 0x1B, for
    // instance, must be written {ESC}.
    if (code < 0 || (ch < 0x20 && ch != U'\t')) {
      *error = "key script: the character" + Where(start) + " has no code page 437 code";
      return false;
    }
    add_key(code);
  }
  if (now_pending) {
    *error = "key script: {NOW} must stand before a key" + Where(now_offset);
    return false;
  }
  *items = std::move(out);
  return true;
}

ScriptKeySource::ScriptKeySource(std::vector<ScriptItem> items, Clock* clock,
                                 std::function<void()> on_snap, std::function<void()> on_exhausted)
    : items_(std::move(items)),
      clock_(clock),
      on_snap_(std::move(on_snap)),
      on_exhausted_(std::move(on_exhausted)) {}

// Counts keys not yet handed over, {NOW} ones included, but not snapshots.
size_t ScriptKeySource::remaining() const {
  size_t n = 0;
  for (size_t i = next_; i < items_.size(); ++i)
    if (items_[i].kind == ScriptItem::Kind::kKey) ++n;
  return n;
}

int ScriptKeySource::Wait(int64_t timeout_ms, std::deque<int>* push) {
  // Snapshots stand where the next key would be handed over: now.
  while (next_ < items_.size() && items_[next_].kind == ScriptItem::Kind::kSnap) {
    // Stepping on before the callback means the snapshot is already used up while it runs.
    ++next_;
    if (on_snap_) on_snap_();
  }
  if (next_ >= items_.size()) {
    // Nobody types: a time limit passes at once. A program that has gone on
    // waiting with time limits for kIdleLimitMs since the script ran out
    // (a box that waits until a key comes, a wait that retries until Esc)
    // waits for a key that never comes, and ends like a wait without limit.
    if (timeout_ms >= 0 && idle_ms_ < kIdleLimitMs) {
      // The limit is tested before adding, so the wait that crosses it still returns 0 and the
      // next one ends the script. A wait of 0 ms adds nothing.
      idle_ms_ += timeout_ms;
      if (clock_ != nullptr) clock_->Advance(timeout_ms);
      return 0;
    }
    if (on_exhausted_) on_exhausted_();
    // Reached if the callback returns or none was set: the caller still gets a key, and gets Esc
    // again on further waits of this kind.
    return key::kEsc;
  }
  int key = items_[next_++].key;
  // Keys marked {NOW} right after it arrive while the program works on it.
  while (next_ < items_.size() && items_[next_].kind == ScriptItem::Kind::kKey &&
         items_[next_].now) {
    // For "a{NOW}b{NOW}cd" one Wait returns a and pushes b and c, leaving d for the next. A
    // snapshot stops the run, so a {NOW} key behind it is returned by the next Wait like any
    // other. With no queue the marked keys are passed over.
    if (push != nullptr) push->push_back(items_[next_].key);
    ++next_;
  }
  return key;
}

}  // namespace twin
