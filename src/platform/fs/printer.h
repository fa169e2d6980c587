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
// held in memory until it ends and then given to the command whole, so each
// ejected report reaches the command as one job. A command that cannot be
// started, does not take the whole job or ends with a failure refuses it:
// the job stays held (failed_job()) until RetryJob() runs the command again
// with it, RedirectToDosFile() sends it to a file, or DropJob() forgets it.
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

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/dospath.h"

namespace twin {

class Printer {
 public:
  // Reads TWIN_PRINTER through fs's host. fs is not owned and must outlive
  // the printer.
  explicit Printer(DosFs* fs);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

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
  // now: write the bytes at once instead of gathering them.
  bool Emit(std::string_view bytes, bool now = false);
  bool OpenJob();
  bool SendJob();  // the held job to the command

  DosFs* fs_;
  std::string setting_;                   // TWIN_PRINTER as given; "" for the DOS file
  std::string dos_file_ = "PRINTER.PRN";  // DOS name of the file used without setting
  static constexpr size_t kBufferBytes = size_t{64} << 10;
  int fd_ = -1;
  std::string pending_;      // output for the file not written yet
  bool refused_ = false;     // pending_ holds output the file refused
  std::string job_;          // the job for the command
  bool collecting_ = false;  // a job for the command is open
  bool failed_ = false;      // job_ was refused by the command
  int command_status_ = 0;   // exit status of the command's last run; -errno when it did not run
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
