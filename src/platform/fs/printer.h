// The printer of the run time: where printed output goes, the printer row
// and column, page ejects, and the status the printer port reports.
//
// Destination, from the setting TWIN_PRINTER:
//   - a host path: a file (or device) that output is appended to; a
//     relative path is relative to the directory the program was started in;
//   - "|" and a command: the command is run with /bin/sh -c and receives the
//     output on its standard input (its own output is discarded). Running it
//     is what the setting asks for; only the person who starts the program
//     sets it;
//   - not set or empty: the file "PRINTER.PRN" in the current DOS directory
//     at the moment a print job starts.
// A print job starts with the first output and ends with EJECT (or EndJob,
// or the end of the Printer): then a file is closed. A job for a command is
// held until it ends and then given to the command whole, so each ejected
// report reaches the command as one job: in memory up to 8 MiB, and past
// that in a work file of the directory set_work_dir() names (the home),
// taken out of the directory as soon as it is open, so that a long listing
// costs disk, not memory, and leaves nothing behind. A command that cannot
// be started, does not take the whole job or ends with a failure refuses
// it: the job stays held (failed_job()) until RetryJob() runs the command
// again with it, RedirectToDosFile() sends it to a file, or DropJob()
// forgets it.
//
// Giving a job to a command never holds the program for good: the printer
// writes only what the command's input has room for and, between writes
// and while it waits for the command to end, asks its PrinterWait (the
// program's look at the keyboard, which also acts on signals) about ten
// times a second. When that asks to stop, the command is ended and the
// job counts as refused, as by a command that failed.
//
// A printer file (the setting, or a file that output is redirected to)
// that set_table_test() says holds a table is never written to: its output
// is refused (DOS error 5, access denied) and RefusalText() says why.
//
// Output is bytes as the program holds them (code page 437), with CR LF line
// ends and a form feed (12) for a new page. Output to a file or device is
// gathered (64 KiB) and written when the buffer fills, at EJECT and when
// the job ends; the destination is opened by the first output, so a
// missing one is seen at once, and a write the destination refuses is
// seen at the output that fills the buffer or at the end of the job.
//
// Status: the BIOS status byte of the port. 0x90 (ready) when the
// destination can be written, 0x18 (off line) when it exists but cannot be
// written, 0x30 (not connected) when it would be a new file in a directory
// that does not exist. A command counts as ready. TWIN_PRINTER_STATUS
// replaces the check, for tests: a number from -1 to 4 is a PRNSTATUS
// result (3 = out of paper) and gives that result's status byte; "0x" and
// two hex digits is the raw status byte itself; anything else is ignored.
// It is read at every status request, so a test can switch the printer on
// while the program waits for it. All three ports reach the same printer.
#ifndef TWIN_PLATFORM_FS_PRINTER_H_
#define TWIN_PLATFORM_FS_PRINTER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/dospath.h"

namespace twin {

// The program's side of a wait for a printer command.
class PrinterWait {
 public:
  virtual ~PrinterWait() = default;
  // Called about ten times a second while the printer waits; stalled_ms is
  // how long the command has taken nothing (or, after the whole job, has
  // not ended). True asks to stop the command.
  virtual bool Stop(int64_t stalled_ms) = 0;
  // The wait is over.
  virtual void Done() {}
};

class Printer {
 public:
  // Reads TWIN_PRINTER through fs's host. fs is not owned and must outlive
  // the printer.
  explicit Printer(DosFs* fs);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // The wait for a printer command; not owned, nullptr (the default)
  // waits without looking anywhere.
  void set_wait(PrinterWait* wait) { wait_ = wait; }
  // Says whether the file at a host path holds a table that printing must
  // not touch; empty (the default) lets every file be written.
  void set_table_test(std::function<bool(const std::string& host_path)> test) {
    table_test_ = std::move(test);
  }
  // The DOS directory (with its trailing backslash) of a large job's work
  // file, asked when one is needed; empty (the default) is the current
  // directory.
  void set_work_dir(std::function<std::string()> dir) { work_dir_ = std::move(dir); }
  // Ends a printer command that is running now, whatever it is doing: the
  // program is ending from outside, and the command must not outlive it.
  void StopCommand();

  // The destination for messages: the host path, "|command", or the DOS
  // path the printer file would have now.
  std::string DestinationName() const;
  // The host path of the file output goes to now (the setting's file, or
  // the printer file in the current DOS directory); "" for a command or a
  // printer file whose directory cannot be reached.
  std::string FilePath() const;
  // Ends the current job and sends all further output to a DOS file
  // (resolved, relative to the current directory, when the next job
  // starts), appended to like the printer file: the run-time error
  // window's answer "PRINTER.TXT" to a printer that refuses data. A job
  // the command refused goes to the file first, as the start of the job
  // there (EndJob ends it). Row and column stay.
  void RedirectToDosFile(std::string_view dos_name);
  // The BIOS status byte of port 1 to 3 (see above).
  int StatusByte();

  // Output. Each returns false when the destination refused the bytes (its
  // own, or output buffered before them that could not be written);
  // last_error() then holds the DOS error code (29 write fault for a short
  // write, the mapped host error otherwise) and the job is ended, so the
  // next output starts a new one. The bytes of the refused call are not
  // kept (the caller may send them again); earlier buffered output that
  // was refused is kept and written first by the next output, unless
  // DropJob() forgets it. Row and column move as asked either way.
  //
  // Text at printer row, column (@ ... SAY with the device set to the
  // printer): a row above the current one first ejects the page (form feed,
  // row and column 0); moving down emits line ends; a column left of the
  // current one returns the carriage (CR) on the same row; blanks fill up
  // to the column. Negative positions are taken as 0.
  bool Say(int row, int col, std::string_view text);
  // "?": a new line, then the text.
  bool NewLineText(std::string_view text);
  // "??": the text at the current position.
  bool Text(std::string_view text);
  // EJECT: a form feed; row and column become 0; the job ends.
  bool Eject();
  // SETPRC: sets row and column without printing.
  void SetPrc(int row, int col);
  int prow() const { return prow_; }
  int pcol() const { return pcol_; }

  // Ends the current job (see above). False when closing failed or the
  // command refused the job (last_error() 31, general failure, when it
  // ended with a failure; the mapped host error when it could not start).
  bool EndJob();
  // Writes the output gathered for a file or device, keeping the job open;
  // false (and the job ended) when the destination refused it, which then
  // stays gathered as after a refused output.
  bool Flush();
  bool job_open() const { return fd_ >= 0 || collecting_; }
  int last_error() const { return last_error_; }
  // A job the command refused, held for RetryJob(), RedirectToDosFile()
  // or DropJob() (which also forgets refused output of a file). Output
  // while one is held is added to it.
  bool failed_job() const { return failed_; }
  // Runs the command again with the whole held job; true when it took it.
  bool RetryJob();
  void DropJob();
  // Why the destination refused the last output, for the error window.
  std::string RefusalText() const;
  // The particular reason of the last refusal (a file that holds a table,
  // a stopped command, the work file), as RefusalText() gives it; empty
  // when the destination simply did not take the bytes.
  const std::string& refusal_reason() const { return refusal_; }

  // SET DEVICE TO PRINTER / SCREEN: where the run time's positioned output
  // (@ ... SAY) goes. The printer does not route anything itself; the
  // screen output consults this switch.
  void set_device_printer(bool on) { device_printer_ = on; }
  bool device_printer() const { return device_printer_; }
  // SET PRINT ON / OFF: whether "?" and "??" output goes to the printer too.
  void set_print(bool on) { print_ = on; }
  bool print() const { return print_; }
  // The screen print's switch between the printer's own box characters and
  // plain ASCII (PRTSC "xlat" / "off").
  void set_plain_box_chars(bool on) { plain_box_chars_ = on; }
  bool plain_box_chars() const { return plain_box_chars_; }

 private:
  // A job for the command: its start in the work file (when it grew past
  // the memory it may hold), the rest in memory.
  struct Job {
    std::string memory;
    int fd = -1;         // the work file, already out of the directory
    int64_t stored = 0;  // bytes in the work file
    std::string path;    // where the work file was made, for messages
    bool empty() const { return memory.empty() && stored == 0; }
  };
  // now: write the bytes at once instead of gathering them.
  bool Emit(std::string_view bytes, bool now = false);
  bool OpenJob();
  bool SendJob();  // the held job to the command
  // Adds output to the command's job, moving it to the work file when it
  // has grown too large; false (nothing of these bytes kept) when the
  // work file refused it.
  bool AddToJob(std::string_view bytes);
  // Each piece of a job in order; false when a piece could not be read
  // back (refusal_ says why) or piece returned false.
  bool ForEachPiece(const Job& job, const std::function<bool(std::string_view)>& piece);
  void ForgetJob(Job* job);
  // Asks the wait whether to stop, at most about ten times a second unless
  // the command has stalled.
  bool LookAround(int64_t stalled_ms);
  void Refuse(int dos_error, std::string why);

  DosFs* fs_;
  std::string setting_;                   // TWIN_PRINTER as given; "" for the DOS file
  std::string dos_file_ = "PRINTER.PRN";  // DOS name of the file used without setting
  static constexpr size_t kBufferBytes = size_t{64} << 10;
  int fd_ = -1;
  std::string pending_;      // output for the file not written yet
  bool refused_ = false;     // pending_ holds output the file refused
  static constexpr size_t kJobMemoryBytes = size_t{8} << 20;
  Job job_;                  // the job for the command
  bool collecting_ = false;  // a job for the command is open
  bool failed_ = false;      // job_ was refused by the command
  bool work_refused_ = false;  // the work file refused the last output of job_
  // How the command's last run ended, and its exit status.
  enum class CommandEnd { kDone, kNotRun, kFailed, kTookPart };
  CommandEnd command_end_ = CommandEnd::kDone;
  int command_exit_ = 0;
  int command_fd_ = -1;      // the input of the command that runs now
  std::string refusal_;      // why the last output was refused, when the default text is wrong
  PrinterWait* wait_ = nullptr;
  int64_t last_look_ms_ = 0;  // steady clock, when the wait was last asked
  std::function<bool(const std::string&)> table_test_;
  std::function<std::string()> work_dir_;
  int prow_ = 0;
  int pcol_ = 0;
  int last_error_ = 0;
  bool device_printer_ = false;
  bool print_ = false;
  bool plain_box_chars_ = false;
};

// The status byte a PRNSTATUS result stands for (0x90, 0x18, 0xC8, 0x38,
// 0x30; 0x00 for -1 and anything else).
int StatusByteForResult(int result);

}  // namespace twin

#endif  // TWIN_PLATFORM_FS_PRINTER_H_
