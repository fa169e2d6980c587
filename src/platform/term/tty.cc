#include "platform/term/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/core/status.h"

namespace twin {
namespace {

// What the signal handlers see. Written only while no session is armed (or
// with the signals blocked), read by handlers with async-signal-safe calls.
struct SignalState {
  std::atomic<int> pending{0};  // any of the flags below is set
  std::atomic<int> interrupt{0};
  std::atomic<int> resize{0};
  std::atomic<int> suspend{0};
  std::atomic<int> resumed{0};
  int wake_read = -1;
  int wake_write = -1;
  // The way back, prepared in advance for a fatal signal.
  std::atomic<int> armed{0};
  std::atomic<int> restored{0};
  int in_fd = -1;
  int out_fd = -1;
  struct termios saved {};
  char bytes[96] = {};
  std::atomic<size_t> length{0};  // set once the bytes are in place
};
SignalState g_signals;
std::atomic<bool> g_session_open{false};
static_assert(std::atomic<int>::is_always_lock_free, "flags are touched by signal handlers");

// Every signal whose default action ends the process, except the faults
// below and SIGPIPE (a write to a closed pipe stays a refused write): each
// ends the program through the same way out as SIGTERM.
std::vector<int> InterruptSignals() {
  std::vector<int> sigs = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGIO,  SIGPWR, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP};
#ifdef SIGSTKFLT
  sigs.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
  return sigs;
}
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
  if (g_signals.wake_write >= 0) {
    int saved_errno = errno;
    char b = 1;
    ssize_t r = write(g_signals.wake_write, &b, 1);  // a full pipe is awake already
    (void)r;
    errno = saved_errno;
  }
}

void OnInterrupt(int sig) {
  int none = 0;
  g_signals.interrupt.compare_exchange_strong(none, sig);
  g_signals.pending.store(1);
  Wake();
}

void OnResize(int) {
  g_signals.resize.store(1);
  g_signals.pending.store(1);
  Wake();
}

void OnSuspend(int) {
  g_signals.suspend.store(1);
  g_signals.pending.store(1);
  Wake();
}

void OnContinue(int) {
  g_signals.resumed.store(1);
  g_signals.pending.store(1);
  Wake();
}

// The bytes that give the terminal back, and its settings as they were.
void GiveBackNow() {
  size_t done = 0;
  size_t length = g_signals.length.load();
  while (done < length) {
    ssize_t n = write(g_signals.out_fd, g_signals.bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  tcsetattr(g_signals.in_fd, TCSAFLUSH, &g_signals.saved);
}

// Gives the terminal back once; async-signal-safe.
void RestoreOnce() {
  if (g_signals.armed.load() == 0) return;
  if (g_signals.restored.exchange(1) != 0) return;
  GiveBackNow();
}

void OnFatal(int sig) {
  RestoreOnce();
  // The handler was installed with SA_RESETHAND: the default action ends
  // the process as the signal would have without us.
  signal(sig, SIG_DFL);
  raise(sig);
}

void RestoreAtExit() { RestoreOnce(); }

std::string Errno(const char* what) { return std::string(what) + ": " + strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

constexpr std::string_view kTakeOver = "\x1b[?1049h\x1b[?25l";

// Whether the process can be stopped and continued by its shell: SIGTSTP is
// not ignored (a shell without job control starts its commands with it
// ignored, and then Ctrl+Z stays a key).
bool JobControl() {
  struct sigaction now {};
  return sigaction(SIGTSTP, nullptr, &now) == 0 && now.sa_handler != SIG_IGN;
}

}  // namespace

PendingSignals TakePendingSignals() {
  PendingSignals p;
  if (g_signals.pending.load(std::memory_order_relaxed) == 0) return p;
  g_signals.pending.store(0);
  p.interrupt = g_signals.interrupt.exchange(0);
  p.resize = g_signals.resize.exchange(0) != 0;
  p.suspend = g_signals.suspend.exchange(0) != 0;
  p.resumed = g_signals.resumed.exchange(0) != 0;
  return p;
}

bool InterruptCatcher::Install() {
  for (int sig : InterruptSignals()) {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    Saved old{sig, {}};
    if (sigaction(sig, &sa, &old.old) != 0) return false;
    saved_.push_back(old);
  }
  return true;
}

InterruptCatcher::~InterruptCatcher() {
  for (const Saved& s : saved_) sigaction(s.sig, &s.old, nullptr);
}

bool PosixTty::Write(std::string_view bytes) { return WriteAll(out_fd_, bytes); }

int64_t PosixTty::Read(char* buf, size_t n) {
  // Raw mode reads return at once, but after a SIGSTOP the shell has put the
  // terminal back in line mode until we take it again, and a read there
  // waits for a whole line: read only when poll says something is there.
  struct pollfd ready = {in_fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) == 0) return 0;
  for (;;) {
    ssize_t r = read(in_fd_, buf, n);
    if (r > 0) return r;
    if (r == 0) {
      // VMIN=0: nothing waiting, or the terminal has hung up.
      struct pollfd fd = {in_fd_, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool PosixTty::WaitInput(int64_t timeout_ms) {
  struct pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
  int count = g_signals.wake_read >= 0 ? 2 : 1;
  int timeout = timeout_ms < 0 ? -1 : timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms);
  int r = poll(fds, count, timeout);
  if (r < 0) return true;  // EINTR: a signal to look at
  if (r == 0) return false;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (read(g_signals.wake_read, drain, sizeof drain) > 0) {
    }
  }
  return true;
}

bool PosixTty::InputReady() {
  struct pollfd fd = {in_fd_, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool PosixTty::Size(int* rows, int* cols) {
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(in_fd_, TIOCGWINSZ, &ws) != 0) return false;
  if (ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

std::unique_ptr<TerminalSession> TerminalSession::Open(int in_fd, int out_fd,
                                                       std::string_view extra_restore,
                                                       std::string* error) {
  if (g_session_open.exchange(true)) {
    *error = "the terminal is already in use by this program";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> s(new TerminalSession());
  s->undo_.push_back([] { g_session_open.store(false); });
  auto fail = [&](std::string message) {
    *error = std::move(message);
    s->Restore();
    return nullptr;
  };

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(Errno("cannot create a pipe"));
  g_signals.wake_read = pipe_fds[0];
  g_signals.wake_write = pipe_fds[1];
  s->undo_.push_back([] {
    close(g_signals.wake_read);
    close(g_signals.wake_write);
    g_signals.wake_read = g_signals.wake_write = -1;
  });

  struct termios saved {};
  if (tcgetattr(in_fd, &saved) != 0) return fail(Errno("cannot read the terminal's settings"));
  g_signals.in_fd = in_fd;
  g_signals.out_fd = out_fd;
  g_signals.saved = saved;
  g_signals.length.store(0);
  g_signals.restored.store(0);
  g_signals.armed.store(1);
  s->undo_.push_back([] {
    RestoreOnce();
    g_signals.armed.store(0);
  });
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    at_exit_registered = true;
    atexit(RestoreAtExit);
  }

  // Raw mode: bytes as typed, no echo, no line editing, no signal keys but
  // the suspend character (so Ctrl+C and Ctrl+\ are keys, and Ctrl+Z stops
  // the program as it stops other full-screen programs), no flow control
  // (Ctrl+S, Ctrl+Q are keys), no output processing. Reads return at once
  // (VMIN=0), so the file stays blocking and nothing is left non-blocking
  // for the shell. Without job control Ctrl+Z is a key too.
  bool job_control = JobControl();
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (job_control) {
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  }
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0)
    return fail(Errno("cannot set the terminal to raw mode"));

  // Alternate screen, cursor hidden while drawing.
  s->in_fd_ = in_fd;
  s->out_fd_ = out_fd;
  s->raw_ = raw;
  if (!WriteAll(out_fd, kTakeOver)) return fail(Errno("cannot write to the terminal"));
  // From here on the way out also resets the attributes and the character
  // set, shows the cursor and leaves the alternate screen.
  {
    if (extra_restore.size() > 32) extra_restore = {};
    size_t n = 0;
    for (std::string_view part : {std::string_view("\x1b[0m\x1b(B"), extra_restore,
                                  std::string_view("\x1b[?25h\x1b[?1049l")}) {
      memcpy(g_signals.bytes + n, part.data(), part.size());
      n += part.size();
    }
    g_signals.length.store(n);
  }

  struct Saved {
    int sig;
    struct sigaction old;
  };
  auto saved_actions = std::make_shared<std::vector<Saved>>();
  s->undo_.push_back([saved_actions] {
    for (const Saved& a : *saved_actions) sigaction(a.sig, &a.old, nullptr);
  });
  auto install = [&](int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    Saved old{sig, {}};
    if (sigaction(sig, &sa, &old.old) != 0) return false;
    saved_actions->push_back(old);
    return true;
  };
  bool ok = true;
  for (int sig : InterruptSignals()) ok = ok && install(sig, OnInterrupt, SA_RESTART);
  ok = ok && install(SIGWINCH, OnResize, SA_RESTART);
  if (job_control) ok = ok && install(SIGTSTP, OnSuspend, SA_RESTART);
  ok = ok && install(SIGCONT, OnContinue, SA_RESTART);
  for (int sig : kFatalSignals) ok = ok && install(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
  if (!ok) return fail(Errno("cannot install the signal handlers"));
  return s;
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::Restore() {
  if (restored_) return;
  restored_ = true;
  while (!undo_.empty()) {
    auto undo = std::move(undo_.back());
    undo_.pop_back();
    undo();
  }
  // Flags raised while the session was open belong to it.
  g_signals.pending.store(0);
  g_signals.interrupt.store(0);
  g_signals.resize.store(0);
  g_signals.suspend.store(0);
  g_signals.resumed.store(0);
}

void TerminalSession::Suspend() {
  if (restored_) return;
  GiveBackNow();
  // Stop as the signal's own action does, with our handler out of the way;
  // raise() returns once the process has been continued.
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &old);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  // The SIGCONT that woke us is this stop's own end, and a second Ctrl+Z
  // caught before the stop was answered by it (a continue drops the stops
  // still pending too).
  g_signals.resumed.store(0);
  g_signals.suspend.store(0);
  Retake();
}

void TerminalSession::Retake() {
  if (restored_) return;
  // The settings first: a process continued in the background stops here
  // (SIGTTOU) until it is brought to the foreground, before it draws.
  tcsetattr(in_fd_, TCSAFLUSH, &raw_);
  IgnoreResult(WriteAll(out_fd_, kTakeOver), "a terminal that is gone shows up at the next read");
}

}  // namespace twin
