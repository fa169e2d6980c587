// Everything a section of the program works with: the run-time services
// (screen, keyboard, tables, files, printer, expressions) and the session
// variables. The main program owns one App for the whole run and hands it to
// every section; tests build their own.
#ifndef TWIN_APP_APP_H_
#define TWIN_APP_APP_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "app/shared_layer.h"
#include "platform/core/host.h"
#include "platform/fs/held_file.h"
#include "platform/ui/getfield.h"
#include "platform/ui/ui.h"

namespace twin {

class DosFs;
class FileFns;
class WorkAreas;
class Printer;
class ExprFunctions;

// The saved-screen file of the home, held under its lock from the start to
// the end of the run.
struct SavedScreenFile {
  HeldFile file;
  // The bytes of a file found at the start that nobody held (left by a copy
  // of the program that was killed): a start that ends before the control
  // tables are its own puts them back. Cleared once they are.
  std::optional<std::string> found;
  // Why the file could not be held or written, as a line for the user
  // ("T6W1I0N0.TTP: no space left on the disk"); "" when it was.
  std::string trouble;
};

// How the last check run of the session ended.
enum class CheckOutcome {
  kNotRun,      // no run was started, or the run returned at its guard
  kRefused,     // ended before the walk (no index, no filter, printer, pairs file)
  kStopped,     // the walk did not reach its end (Esc, Break, a failed comparison)
  kIncomplete,  // the walk reached its end, but the report or the pairs file is not whole
  kComplete,    // the walk reached its end and every output is whole
};

struct App {
  Ui* ui = nullptr;
  Host* host = nullptr;
  Session session;
  SharedLayer layer;
  MemoryFigures memory;

  // DOS paths and drives: the one way from a DOS path to a host path, set
  // before any section runs (tests set one too).
  DosFs* fs = nullptr;
  FileFns* files = nullptr;            // file handles and the last DOS error
  WorkAreas* areas = nullptr;          // tables in work areas
  Printer* printer = nullptr;          // the printer
  ExprFunctions* functions = nullptr;  // the program's functions for expressions
  GetEngine gets;                      // the input-field editor (READ) of the session
  // Host path of the file each check run replaces with its listed pairs
  // (--pairs=FILE or TWIN_PAIRS); "" when there is none.
  std::string pairs_path;
  SavedScreenFile saved_screen;
  // The control tables are this run's (another copy on them is refused).
  // Only then are the work files in the current directory this run's to
  // erase at its end: a refused copy leaves the running copy's index alone.
  bool tables_own = false;
  // The table path of each work area's open request, as the program gave it.
  std::array<std::string, 251> opened_as;

  // The report file is written in UTF-8 (TWIN_REPORT_TEXT=utf-8) rather
  // than code page 437.
  bool report_utf8 = false;
  // An unattended run (--batch): nobody answers the waits, and the program
  // ends after its one check run. batch_line writes a line to standard
  // error; batch_answer is the key that answers the next wait instead of
  // Esc (0: Esc), for the one question whose Esc answer would ask for more.
  bool batch = false;
  std::function<void(std::string_view line)> batch_line;
  int batch_answer = 0;
  CheckOutcome last_check = CheckOutcome::kNotRun;
  // Run-time error windows shown so far (an unattended run answers them
  // with Break).
  int error_windows = 0;

  // The five main-menu sections (file selection, field selection, check
  // designations, options, check run); an empty entry returns at once.
  std::array<std::function<void(App&)>, 5> sections;

  Screen& screen() { return *ui->screen; }
  Keyboard& keyboard() { return *ui->keyboard; }
};

// Thrown to end the program from wherever it stands (the shutdown's last
// step); the main program catches it, gives the terminal back and exits with
// the status.
struct ProgramEnd {
  int status = 0;
};

}  // namespace twin

#endif  // TWIN_APP_APP_H_
