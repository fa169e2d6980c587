#include "platform/fs/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

using testing::TempTree;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("d/WORK");
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d"));
    host_.SetWorkingDirectory(tree_.Path("d/WORK"));
  }
  void Make() {
    fs_ = std::make_unique<DosFs>(&host_);
    printer_ = std::make_unique<Printer>(fs_.get());
  }
  // Sends line after line, past the 8 MiB a job holds in memory, until the
  // printer refuses one: true then, with *sent holding the lines it took.
  bool SendUntilRefused(const std::string& line, std::string* sent) {
    while (sent->size() < (size_t{9} << 20)) {
      if (!printer_->NewLineText(line)) return true;
      *sent += "\r\n" + line;
    }
    return false;
  }

  TempTree tree_;
  FaultHost host_{DiskHost()};
  std::unique_ptr<DosFs> fs_;
  std::unique_ptr<Printer> printer_;
};

TEST_F(PrinterTest, WithoutSettingPrintsToPrinterPrnInTheCurrentDirectory) {
  Make();
  ASSERT_EQ(fs_->ChangeDir("\\"), 0);
  EXPECT_EQ(printer_->DestinationName(), "D:\\PRINTER.PRN");
  ASSERT_TRUE(printer_->Say(0, 0, "hello"));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("d/PRINTER.PRN"), "hello\f");
}

TEST_F(PrinterTest, FileDestinationIsAppendedTo) {
  std::string out = tree_.File("out.prn", "before\n");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  ASSERT_TRUE(printer_->Say(0, 0, "x"));
  ASSERT_TRUE(printer_->Eject());
  ASSERT_TRUE(printer_->Say(0, 0, "y"));
  printer_.reset();  // the end of the printer ends its job
  EXPECT_EQ(tree_.Read("out.prn"), "before\nx\fy");
}

TEST_F(PrinterTest, PositionsMoveDownWithLineEndsAndAcrossWithBlanks) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  ASSERT_TRUE(printer_->Say(2, 5, "AB"));
  EXPECT_EQ(printer_->prow(), 2);
  EXPECT_EQ(printer_->pcol(), 7);
  ASSERT_TRUE(printer_->Say(2, 9, "C"));  // same row, further right
  ASSERT_TRUE(printer_->Say(2, 1, "D"));  // same row, left: carriage return
  ASSERT_TRUE(printer_->Say(3, 0, "E"));
  ASSERT_TRUE(printer_->Say(1, 0, "F"));  // above the current row: a new page
  EXPECT_EQ(printer_->prow(), 1);
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(printer_->prow(), 0);
  EXPECT_EQ(printer_->pcol(), 0);
  EXPECT_EQ(tree_.Read("out.prn"), "\r\n\r\n     AB  C\r D\r\nE\f\r\nF\f");
}

TEST_F(PrinterTest, ListingPageBreakFollowsThePrinterRow) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  // A page header on rows 2 to 7, lines below it, a footer from row 57,
  // then the next header on row 2 of a new page.
  for (int r = 2; r <= 7; ++r) ASSERT_TRUE(printer_->Say(r, 0, "H"));
  printer_->Say(printer_->prow() + 1, 0, "");
  while (printer_->prow() < 56) ASSERT_TRUE(printer_->Say(printer_->prow() + 1, 0, "L"));
  ASSERT_TRUE(printer_->Say(57, 0, "F1"));
  ASSERT_TRUE(printer_->Say(58, 0, "F2"));
  ASSERT_TRUE(printer_->Say(2, 0, "H"));
  printer_.reset();
  std::string text = tree_.Read("out.prn");
  size_t ff = text.find('\f');
  ASSERT_NE(ff, std::string::npos);
  std::string first_page = text.substr(0, ff);
  size_t line_ends = 0;
  for (size_t at = first_page.find("\r\n"); at != std::string::npos;
       at = first_page.find("\r\n", at + 2)) {
    ++line_ends;
  }
  EXPECT_EQ(line_ends, 58u);  // rows 0 to 58 are 59 lines
  EXPECT_EQ(text.substr(ff), "\f\r\n\r\nH");
}

TEST_F(PrinterTest, NewLineTextAndText) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  ASSERT_TRUE(printer_->NewLineText("ab"));
  ASSERT_TRUE(printer_->Text("cd"));
  EXPECT_EQ(printer_->prow(), 1);
  EXPECT_EQ(printer_->pcol(), 4);
  printer_->SetPrc(0, 0);
  EXPECT_EQ(printer_->prow(), 0);
  printer_.reset();
  EXPECT_EQ(tree_.Read("out.prn"), "\r\nabcd");
}

TEST_F(PrinterTest, CommandReceivesEachJobOnItsInput) {
  std::string out = tree_.Path("from-command.txt");
  host_.SetEnv("TWIN_PRINTER", "|cat >> '" + out + "'");
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0x90);
  ASSERT_TRUE(printer_->Say(0, 0, "page one"));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_FALSE(printer_->job_open());
  EXPECT_EQ(tree_.Read("from-command.txt"), "page one\f");
}

// A printer command that refuses a job: the job is held whole, and a retry
// runs the command again with all of it, once it works.
struct Refusal {
  const char* name;
  // The command, given the file it appends its input to and a file whose
  // presence makes it work.
  std::string (*command)(const std::string& out, const std::string& works);
  bool cannot_start;  // the host cannot start commands at first
  int error;          // last_error() after the refusal
  const char* text;   // RefusalText()
};

class PrinterRefusalTest : public PrinterTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PrinterRefusalTest, HoldsTheWholeJobForARetry) {
  const Refusal& c = GetParam();
  const std::string out = tree_.Path("out.txt"), works = tree_.Path("works");
  host_.SetEnv("TWIN_PRINTER", "|" + c.command(out, works));
  if (c.cannot_start) host_.FailCommands(EAGAIN);
  Make();
  // A job larger than a pipe holds, so that a command that stops reading
  // is seen.
  const std::string line(200, 'x');
  for (int r = 0; r < 1000; ++r) ASSERT_TRUE(printer_->Say(r, 0, line));
  EXPECT_FALSE(printer_->Eject());
  EXPECT_EQ(printer_->last_error(), c.error);
  EXPECT_EQ(printer_->RefusalText(), c.text);
  EXPECT_TRUE(printer_->failed_job());
  EXPECT_FALSE(printer_->job_open());
  tree_.File("works", "");
  host_.FailCommands(0);
  ASSERT_TRUE(printer_->RetryJob());
  EXPECT_FALSE(printer_->failed_job());
  const std::string got = tree_.Read("out.txt");
  EXPECT_EQ(got.size(), 1000u * 200 + 999 * 2 + 1);
  EXPECT_EQ(got.substr(0, 202), line + "\r\n");
  EXPECT_EQ(got.back(), '\f');
  // The next job is a job of its own.
  ASSERT_TRUE(printer_->Say(0, 0, "next"));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.txt"), got + "next\f");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PrinterRefusalTest,
    ::testing::Values(Refusal{"ExitsWithAFailure",
                              [](const std::string& out, const std::string& works) {
                                return "if [ -e '" + works + "' ]; then cat >> '" + out +
                                       "'; else cat > /dev/null; exit 3; fi";
                              },
                              false, 31, "The printer command failed with exit status 3"},
                      Refusal{"StopsReading",
                              [](const std::string& out, const std::string& works) {
                                return "if [ -e '" + works + "' ]; then cat >> '" + out +
                                       "'; else head -c 10 > /dev/null; fi";
                              },
                              false, 31, "The printer command did not take the whole job"},
                      Refusal{"IsNotThere",
                              [](const std::string& out, const std::string& works) {
                                return "if [ -e '" + works + "' ]; then cat >> '" + out +
                                       "'; else twin-no-such-command; fi";
                              },
                              false, 31, "The printer command failed with exit status 127"},
                      Refusal{"CannotStart",
                              [](const std::string& out, const std::string&) {
                                return "cat >> '" + out + "'";
                              },
                              true, 33, "The printer command cannot be started (DOS error 33)"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A printer file that holds a table is never written to, whatever the
// name it is given by; the refusal says why, and the output can go to
// PRINTER.TXT instead.
TEST_F(PrinterTest, PrinterFileThatIsATableIsRefusedUntouched) {
  const std::string table = tree_.File("d/WORK/PEOPLE.DBF", "pretend table bytes");
  host_.SetEnv("TWIN_PRINTER", table);
  Make();
  printer_->set_table_test([&table](const std::string& path) { return path == table; });
  EXPECT_FALSE(printer_->Say(0, 0, "listing"));
  EXPECT_EQ(printer_->last_error(), 5);
  EXPECT_EQ(printer_->RefusalText(),
            "The printer file holds a dBase table, which is not written to (DOS error 5)");
  EXPECT_FALSE(printer_->job_open());
  EXPECT_FALSE(printer_->Say(0, 0, "listing"));  // a retry is refused the same way
  printer_->RedirectToDosFile("PRINTER.TXT");
  printer_->SetPrc(0, 0);  // the refused text is printed again from where it stood
  ASSERT_TRUE(printer_->Say(0, 0, "listing"));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("d/WORK/PRINTER.TXT"), "listing\f");
  EXPECT_EQ(tree_.Read("d/WORK/PEOPLE.DBF"), "pretend table bytes");
}

// The program's side of a wait for a printer command, for tests: it asks to
// stop once the command has stalled for a while and `ready` (when given)
// says the command has got as far as the test needs, however slowly a
// loaded machine starts it; it counts what it was asked.
class StoppingWait : public PrinterWait {
 public:
  explicit StoppingWait(int64_t stop_after_ms, std::function<bool()> ready = {})
      : stop_after_ms_(stop_after_ms), ready_(std::move(ready)) {}
  bool Stop(int64_t stalled_ms) override {
    ++asked;
    return stop_after_ms_ >= 0 && stalled_ms >= stop_after_ms_ && (!ready_ || ready_());
  }
  void Done() override { ++done; }
  int asked = 0;
  int done = 0;

 private:
  int64_t stop_after_ms_;
  std::function<bool()> ready_;
};

// Whether a process still runs (a zombie no longer does).
bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Whether a process that was sent its end is gone within a generous
// while: a killed process ends a moment after the kill, not at it.
bool Ends(pid_t pid) {
  for (int i = 0; i < 500 && Runs(pid); ++i) ::usleep(20 * 1000);
  return !Runs(pid);
}

// A command that never reads, or reads everything and never ends: the
// wait is asked while the printer waits, its stop ends the command (and
// what the shell started) and the job counts as refused, held for a retry.
struct Stalling {
  const char* name;
  // The command, given the file where its last process writes its number.
  std::string (*command)(const std::string& pid_file);
  const char* text;
};

class PrinterStallTest : public PrinterTest, public ::testing::WithParamInterface<Stalling> {};

TEST_P(PrinterStallTest, StopFromTheWaitEndsTheCommand) {
  const Stalling& c = GetParam();
  const std::string pid_file = tree_.Path("pid");
  host_.SetEnv("TWIN_PRINTER", "|" + c.command(pid_file));
  Make();
  // Stopped only once the command's last process has written its number.
  StoppingWait wait(300, [&pid_file] {
    std::ifstream in(pid_file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return !text.empty() && text.back() == '\n';
  });
  printer_->set_wait(&wait);
  // More than a pipe holds, so that a command that never reads stalls the
  // writing itself.
  const std::string line(200, 'x');
  for (int r = 0; r < 2000; ++r) ASSERT_TRUE(printer_->Say(r, 0, line));
  EXPECT_FALSE(printer_->Eject());
  EXPECT_EQ(printer_->RefusalText(), c.text);
  EXPECT_EQ(printer_->last_error(), 31);
  EXPECT_TRUE(printer_->failed_job());
  EXPECT_GE(wait.asked, 3);
  EXPECT_EQ(wait.done, 1);
  const pid_t pid = std::stoi(tree_.Read("pid"));
  // Killed by the printer: gone, or at most a zombie of a process that was
  // not the printer's own child.
  EXPECT_TRUE(Ends(pid));
  if (Runs(pid)) ::kill(pid, SIGKILL);  // nothing left behind by a failing test
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PrinterStallTest,
    ::testing::Values(
        Stalling{"NeverReads",
                 [](const std::string& pid_file) {
                   return "echo $$ > '" + pid_file + "'; exec sleep 1000";
                 },
                 "The printer command was stopped before it took the whole job"},
        // The last process is a child of the shell: stopping the command
        // reaches it too.
        Stalling{"ReadsButNeverEnds",
                 [](const std::string& pid_file) {
                   return "cat > /dev/null; sh -c 'echo $$ > \"" + pid_file +
                          "\"; exec sleep 1000'; true";
                 },
                 "The printer command was stopped: it took the whole job but did not end"}),
    [](const ::testing::TestParamInfo<Stalling>& i) { return std::string(i.param.name); });

// A command that is slow to start reading is waited for, with the wait
// asked meanwhile, and gets the whole job.
TEST_F(PrinterTest, SlowCommandIsWaitedForWithLooksAround) {
  const std::string out = tree_.Path("out.txt");
  host_.SetEnv("TWIN_PRINTER", "|sleep 0.5; cat > '" + out + "'");
  Make();
  StoppingWait wait(-1);
  printer_->set_wait(&wait);
  const std::string line(200, 'y');
  for (int r = 0; r < 2000; ++r) ASSERT_TRUE(printer_->Say(r, 0, line));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.txt").size(), 1999u * 202 + 200 + 1);
  EXPECT_GE(wait.asked, 2);
  EXPECT_EQ(wait.done, 1);
}

// Records what a printer does with its work file.
class WorkFileHost : public ForwardingHost {
 public:
  explicit WorkFileHost(Host* base) : ForwardingHost(base) {}
  Status Open(const std::string& path, int flags, int* fd, int mode = 0644) override {
    Status r = ForwardingHost::Open(path, flags, fd, mode);
    if (r.ok() && path.find("TWIN6PRN.TMP") != std::string::npos) {
      work_path = path;
      work_fd = *fd;
    }
    return r;
  }
  Status Unlink(const std::string& path) override {
    if (path == work_path) unlinked_while_open = work_fd >= 0;
    return ForwardingHost::Unlink(path);
  }
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override {
    if (fd == work_fd) stored += static_cast<int64_t>(n);
    return ForwardingHost::WriteAt(fd, buf, n, offset, put);
  }
  Status Close(int fd) override {
    if (fd == work_fd) work_fd = -1;
    return ForwardingHost::Close(fd);
  }
  std::string work_path;
  int work_fd = -1;
  bool unlinked_while_open = false;
  int64_t stored = 0;
};

// A job past 8 MiB for a command waits in a work file of the work
// directory, out of the directory from the moment it is open, and reaches
// the command whole and in order; the file is closed with the job.
TEST_F(PrinterTest, LargeCommandJobWaitsInAWorkFileOutOfTheDirectory) {
  tree_.Dir("d/HOME");
  const std::string out = tree_.Path("out.txt");
  host_.SetEnv("TWIN_PRINTER", "|cat > '" + out + "'");
  WorkFileHost host(&host_);
  fs_ = std::make_unique<DosFs>(&host);
  printer_ = std::make_unique<Printer>(fs_.get());
  printer_->set_work_dir([] { return std::string("D:\\HOME\\"); });
  std::string want;
  for (int i = 0; want.size() < (size_t{20} << 20); ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(100, '.');
    ASSERT_TRUE(printer_->NewLineText(line));
    want += "\r\n" + line;
  }
  EXPECT_EQ(host.work_path, tree_.Path("d/HOME/TWIN6PRN.TMP"));
  EXPECT_TRUE(host.unlinked_while_open);
  EXPECT_GE(host.stored, int64_t{16} << 20);  // the memory held less than 8 MiB of it
  EXPECT_FALSE(std::filesystem::exists(tree_.Path("d/HOME/TWIN6PRN.TMP")));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(host.work_fd, -1);
  EXPECT_TRUE(tree_.Read("out.txt") == want + "\f");
}

// A work file that cannot be made refuses the output that needed it, with
// the reason; nothing of the job is lost: it can go to PRINTER.TXT whole.
TEST_F(PrinterTest, WorkFileThatCannotBeMadeRefusesAndTheJobCanGoToAFile) {
  host_.SetEnv("TWIN_PRINTER", "|cat > /dev/null");
  Make();
  printer_->set_work_dir([] { return std::string("D:\\NOSUCH\\"); });
  const std::string line(1000, 'z');
  std::string sent;
  ASSERT_TRUE(SendUntilRefused(line, &sent));
  EXPECT_EQ(printer_->RefusalText().rfind("The printer's work file ", 0), 0u)
      << printer_->RefusalText();
  printer_->RedirectToDosFile("PRINTER.TXT");
  ASSERT_TRUE(printer_->NewLineText(line));  // the refused output, sent again
  ASSERT_TRUE(printer_->EndJob());
  EXPECT_TRUE(tree_.Read("d/WORK/PRINTER.TXT") == sent + "\r\n" + line);
}

// A disk that fills under the work file says so, and the job is kept
// whole: once there is room it goes to PRINTER.TXT with nothing missing.
TEST_F(PrinterTest, FullDiskUnderTheWorkFileSaysSoAndKeepsTheJob) {
  tree_.Dir("d/HOME");
  host_.SetEnv("TWIN_PRINTER", "|cat > /dev/null");
  Make();
  printer_->set_work_dir([] { return std::string("D:\\HOME\\"); });
  host_.FailWritesAfter(int64_t{1} << 20);  // part of the first write fits
  const std::string line(1000, 'w');
  std::string sent;
  ASSERT_TRUE(SendUntilRefused(line, &sent));
  EXPECT_NE(printer_->RefusalText().find(": no space left on the disk"), std::string::npos)
      << printer_->RefusalText();
  host_.FailWritesAfter(-1);
  printer_->RedirectToDosFile("PRINTER.TXT");
  ASSERT_TRUE(printer_->NewLineText(line));  // the refused output, sent again
  ASSERT_TRUE(printer_->EndJob());
  EXPECT_TRUE(tree_.Read("d/WORK/PRINTER.TXT") == sent + "\r\n" + line);
}

TEST_F(PrinterTest, RefusedCommandJobCanGoToAFileWhole) {
  host_.SetEnv("TWIN_PRINTER", "|cat > /dev/null; exit 1");
  Make();
  ASSERT_TRUE(printer_->Say(0, 0, "one"));
  ASSERT_TRUE(printer_->Say(1, 0, "two"));
  EXPECT_FALSE(printer_->Eject());
  printer_->RedirectToDosFile("PRINTER.TXT");
  EXPECT_FALSE(printer_->failed_job());
  ASSERT_TRUE(printer_->EndJob());
  EXPECT_EQ(tree_.Read("d/WORK/PRINTER.TXT"), "one\r\ntwo\f");
}

TEST_F(PrinterTest, DroppedJobIsForgotten) {
  std::string out = tree_.Path("out.txt");
  host_.SetEnv("TWIN_PRINTER", "|cat >> '" + out + "'");
  host_.FailCommands(EAGAIN);
  Make();
  ASSERT_TRUE(printer_->Say(0, 0, "lost"));
  EXPECT_FALSE(printer_->Eject());
  printer_->DropJob();
  host_.FailCommands(0);
  ASSERT_TRUE(printer_->Say(0, 0, "kept"));
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.txt"), "kept\f");
}

// Output to a file is gathered and written in large pieces: a short write
// is a write fault seen when the buffer is written, here at the eject; the
// bytes not written are kept and go first when the eject is tried again,
// with one form feed.
TEST_F(PrinterTest, ShortWriteIsAWriteFaultAndTheRestGoesFirstNextTime) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  host_.FailWritesAfter(3);
  EXPECT_TRUE(printer_->Say(0, 0, "hello"));  // gathered, not written yet
  EXPECT_TRUE(printer_->Say(1, 0, "world"));
  EXPECT_FALSE(printer_->Eject());
  EXPECT_EQ(printer_->last_error(), 29);
  EXPECT_FALSE(printer_->job_open());
  EXPECT_EQ(tree_.Read("out.prn"), "hel");
  // Output after a refusal tries the refused bytes again at once.
  EXPECT_FALSE(printer_->Text("!"));
  host_.FailWritesAfter(-1);
  EXPECT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.prn"), "hello\r\nworld\f");
  EXPECT_EQ(host_.write_sizes(), (std::vector<size_t>{12, 9, 9, 1}));  // asked for
}

// Output that fills the buffer to the byte writes what was gathered before
// it first, so that a refusal there keeps that earlier output.
TEST_F(PrinterTest, OutputFillingTheBufferExactlyKeepsEarlierOutputWhenRefused) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  const std::string first(1000, 'a');
  ASSERT_TRUE(printer_->Text(first));
  host_.FailWritesAfter(0);
  EXPECT_FALSE(printer_->Text(std::string((size_t{64} << 10) - first.size(), 'b')));
  host_.FailWritesAfter(-1);
  EXPECT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.prn"), first + "\f");
}

TEST_F(PrinterTest, RefusedOutputIsForgottenWithTheJob) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  host_.FailWritesAfter(0);
  EXPECT_TRUE(printer_->Say(0, 0, "lost"));
  EXPECT_FALSE(printer_->Eject());
  printer_->DropJob();
  host_.FailWritesAfter(-1);
  EXPECT_TRUE(printer_->Say(0, 0, "kept"));
  printer_.reset();  // the end of the printer writes what is gathered
  EXPECT_EQ(tree_.Read("out.prn"), "kept");
}

// A long listing reaches the file in a few writes, each output's bytes
// whole and in order.
TEST_F(PrinterTest, ManyLinesTakeAFewLargeWrites) {
  std::string out = tree_.Path("out.prn");
  host_.SetEnv("TWIN_PRINTER", out);
  Make();
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(40, '.');
    ASSERT_TRUE(printer_->NewLineText(line));
    want += "\r\n" + line;
  }
  ASSERT_TRUE(printer_->Eject());
  EXPECT_EQ(tree_.Read("out.prn"), want + "\f");
  EXPECT_LE(host_.write_sizes().size(), 6u);
}

TEST_F(PrinterTest, RefusedOutputCanGoToAFileInstead) {
  host_.SetEnv("TWIN_PRINTER", tree_.Path("gone/out.prn"));
  Make();
  EXPECT_FALSE(printer_->Say(0, 0, "one"));
  EXPECT_EQ(printer_->last_error(), 2);
  printer_->RedirectToDosFile("PRINTER.TXT");
  EXPECT_EQ(printer_->DestinationName(), "D:\\WORK\\PRINTER.TXT");
  EXPECT_EQ(printer_->StatusByte(), 0x90);
  EXPECT_TRUE(printer_->Say(1, 0, "two"));
  printer_.reset();
  EXPECT_EQ(tree_.Read("d/WORK/PRINTER.TXT"), "\r\ntwo");
}

TEST_F(PrinterTest, StatusFollowsTheDestination) {
  host_.SetEnv("TWIN_PRINTER", tree_.Path("out.prn"));
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0x90);  // a new file in a writable directory

  host_.SetEnv("TWIN_PRINTER", tree_.Path("no/such/dir/out.prn"));
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0x30);

  std::string ro = tree_.Dir("ro");
  host_.SetReadOnlyDir(ro);
  host_.SetEnv("TWIN_PRINTER", ro + "/out.prn");
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0x18);

  host_.SetEnv("TWIN_PRINTER", tree_.Dir("adir"));
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0x18);
}

TEST_F(PrinterTest, StatusSettingIsReadAtEveryRequest) {
  host_.SetEnv("TWIN_PRINTER", tree_.Path("out.prn"));
  host_.SetEnv("TWIN_PRINTER_STATUS", "2");
  Make();
  EXPECT_EQ(printer_->StatusByte(), 0xC8);
  host_.SetEnv("TWIN_PRINTER_STATUS", "0");  // switched on while waiting
  EXPECT_EQ(printer_->StatusByte(), 0x90);
}

struct StatusSettingCase {
  std::string name;
  std::string setting;
  int byte;
};

class PrinterStatusSettingTest : public PrinterTest,
                                 public ::testing::WithParamInterface<StatusSettingCase> {};

TEST_P(PrinterStatusSettingTest, GivesTheStatusByte) {
  host_.SetEnv("TWIN_PRINTER", tree_.Path("out.prn"));
  host_.SetEnv("TWIN_PRINTER_STATUS", GetParam().setting);
  Make();
  EXPECT_EQ(printer_->StatusByte(), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Settings, PrinterStatusSettingTest,
                         ::testing::Values(StatusSettingCase{"Ready", "0", 0x90},
                                           StatusSettingCase{"OffLine", "1", 0x18},
                                           StatusSettingCase{"SwitchedOff", "2", 0xC8},
                                           StatusSettingCase{"OutOfPaper", "3", 0x38},
                                           StatusSettingCase{"NotConnected", " 4 ", 0x30},
                                           StatusSettingCase{"NotRecognised", "-1", 0x00},
                                           StatusSettingCase{"RawByte", "0x38", 0x38},
                                           StatusSettingCase{"RawOddByte", "0XfF", 0xFF},
                                           StatusSettingCase{"UnreadableIsIgnored", "paper", 0x90},
                                           StatusSettingCase{"OutOfRangeIsIgnored", "7", 0x90}),
                         [](const ::testing::TestParamInfo<StatusSettingCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace twin
