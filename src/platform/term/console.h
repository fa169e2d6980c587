// The console: what the program's main() gets from the run-time layer to
// show the screen grid and read keys, either on the terminal or headless
// (grid in memory only, keys from a key script, a virtual clock).
//
// How main() uses it:
//
//   int main(int argc, char** argv) {
//     twin::PlatformOptions opts = twin::ParsePlatformOptions(argc, argv);
//     if (!opts.ok()) { fprintf(stderr, "twin6: %s\n", opts.error.c_str()); return 2; }
//     twin::Screen screen;
//     std::string error;
//     std::unique_ptr<twin::Console> console =
//         twin::Console::Open(opts, &screen, twin::RealHost(), &error);
//     if (!console) { fprintf(stderr, "twin6: %s\n", error.c_str()); return 2; }
//     console->SetInterruptHook([&](int sig) { /* close tables, ... */ });
//     twin::Keyboard keyboard(console->keys(), console->clock());
//     keyboard.SetIdleHook([&] { /* clock display, ... */ console->Present(false); });
//     console->SetWaitTick([&] { /* clock display */ });
//     ui.display_type = console->display_type();
//     ui.bell = [&] { console->Bell(); };
//     ... run the program on opts.args (argv[0] kept) ...
//     return console->Finish(status);  // writes --screen-out, gives the terminal back
//   }
//
// Options that begin with "--" belong to this layer:
//   --headless          no terminal; the grid lives in memory only
//   --keys=SCRIPT       keys come from SCRIPT (see keyscript.h for the notation)
//   --keys-file=PATH    the same notation read from a file
//   --screen-out=PATH   the screen is written to PATH.1, PATH.2, ... at each
//                       {SNAP} and to PATH when the program ends
//   --pairs=FILE        every check run also writes its listed pairs to FILE
//                       (a host path; the program reads it from `pairs`)
//   --batch             an unattended run: headless, and every wait for a key
//                       is answered at once with Esc (or the key the wait hook
//                       gives), on the real clock; no key script with it
// A script without --headless is typed on the terminal: the screen is shown
// as usual, the clock is real, the keyboard is not read.
//
// A screen file holds 25 lines of 80 characters in UTF-8, each followed by
// "\n". Beside it, PATH.attr holds 25 lines of 160 upper-case hex digits, two
// per cell (the attribute byte), each followed by "\n".
//
// When a key script runs out while the program waits for a key without a
// time limit (or goes on waiting with time limits for a minute of virtual
// time after it ran out), the console writes the screen file (--screen-out),
// runs the interrupt hook (with 0) and ends the process with exit status 3.
// SIGTERM, SIGHUP and SIGINT end a run, headless or not, at the program's
// next look at the keyboard: the interrupt hook runs (with the signal's
// number), the terminal is given back and the process exits with status
// 128 + the signal's number. The hook is where the program closes its
// tables and removes its work files, since the process ends without
// returning to main().
#ifndef TWIN_PLATFORM_TERM_CONSOLE_H_
#define TWIN_PLATFORM_TERM_CONSOLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"

namespace twin {

struct PlatformOptions {
  bool headless = false;
  bool has_script = false;        // --keys or --keys-file was given
  std::string keys;               // --keys=SCRIPT
  std::string keys_file;          // --keys-file=PATH
  std::string screen_out;         // --screen-out=PATH
  std::string pairs;              // --pairs=FILE: the check runs' pairs file
  bool batch = false;             // --batch: nobody types; implies headless
  std::vector<std::string> args;  // the program's own arguments, argv[0] first
  std::string error;              // non-empty: the options were refused
  bool ok() const { return error.empty(); }
};

// Takes every argument that begins with "--" out of the command line. An
// unknown "--" option, or one missing its value, is refused with a message in
// `error`.
PlatformOptions ParsePlatformOptions(int argc, const char* const* argv);

class Console {
 public:
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Opens a headless or a terminal console for `screen`, which must outlive
  // it. Returns nullptr and a message when it cannot (standard input is not a
  // terminal, the key script is wrong or unreadable); the program then ends
  // with status 2. A terminal that fails half-way through its setup is given
  // back as it was.
  static std::unique_ptr<Console> Open(const PlatformOptions& options, Screen* screen, Host* host,
                                       std::string* error);

  virtual KeySource* keys() = 0;
  virtual Clock* clock() = 0;
  virtual bool headless() const = 0;
  // 8 colour VGA, 7 monochrome VGA (NO_COLOR, TWIN_MONO=1, or a terminal of
  // fewer than 8 colours).
  virtual int display_type() const = 0;

  // Rings the terminal bell once (nothing in a headless run).
  virtual void Bell() = 0;
  // Shows the grid. Unforced presents are limited to about 30 a second, so a
  // loop may call this as often as it likes; a wait for a key always shows
  // the latest grid.
  virtual void Present(bool force) = 0;
  // Writes the screen file PATH and PATH.attr (see above). Returns false and
  // a message when a file cannot be written.
  virtual bool WriteScreenFile(const std::string& path, std::string* error) = 0;

  // Runs before the console ends the process on its own: on SIGTERM, SIGHUP
  // or SIGINT (`sig` is the signal's number; the terminal is still set up)
  // and when the key script runs out (`sig` is 0). It runs once.
  virtual void SetInterruptHook(std::function<void(int sig)> hook) = 0;
  // Runs a few times a second while a terminal run waits for a key (for the
  // on-screen clock); the screen is shown after it. Headless waits do not
  // wait, so it never runs there.
  virtual void SetWaitTick(std::function<void()> tick) = 0;
  // A --batch run: runs each time the program waits for a key and returns
  // the key that answers the wait (0 for Esc). Other runs never call it.
  virtual void SetBatchAnswer(std::function<int()> answer) = 0;

  // Shows `line` (code page 437) on the bottom row, over what the grid has
  // there, on the terminal and in the screen files, until the first key
  // arrives from the keyboard or the key script: a notice that neither
  // waits for a key nor takes one. The grid itself is not changed, so the
  // program's screens, saved and restored, stay its own. Cut at 80 columns,
  // filled with blanks to the end of the row.
  virtual void ShowNotice(std::string_view line, uint8_t attr) = 0;

  // Ends the run: writes the --screen-out file and gives the terminal back
  // (main screen, cooked mode, visible cursor). Returns `status`, or 1 when
  // the screen file could not be written and status was 0.
  virtual int Finish(int status) = 0;

 protected:
  Console() = default;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_TERM_CONSOLE_H_
