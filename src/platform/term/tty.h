// The terminal device: bytes out, bytes in, its size, and the process-wide
// signal plumbing that a full-screen program needs.
//
// TtyDevice is the seam for tests: the renderer's display and the terminal
// key source talk only to it, and tests give them a fake. PosixTty is the
// real one, over the process's terminal.
//
// TerminalSession makes the changes a full-screen run needs (raw mode,
// alternate screen, hidden cursor, signal handlers), each with its undo, and
// gives everything back on Restore(), on destruction, at exit(), and on a
// fatal signal (once, with async-signal-safe calls, before the signal is
// raised again). SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP and SIGCONT only
// set a flag and wake the key wait through a pipe; the program acts on them
// at its next look at the keyboard or the screen.
//
// Ctrl+Z reaches the program as SIGTSTP (the terminal's suspend character
// stays on, its interrupt and quit characters are off), so a suspend typed
// and one sent from outside take the same way: Suspend() gives the terminal
// back, stops the process, and takes the terminal again once it continues.
#ifndef TWIN_PLATFORM_TERM_TTY_H_
#define TWIN_PLATFORM_TERM_TTY_H_

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace twin {

class TtyDevice {
 public:
  virtual ~TtyDevice() = default;
  // Writes all of `bytes`: one write(2), continued only when the terminal
  // took part of it. False when the terminal is gone.
  virtual bool Write(std::string_view bytes) = 0;
  // Reads what has arrived without waiting: a count, 0 when nothing came,
  // -1 when the terminal has hung up or failed.
  virtual int64_t Read(char* buf, size_t n) = 0;
  // Waits up to timeout_ms (negative: without limit) for input, or for a
  // signal that wants attention. False when the time ran out.
  virtual bool WaitInput(int64_t timeout_ms) = 0;
  // Whether input has arrived (one poll(2) without waiting).
  virtual bool InputReady() = 0;
  // The terminal's size; false when it cannot be told.
  virtual bool Size(int* rows, int* cols) = 0;
};

// The signals that reached the process since the last look.
struct PendingSignals {
  int interrupt = 0;  // SIGTERM, SIGHUP or SIGINT (the first that came); 0 none
  bool resize = false;
  bool suspend = false;  // SIGTSTP: the process is asked to stop
  bool resumed = false;  // SIGCONT: the process went on after a stop
};
// Takes the pending signals (clearing them). One atomic read when none came.
PendingSignals TakePendingSignals();
// For a run without a terminal: while it lives, SIGTERM, SIGHUP and SIGINT
// only set the flag that TakePendingSignals() reads; the handlers that were
// there before come back when it goes.
class InterruptCatcher {
 public:
  InterruptCatcher() = default;
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
  // False when the handlers cannot be installed.
  bool Install();

 private:
  struct Saved {
    int sig;
    struct sigaction old;
  };
  std::vector<Saved> saved_;
};

// The real terminal: reads `in_fd`, writes `out_fd`; waits also watch the
// pipe the signal handlers write to.
class PosixTty : public TtyDevice {
 public:
  PosixTty(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  bool Write(std::string_view bytes) override;
  int64_t Read(char* buf, size_t n) override;
  bool WaitInput(int64_t timeout_ms) override;
  bool InputReady() override;
  bool Size(int* rows, int* cols) override;

 private:
  int in_fd_;
  int out_fd_;
};

class TerminalSession {
 public:
  // Takes over the terminal: raw mode on in_fd (no echo, no line editing, no
  // signal keys, so Ctrl+C and Ctrl+S are keys), the alternate screen and a
  // hidden cursor on out_fd, and the signal handlers. `extra_restore` is
  // sent on the way out before the standard restore (a cursor shape reset;
  // at most 32 bytes). Only one session can be open in a process. On failure
  // everything done so far is undone and nullptr comes back with a message.
  static std::unique_ptr<TerminalSession> Open(int in_fd, int out_fd,
                                               std::string_view extra_restore, std::string* error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back as it was (main screen, cooked mode, visible
  // cursor, old signal handlers). Idempotent.
  void Restore();

  // Gives the terminal back (main screen, cooked mode, visible cursor),
  // stops the process as SIGTSTP would have, and once it goes on takes the
  // terminal again as Open() did. The caller repaints the whole grid. Does
  // nothing after Restore().
  void Suspend();
  // Takes the terminal again after a stop that Suspend() did not make (a
  // SIGSTOP, after which the shell has put back its own settings): raw mode,
  // alternate screen, hidden cursor. The caller repaints the whole grid.
  void Retake();

 private:
  TerminalSession() = default;
  std::vector<std::function<void()>> undo_;
  bool restored_ = false;
  int in_fd_ = -1;
  int out_fd_ = -1;
  struct termios raw_ {};
};

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_TTY_H_
