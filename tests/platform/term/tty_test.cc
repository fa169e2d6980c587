#include "platform/term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace twin {
namespace {

size_t Count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// A pseudo-terminal pair: the program's side (slave) and the terminal
// emulator's side (master), from which a test reads what the program sent.
class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    // A test that closes the master itself sets master_ to -1, so that it is not closed a second
    // time here.
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  // Everything the program has sent so far.
  std::string Drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      struct pollfd fd = {master_, POLLIN, 0};
      // The zero timeout means this never blocks: the loop ends as soon as nothing is waiting. A
      // hang-up without data ends it too.
      if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  tcflag_t SlaveLflag() {
    // Starts zeroed, so if the settings cannot be read the result is 0 and the checks for ICANON
    // and ECHO fail.
    struct termios t {};
    tcgetattr(slave_, &t);
    return t.c_lflag;
  }
  int master_ = -1, slave_ = -1;
  struct termios original_ {};
};

TEST_F(PtyTest, SessionTakesOverAndGivesBackTheTerminal) {
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "\x1b[0 q", &error);
  ASSERT_NE(session, nullptr) << error;
  struct termios raw {};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  // Ctrl+C and Ctrl+\ are keys; Ctrl+Z is the terminal's suspend character.
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VSUSP], original_.c_cc[VSUSP]);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(Drain(), "\x1b[?1049h\x1b[?25l");

  session->Restore();
  struct termios back {};
  ASSERT_EQ(tcgetattr(slave_, &back), 0);
  EXPECT_EQ(back.c_lflag, original_.c_lflag);
  EXPECT_EQ(back.c_iflag, original_.c_iflag);
  EXPECT_EQ(back.c_oflag, original_.c_oflag);
  EXPECT_EQ(Drain(), "\x1b[0m\x1b(B\x1b[0 q\x1b[?25h\x1b[?1049l");
  session->Restore();  // once only
  EXPECT_EQ(Drain(), "");
}

TEST_F(PtyTest, WithoutJobControlCtrlZIsAKey) {
  // A shell without job control starts its commands with SIGTSTP ignored.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &before);
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(session, nullptr) << error;
  EXPECT_EQ(SlaveLflag() & ISIG, 0u);
  struct sigaction during {};
  sigaction(SIGTSTP, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  session->Restore();
  sigaction(SIGTSTP, &before, nullptr);
}

TEST_F(PtyTest, OnlyOneSessionAtATime) {
  std::string error;
  auto first = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(TerminalSession::Open(slave_, slave_, "", &error), nullptr);
  EXPECT_NE(error.find("already in use"), std::string::npos);
  // Destroying the session frees the place for the next one; no call to Restore is needed first.
  first.reset();
  EXPECT_NE(TerminalSession::Open(slave_, slave_, "", &error), nullptr) << error;
}

TEST_F(PtyTest, FailedStartLeavesTheTerminalAsItWas) {
  int not_a_tty = open("/dev/null", O_RDWR);
  std::string error;
  EXPECT_EQ(TerminalSession::Open(not_a_tty, slave_, "", &error), nullptr);
  EXPECT_NE(error.find("cannot read the terminal's settings"), std::string::npos) << error;
  close(not_a_tty);
  // The settings are read before anything is written, so a failed start sends no bytes. It must
  // also give up its claim to be the one session, or the Open below would be refused.
  EXPECT_EQ(Drain(), "");
  // And the next start works.
  EXPECT_NE(TerminalSession::Open(slave_, slave_, "", &error), nullptr) << error;
}

TEST_F(PtyTest, TermSignalOnlyRaisesAFlag) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(session, nullptr) << error;
  EXPECT_EQ(TakePendingSignals().interrupt, 0);
  // While the session is open its handler only notes the signal. With the default action, this
  // line would end the test program.
  raise(SIGTERM);
  raise(SIGHUP);  // the first one counts
  PendingSignals p = TakePendingSignals();
  EXPECT_EQ(p.interrupt, SIGTERM);
  EXPECT_FALSE(p.resize);
  // Taking the pending signals also clears them.
  EXPECT_EQ(TakePendingSignals().interrupt, 0);
  session->Restore();
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(PtyTest, StopAndContinueOnlyRaiseFlagsAndWakeTheKeyWait) {
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(session, nullptr) << error;
  PosixTty tty(slave_, slave_);
  raise(SIGTSTP);  // caught: the process goes on
  EXPECT_TRUE(tty.WaitInput(10000));
  PendingSignals p = TakePendingSignals();
  EXPECT_TRUE(p.suspend);
  EXPECT_FALSE(p.resumed);
  raise(SIGCONT);
  EXPECT_TRUE(tty.WaitInput(10000));
  p = TakePendingSignals();
  EXPECT_FALSE(p.suspend);
  EXPECT_TRUE(p.resumed);
  session->Restore();
  struct sigaction after {};
  sigaction(SIGTSTP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

TEST_F(PtyTest, ReadInLineModeDoesNotWaitForALine) {
  // After a SIGSTOP the shell puts the terminal back in line mode; until the
  // program takes it again, half a line typed must not block a read.
  PosixTty tty(slave_, slave_);
  ASSERT_EQ(write(master_, "ab", 2), 2);
  char buf[16];
  EXPECT_EQ(tty.Read(buf, sizeof buf), 0);
}

TEST_F(PtyTest, ResizeWakesTheKeyWait) {
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(session, nullptr) << error;
  PosixTty tty(slave_, slave_);
  struct winsize ws = {40, 100, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);  // the kernel sends no SIGWINCH to us here
  raise(SIGWINCH);
  EXPECT_TRUE(tty.WaitInput(10000));  // woken by the signal's pipe, not by the time limit
  EXPECT_TRUE(TakePendingSignals().resize);
  int rows = 0, cols = 0;
  ASSERT_TRUE(tty.Size(&rows, &cols));
  EXPECT_EQ(rows, 40);
  EXPECT_EQ(cols, 100);
}

TEST_F(PtyTest, ReadsWhatIsTypedAndNoticesAHangUp) {
  std::string error;
  auto session = TerminalSession::Open(slave_, slave_, "", &error);
  ASSERT_NE(session, nullptr) << error;
  PosixTty tty(slave_, slave_);
  char buf[16];
  EXPECT_FALSE(tty.InputReady());
  // Read tells two cases apart: 0 means that nothing has been typed, -1 that the terminal is gone,
  // as at the end of this test.
  EXPECT_EQ(tty.Read(buf, sizeof buf), 0);   // nothing typed: does not block
  ASSERT_EQ(write(master_, "\x03q", 2), 2);  // Ctrl+C arrives as a byte
  EXPECT_TRUE(tty.WaitInput(10000));
  ASSERT_EQ(tty.Read(buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "\x03q");
  // The settings are put back while the master is still open, since the slave cannot be set once
  // the other side has gone.
  session->Restore();
  close(master_);
  master_ = -1;
  EXPECT_EQ(tty.Read(buf, sizeof buf), -1);
}

// Runs `crash` in a child that holds a session on the pty; returns how the
// child ended.
template <typename F>
int InChild(int slave, F crash) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    auto session = TerminalSession::Open(slave, slave, "\x1b[0 q", &error);
    if (!session) _exit(10);
    crash(session.get());
    _exit(11);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(PtyTest, SuspendGivesTheTerminalBackWhileStoppedAndTakesItAgain) {
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, with its parent outside it: a stop signal to an
    // orphaned group (as under a runner without job control) would be
    // dropped.
    setpgid(0, 0);
    std::string error;
    auto session = TerminalSession::Open(slave_, slave_, "\x1b[0 q", &error);
    if (!session) _exit(10);
    // A second Ctrl+Z typed before the stop, caught while the first was
    // being acted on: the stop answers both.
    raise(SIGTSTP);
    session->Suspend();  // returns once continued
    struct termios t {};
    tcgetattr(slave_, &t);
    if ((t.c_lflag & (ICANON | ECHO)) != 0) _exit(12);
    const PendingSignals p = TakePendingSignals();
    if (p.resumed) _exit(13);  // the stop's own SIGCONT
    if (p.suspend) _exit(14);  // would stop the program again at once
    session->Restore();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  // Stopped: main screen, visible cursor, cooked mode.
  EXPECT_EQ(Drain(), "\x1b[?1049h\x1b[?25l\x1b[0m\x1b(B\x1b[0 q\x1b[?25h\x1b[?1049l");
  EXPECT_NE(SlaveLflag() & ICANON, 0u);
  EXPECT_NE(SlaveLflag() & ECHO, 0u);
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Taken again, then given back at the end.
  EXPECT_EQ(Drain(), "\x1b[?1049h\x1b[?25l\x1b[0m\x1b(B\x1b[0 q\x1b[?25h\x1b[?1049l");
}

TEST_F(PtyTest, FatalSignalRestoresOnceAndStillKills) {
  int status = InChild(slave_, [](TerminalSession*) { raise(SIGSEGV); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::string out = Drain();
  // The whole output is compared, so a second restore would show up as extra bytes. The signal
  // must also go on to kill the child, which the status above proves.
  EXPECT_EQ(out, "\x1b[?1049h\x1b[?25l\x1b[0m\x1b(B\x1b[0 q\x1b[?25h\x1b[?1049l");
  // The parent can check this because the child's slave is the same terminal, and its settings
  // outlive the child.
  EXPECT_NE(SlaveLflag() & ICANON, 0u);
  EXPECT_NE(SlaveLflag() & ECHO, 0u);
}

TEST_F(PtyTest, AbortAfterRestoreDoesNotRestoreTwice) {
  int status = InChild(slave_, [](TerminalSession* s) {
    s->Restore();
    abort();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_EQ(Count(Drain(), "\x1b[?1049l"), 1u);
}

TEST_F(PtyTest, ExitWithoutRestoreStillGivesTheTerminalBack) {
  // exit does not destroy local objects, so the session's destructor does not run here. The
  // terminal has to come back through work done at process exit.
  int status = InChild(slave_, [](TerminalSession*) { exit(4); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(Count(Drain(), "\x1b[?1049l"), 1u);
  EXPECT_NE(SlaveLflag() & ICANON, 0u);
}

}  // namespace
}  // namespace twin
