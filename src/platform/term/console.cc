#include "platform/term/console.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <utility>

#include "platform/core/cp437.h"
#include "platform/term/display.h"
#include "platform/term/keyscript.h"
#include "platform/term/terminal_keys.h"
#include "platform/term/tty.h"

namespace twin {
namespace {

// Differs from the 1 that Finish returns when the screen file fails, so a test can tell the two
// apart.
constexpr int kScriptExhaustedStatus = 3;
// The longest key script taken, from --keys or --keys-file.
constexpr size_t kMaxScriptBytes = 1024 * 1024;
const char* const kScriptTooLong = "the key script is longer than 1 MB";

// substr clamps the length, so an s shorter than head compares unequal and does not throw.
bool StartsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

bool WriteWholeFile(Host* host, const std::string& path, const std::string& data,
                    std::string* error) {
  int fd = -1;
  const Status opened = host->Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, &fd, 0644);
  if (!opened.ok()) {
    *error = "cannot write " + path + ": " + opened.message();
    return false;
  }
  size_t n = 0;
  const Status written = host->Write(fd, data.data(), data.size(), &n);
  const Status closed = host->Close(fd);
  if (!written.ok() || n != data.size() || !closed.ok()) {
    *error = "cannot write " + path + ": " +
             (!written.ok()  ? written.message()
              : !closed.ok() ? closed.message()
                             : "short write");
    return false;
  }
  return true;
}

bool ReadWholeFile(Host* host, const std::string& path, std::string* out, std::string* error) {
  int fd = -1;
  const Status opened = host->Open(path, O_RDONLY | O_CLOEXEC, &fd);
  if (!opened.ok()) {
    *error = "cannot read the key file " + path + ": " + opened.message();
    return false;
  }
  constexpr const char* kReadOnly = "a file only read has nothing to lose";
  out->clear();
  char buf[4096];
  for (;;) {
    size_t n = 0;
    const Status read = host->Read(fd, buf, sizeof buf, &n);
    if (!read.ok()) {
      IgnoreError(host->Close(fd), kReadOnly);
      *error = "cannot read the key file " + path + ": " + read.message();
      return false;
    }
    if (n == 0) break;
    out->append(buf, n);
    if (out->size() > kMaxScriptBytes) {
      // A device such as /dev/zero never ends: stop at the limit.
      IgnoreError(host->Close(fd), kReadOnly);
      *error = std::string(kScriptTooLong) + " (" + path + ")";
      return false;
    }
  }
  IgnoreError(host->Close(fd), kReadOnly);
  return true;
}

// The screen file and its attribute file.
bool WriteScreen(Host* host, const Screen& screen, const std::string& path, std::string* error) {
  return WriteWholeFile(host, path, screen.ScreenText(), error) &&
         WriteWholeFile(host, path + ".attr", screen.AttrText(), error);
}

// Writes straight to the descriptor, bypassing stdio buffers. A failure is ignored because there
// is nowhere left to report it.
void Complain(const std::string& message) {
  std::string line = "twin6: " + message + "\n";
  ssize_t r = write(STDERR_FILENO, line.data(), line.size());
  (void)r;
}

// Keys from the keyboard or the key script; the first one that comes runs
// `first` (the notice line goes).
class NoticeKeySource : public KeySource {
 public:
  NoticeKeySource(std::unique_ptr<KeySource> inner, std::function<void()> first)
      : inner_(std::move(inner)), first_(std::move(first)) {}
  int Wait(int64_t timeout_ms, std::deque<int>* push) override {
    return Came(inner_->Wait(timeout_ms, push));
  }
  int Poll() override { return Came(inner_->Poll()); }

 private:
  int Came(int key) {
    if (key != 0 && first_) {
      auto first = std::move(first_);
      first_ = nullptr;
      first();
    }
    return key;
  }
  std::unique_ptr<KeySource> inner_;
  std::function<void()> first_;
};

// Shared by both consoles: the screen files, the notice line and the key
// script's marks.
class ConsoleBase : public Console {
 public:
  ConsoleBase(Screen* screen, Host* host, std::string screen_out)
      : screen_(screen), host_(host), screen_out_(std::move(screen_out)) {}

  bool WriteScreenFile(const std::string& path, std::string* error) override {
    return WriteScreen(host_, Shown(), path, error);
  }
  void ShowNotice(std::string_view line, uint8_t attr) override {
    notice_.assign(line.substr(0, Screen::kCols));
    notice_.resize(Screen::kCols, ' ');
    notice_attr_ = attr;
    notice_on_ = true;
    shown_stale_ = true;
  }
  void SetInterruptHook(std::function<void(int sig)> hook) override { hook_ = std::move(hook); }
  void SetWaitTick(std::function<void()> tick) override { tick_ = std::move(tick); }
  void SetBatchAnswer(std::function<int()> answer) override { answer_ = std::move(answer); }

  // The complaint comes after GiveBack so that it lands on the restored terminal. A failed screen
  // file turns status 0 into 1, but a status such as 2 is kept. A second call returns its status
  // and does nothing else.
  int Finish(int status) override {
    if (finished_) return status;
    // Set before Present, which on a terminal can run the interrupt hook: a Finish called from
    // that hook then returns at once.
    finished_ = true;
    Present(true);
    std::string error;
    bool written = screen_out_.empty() || WriteScreenFile(screen_out_, &error);
    GiveBack();
    if (!written) {
      Complain(error);
      if (status == 0) status = 1;
    }
    return status;
  }

 protected:
  // Puts the terminal back (nothing for a headless run).
  virtual void GiveBack() {}

  // What the user sees: the grid, with the notice line over its bottom row
  // while it stands. The copy is made again only when the grid or the
  // notice changed since the last one, not on every present.
  const Screen& Shown() {
    if (!notice_on_) return *screen_;
    if (shown_stale_ || shown_from_ != screen_->version()) {
      shown_ = *screen_;
      shown_.PutText(Screen::kRows - 1, 0, notice_, notice_attr_);
      shown_from_ = screen_->version();
      shown_stale_ = false;
    }
    return shown_;
  }
  // The keys of `inner`, the first of which takes the notice line away.
  std::unique_ptr<KeySource> WithNotice(std::unique_ptr<KeySource> inner) {
    return std::make_unique<NoticeKeySource>(std::move(inner), [this] {
      notice_on_ = false;
      Present(true);
    });
  }

  // Numbers the marks from 1: with screen_out "s.txt" the first gives "s.txt.1" and
  // "s.txt.1.attr". A failed write is reported and the run goes on.
  void Snap() {
    ++snaps_;
    if (screen_out_.empty()) return;
    std::string error;
    if (!WriteScreenFile(screen_out_ + "." + std::to_string(snaps_), &error)) Complain(error);
  }

  // The screen is saved before the hook runs, so the file shows what the program was waiting on.
  // finished_ then keeps a Finish inside the hook from writing it again. The hook gets 0, meaning
  // no signal.
  [[noreturn]] void ScriptExhausted() {
    Present(true);
    std::string error;
    bool written = screen_out_.empty() || WriteScreenFile(screen_out_, &error);
    finished_ = true;
    RunHook(0);
    GiveBack();
    if (!written) Complain(error);
    Complain("the key script ran out while the program waited for a key");
    std::exit(kScriptExhaustedStatus);
  }

  // The interrupt hook, once: a hook that waits for a key or is interrupted
  // itself does not run again.
  void RunHook(int sig) {
    if (!hook_ || hook_ran_) return;
    hook_ran_ = true;
    hook_(sig);
  }

  // The callbacks capture this and the source is given a raw clock pointer, so the source must not
  // outlive the console or its clock.
  std::unique_ptr<ScriptKeySource> MakeScriptSource(std::vector<ScriptItem> items, Clock* clock) {
    return std::make_unique<ScriptKeySource>(
        std::move(items), clock, [this] { Snap(); }, [this] { ScriptExhausted(); });
  }

  Screen* screen_;
  Host* host_;
  std::string screen_out_;
  std::function<void(int)> hook_;
  std::function<void()> tick_;
  std::function<int()> answer_;
  bool hook_ran_ = false;
  bool finished_ = false;
  int snaps_ = 0;
  std::string notice_;
  uint8_t notice_attr_ = 0x07;
  bool notice_on_ = false;
  Screen shown_;
  uint64_t shown_from_ = 0;  // the grid's version shown_ was copied from
  bool shown_stale_ = true;  // the notice changed since that copy
};

// Keys of a run without a terminal, with a look at the interrupt signals
// before and after each wait and at each look that does not wait, so that a
// signal during a long run acts as soon as the run looks at the keyboard.
class InterruptibleKeySource : public KeySource {
 public:
  InterruptibleKeySource(std::unique_ptr<KeySource> inner, std::function<void(int)> interrupted)
      : inner_(std::move(inner)), interrupted_(std::move(interrupted)) {}
  int Wait(int64_t timeout_ms, std::deque<int>* push) override {
    Check();
    int key = inner_->Wait(timeout_ms, push);
    // A signal that came during the wait is handled here, before the key is handed on. When the
    // callback exits, the key is dropped.
    Check();
    return key;
  }
  int Poll() override {
    Check();
    return inner_->Poll();
  }

 private:
  void Check() {
    PendingSignals p = TakePendingSignals();
    // A pending resize is not looked at, since there is no terminal to redraw.
    if (p.interrupt != 0) interrupted_(p.interrupt);
  }
  std::unique_ptr<KeySource> inner_;
  std::function<void(int)> interrupted_;
};

// The keys of a --batch run: nobody types, so every wait is answered at
// once, with the key the answer hook gives or else Esc; a look that does
// not wait sees nothing.
class BatchKeySource : public KeySource {
 public:
  explicit BatchKeySource(const std::function<int()>* answer) : answer_(answer) {}
  int Wait(int64_t /*timeout_ms*/, std::deque<int>* /*push*/) override {
    const int key = *answer_ ? (*answer_)() : 0;
    return key != 0 ? key : key::kEsc;
  }
  int Poll() override { return 0; }

 private:
  const std::function<int()>* answer_;
};

class HeadlessConsole : public ConsoleBase {
 public:
  // A --batch run keeps the real clock: its waits end at once all the same,
  // and its history and report show the times of the day it ran.
  HeadlessConsole(Screen* screen, Host* host, std::string screen_out, std::vector<ScriptItem> items,
                  bool batch)
      : ConsoleBase(screen, host, std::move(screen_out)),
        clock_(batch ? NewRealClock() : NewVirtualClock()),
        keys_(WithNotice(std::make_unique<InterruptibleKeySource>(
            batch ? std::unique_ptr<KeySource>(std::make_unique<BatchKeySource>(&answer_))
                  : MakeScriptSource(std::move(items), clock_.get()),
            [this](int sig) { Interrupted(sig); }))),
        display_type_(HeadlessDisplayType(host)) {
    // SIGTERM, SIGHUP and SIGINT end a headless run as they end a terminal
    // run: through the interrupt hook, at the next look at the keyboard.
    if (!interrupts_.Install()) Complain("cannot install the signal handlers");
    // An unattended run writes its lines to standard error as it goes; when
    // that is a pipe whose reader has ended (a script's `| head`), a line is
    // a refused write, and the run goes on to its end and its shutdown.
    if (batch) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      pipe_ignored_ = sigaction(SIGPIPE, &ignore, &old_pipe_) == 0;
    }
  }
  ~HeadlessConsole() override {
    if (pipe_ignored_) sigaction(SIGPIPE, &old_pipe_, nullptr);
  }

  KeySource* keys() override { return keys_.get(); }
  Clock* clock() override { return clock_.get(); }
  bool headless() const override { return true; }
  int display_type() const override { return display_type_; }
  void Bell() override {}
  void Present(bool) override {}

 private:
  // Saves no screen file: finished_ is set first, so a Finish called by the hook returns early.
  // SIGTERM (15) exits with 143.
  [[noreturn]] void Interrupted(int sig) {
    finished_ = true;
    RunHook(sig);
    std::exit(128 + sig);
  }

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<KeySource> keys_;
  int display_type_;
  InterruptCatcher interrupts_;
  bool pipe_ignored_ = false;
  struct sigaction old_pipe_ {};
};

// A script typed on a terminal: the screen is shown before each key.
class PresentingKeySource : public KeySource {
 public:
  PresentingKeySource(std::unique_ptr<KeySource> inner, std::function<void()> present)
      : inner_(std::move(inner)), present_(std::move(present)) {}
  int Wait(int64_t timeout_ms, std::deque<int>* push) override {
    // The callback given by Open is Present(true), which checks signals first, so an interrupt
    // acts before the next script key is taken.
    present_();
    return inner_->Wait(timeout_ms, push);
  }
  int Poll() override { return inner_->Poll(); }

 private:
  std::unique_ptr<KeySource> inner_;
  std::function<void()> present_;
};

class TerminalConsole : public ConsoleBase {
 public:
  static std::unique_ptr<Console> Open(const PlatformOptions& options, Screen* screen, Host* host,
                                       bool has_script, std::vector<ScriptItem> items,
                                       std::string* error) {
    if (!isatty(STDIN_FILENO)) {
      *error =
          "standard input is not a terminal; use --headless (with --keys=SCRIPT or "
          "--keys-file=PATH) to run without one";
      return nullptr;
    }
    int out_fd = STDOUT_FILENO;
    int owned_fd = -1;
    if (!isatty(STDOUT_FILENO)) {
      // Output redirected: the screen still goes to the terminal.
      owned_fd = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (owned_fd < 0) {
        *error = "standard output is not a terminal and /dev/tty cannot be opened";
        return nullptr;
      }
      out_fd = owned_fd;
    }
    TerminalKind kind = JudgeTerminal(host);
    std::string extra =
        kind.render.cursor_style == CursorStyle::kLinuxConsole ? "\x1b[?0c" : "\x1b[0 q";
    std::unique_ptr<TerminalSession> session =
        TerminalSession::Open(STDIN_FILENO, out_fd, extra, error);
    if (!session) {
      if (owned_fd >= 0) close(owned_fd);
      *error = "cannot use the terminal: " + *error;
      return nullptr;
    }
    std::unique_ptr<TerminalConsole> c(new TerminalConsole(screen, host, options.screen_out));
    c->owned_fd_ = owned_fd;
    c->session_ = std::move(session);
    c->display_type_ = kind.display_type;
    c->clock_ = NewRealClock();
    c->tty_ = std::make_unique<PosixTty>(STDIN_FILENO, out_fd);
    c->display_ = std::make_unique<TerminalDisplay>(c->tty_.get(), c->clock_.get(), kind.render);
    TerminalConsole* self = c.get();
    if (has_script) {
      c->keys_ = std::make_unique<PresentingKeySource>(
          c->MakeScriptSource(std::move(items), c->clock_.get()), [self] { self->Present(true); });
    } else {
      KeyDecoder::Options decoder;
      decoder.utf8 = kind.render.charset == TermCharset::kUtf8;
      if (auto delay = host->GetEnv("ESCDELAY")) {
        // The ncurses setting for the lone-Esc timeout, in milliseconds.
        char* end = nullptr;
        long ms = strtol(delay->c_str(), &end, 10);
        if (end != delay->c_str() && *end == '\0' && ms >= 0 && ms <= 10000)
          decoder.esc_timeout_ms = ms;
      }
      TerminalKeySource::Hooks hooks;
      hooks.before_wait = [self] { self->Present(true); };
      hooks.check_signals = [self] { self->CheckSignals(); };
      hooks.terminal_gone = [self] { self->Interrupted(SIGHUP); };
      hooks.tick = [self] {
        if (self->tick_) self->tick_();
      };
      c->keys_ = std::make_unique<TerminalKeySource>(c->tty_.get(), c->clock_.get(), decoder,
                                                     std::move(hooks));
    }
    c->keys_ = c->WithNotice(std::move(c->keys_));
    return c;
  }

  // Needed here because a call from the base destructor would reach the empty base version of
  // GiveBack. After Finish it does nothing.
  ~TerminalConsole() override { GiveBack(); }

  KeySource* keys() override { return keys_.get(); }
  Clock* clock() override { return clock_.get(); }
  bool headless() const override { return false; }
  int display_type() const override { return display_type_; }
  void Bell() override {
    if (!given_back_) display_->Bell();
  }
  void Present(bool force) override {
    if (given_back_) return;
    CheckSignals();
    display_->Present(Shown(), force);
  }

 private:
  TerminalConsole(Screen* screen, Host* host, std::string screen_out)
      : ConsoleBase(screen, host, std::move(screen_out)) {}

  void CheckSignals() {
    PendingSignals p = TakePendingSignals();
    if (p.interrupt != 0) Interrupted(p.interrupt);
    if (given_back_) return;
    if (p.suspend) {
      // Ctrl+Z or a SIGTSTP from outside: the terminal goes back to the
      // shell while the process is stopped.
      session_->Suspend();
    } else if (p.resumed) {
      // Continued after a stop we did not make (SIGSTOP): the shell has
      // put back its own terminal settings.
      session_->Retake();
    }
    if (p.suspend || p.resumed) {
      display_->Retaken();
      display_->Present(Shown(), true);
    } else if (p.resize) {
      display_->Resized();
      display_->Present(Shown(), true);
    }
  }

  // The hook runs while the terminal is still ours, so it can still draw. A second signal during
  // the hook skips it and goes on to restore and exit. GiveBack is called explicitly because
  // std::exit does not destroy a console held by a local variable.
  [[noreturn]] void Interrupted(int sig) {
    RunHook(sig);
    GiveBack();
    std::exit(128 + sig);
  }

  void GiveBack() override {
    if (given_back_) return;
    // Set first, so Present and Bell leave the terminal alone from here on.
    given_back_ = true;
    // Restored before the descriptor is closed, since the session may have been opened on it.
    if (session_) session_->Restore();
    if (owned_fd_ >= 0) close(owned_fd_);
    owned_fd_ = -1;
  }

  // The order matters: the display and key source hold raw pointers to the clock and tty, so they
  // are declared later and destroyed earlier.
  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<PosixTty> tty_;
  std::unique_ptr<TerminalDisplay> display_;
  std::unique_ptr<KeySource> keys_;
  int display_type_ = 8;
  int owned_fd_ = -1;
  bool given_back_ = false;
};

}  // namespace

PlatformOptions ParsePlatformOptions(int argc, const char* const* argv) {
  PlatformOptions o;
  static constexpr std::string_view kKnown =
      " (the run-time options are --headless, --batch, --keys=SCRIPT, --keys-file=PATH, "
      "--screen-out=PATH, --pairs=FILE)";
  bool keys_given = false, file_given = false;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i] == nullptr ? "" : argv[i];
    if (i == 0 || !StartsWith(a, "--")) {
      o.args.emplace_back(a);
      continue;
    }
    if (!o.ok()) continue;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--batch") {
      o.batch = true;
      o.headless = true;
    } else if (StartsWith(a, "--keys=")) {
      o.keys = std::string(a.substr(7));
      keys_given = true;
    } else if (StartsWith(a, "--keys-file=") && a.size() > 12) {
      o.keys_file = std::string(a.substr(12));
      file_given = true;
    } else if (StartsWith(a, "--screen-out=") && a.size() > 13) {
      o.screen_out = std::string(a.substr(13));
    } else if (StartsWith(a, "--pairs=") && a.size() > 8) {
      o.pairs = std::string(a.substr(8));
    } else if (a == "--keys" || a == "--keys-file" || a == "--screen-out" || a == "--keys-file=" ||
               a == "--screen-out=" || a == "--pairs" || a == "--pairs=") {
      std::string name(a.substr(0, a.find('=')));
      o.error = "the option " + name + " needs a value: " + name + "=" +
                (name == "--keys"    ? "SCRIPT"
                 : name == "--pairs" ? "FILE"
                                     : "PATH");
    } else {
      o.error = "unknown option " + std::string(a) + std::string(kKnown);
    }
  }
  if (o.ok() && keys_given && file_given) o.error = "give either --keys or --keys-file, not both";
  if (o.ok() && o.batch && (keys_given || file_given))
    o.error = "--batch answers every question itself and takes no key script (--keys, --keys-file)";
  o.has_script = keys_given || file_given;
  return o;
}

std::unique_ptr<Console> Console::Open(const PlatformOptions& options, Screen* screen, Host* host,
                                       std::string* error) {
  if (!options.ok()) {
    *error = options.error;
    return nullptr;
  }
  std::vector<ScriptItem> items;
  if (options.has_script) {
    std::string text = options.keys;
    if (!options.keys_file.empty() && !ReadWholeFile(host, options.keys_file, &text, error))
      return nullptr;
    if (text.size() > kMaxScriptBytes) {
      *error = kScriptTooLong;
      return nullptr;
    }
    if (!ParseKeyScript(text, &items, error)) return nullptr;
  }
  if (options.headless)
    return std::make_unique<HeadlessConsole>(screen, host, options.screen_out, std::move(items),
                                             options.batch);
  return TerminalConsole::Open(options, screen, host, options.has_script, std::move(items), error);
}

}  // namespace twin
