// Turns the bytes a terminal sends into the run time's key codes.
//
// A pure class: it is fed bytes with the time they arrived and hands out
// keys; nothing here touches the terminal. A lone Esc is told from the start
// of an escape sequence by a short timeout: the bytes are held until either
// the sequence is complete or the timeout has passed since the last byte.
//
// What it understands: the sequences of xterm-compatible terminals, the
// Linux console, tmux and screen (CSI and SS3 forms, the ~ forms, rxvt's ^ $
// @ forms), with modifiers; typed UTF-8 (or, without a UTF-8 locale, Latin-1)
// mapped to code page 437. Modifiers follow the PC keyboard: Shift with a
// cursor or editing key gives the plain key, Ctrl+PgUp and Ctrl+PgDn give
// their own codes, and a combination that is a different key on a PC (Ctrl or
// Alt with another cursor key, any modified function key, Shift+Tab) has no
// code here and is dropped. Unknown sequences are dropped whole.
#ifndef TWIN_PLATFORM_TERM_KEY_DECODER_H_
#define TWIN_PLATFORM_TERM_KEY_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace twin {

class KeyDecoder {
 public:
  static constexpr int64_t kDefaultEscTimeoutMs = 50;

  struct Options {
    int64_t esc_timeout_ms = kDefaultEscTimeoutMs;
    bool utf8 = true;  // typed bytes above 127 are UTF-8 (else Latin-1)
  };

  // What the bytes at the start of a buffer are.
  enum class Match {
    kKey,       // `length` bytes make the key `key`
    kDrop,      // `length` bytes make nothing the program can use
    kNeedMore,  // a prefix of something longer: wait for more bytes
  };
  struct Result {
    Match match;
    int key = 0;
    size_t length = 0;
  };
  // Classifies the start of `bytes` (which must not be empty).
  static Result Classify(std::string_view bytes, bool utf8);

  KeyDecoder() : KeyDecoder(Options{}) {}
  explicit KeyDecoder(Options options) : options_(options) {}

  // Bytes that arrived at now_ms.
  void Feed(std::string_view bytes, int64_t now_ms);
  // The next key that is complete at now_ms, or 0. Held bytes whose timeout
  // has passed are decided: a lone Esc (or Esc with one more byte) gives Esc,
  // a longer unfinished sequence is dropped.
  int Next(int64_t now_ms);
  // True while bytes are held waiting for more.
  bool holding() const { return !buffer_.empty(); }
  // When the held bytes will be decided if nothing more comes; -1 when none.
  int64_t deadline() const {
    return buffer_.empty() ? -1 : last_feed_ms_ + options_.esc_timeout_ms;
  }
  void Reset() { buffer_.clear(); }

 private:
  Options options_;
  std::string buffer_;
  int64_t last_feed_ms_ = 0;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_KEY_DECODER_H_
