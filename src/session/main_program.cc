#include "session/main_program.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "config/release.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/keyboard.h"
#include "platform/core/resources.h"
#include "platform/core/screen.h"
#include "platform/db/dbf.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "platform/term/console.h"
#include "platform/ui/kit.h"
#include "platform/ui/ui.h"
#include "reports/pairs_file.h"
#include "session/central.h"
#include "session/home.h"
#include "session/program_functions.h"
#include "session/startup.h"
#include "session/usage.h"
#include "util/file_fn.h"
#include "util/string_fn.h"

namespace twin {

namespace {

// The printer's wait for its command, on the keyboard: a look that does not
// wait while the command takes the job (a signal acts at it), and a wait of
// a tenth of a second once the command has taken nothing for a second, so
// that a key script's next key reaches it as a person's key would. Esc
// stops the command; other keys go back into the buffer when the wait is
// over, for the screen that comes next. An unattended run only looks: its
// waits are answered with Esc at once, and nobody is there to stop a
// command that is merely slow.
class KeyboardPrinterWait : public PrinterWait {
 public:
  KeyboardPrinterWait(Keyboard* keyboard, bool unattended)
      : keyboard_(keyboard), unattended_(unattended) {}
  bool Stop(int64_t stalled_ms) override {
    const int k =
        stalled_ms >= 1000 && !unattended_ ? keyboard_->Inkey(0.1) : keyboard_->InkeyNow();
    if (k == key::kEsc) return true;
    if (k != 0) kept_.push_back(k);
    return false;
  }
  void Done() override {
    for (int k : kept_) keyboard_->Push(k);
    kept_.clear();
  }

 private:
  Keyboard* keyboard_;
  bool unattended_;
  std::vector<int> kept_;
};

// Writes text to standard output; 0, or 1 when it could not be written.
int PrintOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Whether the program's own arguments (argv[0] left out) hold the switch
// -N, read as the command line reads it: the first two characters, either
// case.
bool HasNonStopSwitch(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() >= 2 && a[0] == '-' && (a[1] == 'N' || a[1] == 'n')) return true;
  }
  return false;
}

// TWIN_REPORT_TEXT: the characters of the report file. Unset or empty is
// code page 437; *utf8 is set for "utf-8". False for any other value.
bool ReadReportText(Host& host, bool* utf8) {
  std::string v = host.GetEnv("TWIN_REPORT_TEXT").value_or("");
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *utf8 = v == "utf-8" || v == "utf8";
  return *utf8 || v.empty() || v == "cp437";
}

// The exit status of an unattended run that ended through its shutdown:
// 0 when its check reached the end with every output whole and no error
// window was answered (with Break) on the way, else 4.
constexpr int kUnattendedNotWhole = 4;
int UnattendedStatus(const App& app) {
  return app.last_check == CheckOutcome::kComplete && app.error_windows == 0 ? 0
                                                                             : kUnattendedNotWhole;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // --help and --version answer before anything else: no terminal, no
  // table and no home is touched.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i] == nullptr ? "" : argv[i];
    if (a == "--help") return PrintOut(UsageText());
    if (a == "--version") return PrintOut(VersionLine("twin6"));
  }
  PlatformOptions opts = ParsePlatformOptions(argc, argv);
  if (!opts.ok()) {
    std::fprintf(stderr, "twin6: %s\n", opts.error.c_str());
    return 2;
  }
  if (opts.batch && !HasNonStopSwitch(opts.args)) {
    std::fprintf(stderr,
                 "twin6: --batch runs the check of -N unattended and needs that switch: "
                 "twin6 -N --batch\n");
    return 2;
  }
  Host* host = RealHost();
  bool report_utf8 = false;
  if (!ReadReportText(*host, &report_utf8)) {
    std::fprintf(stderr,
                 "twin6: TWIN_REPORT_TEXT is \"%s\": it may be cp437 (the default) or utf-8\n",
                 host->GetEnv("TWIN_REPORT_TEXT").value_or("").c_str());
    return 2;
  }
  DosFs fs(host);
  // Argument 0 is the program's full path, as a DOS path.
  std::vector<std::string> dos_args = opts.args;
  std::string exe = host->ExecutablePath();
  if (exe.empty() && !opts.args.empty()) exe = opts.args[0];
  if (auto dos = fs.DosPathOfHost(exe)) {
    if (dos_args.empty())
      dos_args.push_back(*dos);
    else
      dos_args[0] = *dos;
  }
  // The arguments are host text, UTF-8 as a rule: the program reads them in
  // code page 437, as it reads typed keys and host names, so that a table
  // name given with -F is stored in the form that finds its file again.
  for (size_t i = 1; i < dos_args.size(); ++i) dos_args[i] = DosNameOfHost(dos_args[i]);
  // The home is settled before the terminal is taken over, so that its
  // notice or its failure is seen on the terminal's own screen.
  std::unique_ptr<Clock> home_clock = NewRealClock();
  const HomeChoice home =
      FindHome(fs, home_clock.get(), dos_args.empty() ? "" : ProgramHome(dos_args[0]));
  if (!home.ok()) {
    std::fprintf(stderr, "twin6: %s\n", home.error.c_str());
    return 1;
  }
  if (!home.notice.empty()) std::fprintf(stderr, "twin6: %s\n", home.notice.c_str());
  // Said once here, before the screen is taken over; each check run then
  // uses the defaults in their place.
  for (const std::string& line : UnreadableSettings(*host))
    std::fprintf(stderr, "twin6: %s\n", line.c_str());

  Screen screen;
  std::string error;
  std::unique_ptr<Console> console = Console::Open(opts, &screen, host, &error);
  if (!console) {
    std::fprintf(stderr, "twin6: %s\n", error.c_str());
    return 2;
  }
  if (!home.notice.empty()) {
    // Also on the first screen, where it is seen: the bottom row until the
    // first key, in reverse video on both displays.
    console->ShowNotice(
        FitCut(" " + DosNameOfHost(home.notice), static_cast<size_t>(Screen::kCols)), 0x70);
  }
  Keyboard keyboard(console->keys(), console->clock());
  Ui ui;
  ui.screen = &screen;
  ui.keyboard = &keyboard;
  ui.clock = console->clock();
  ui.display_type = console->display_type();
  ui.headless = console->headless();
  ui.quiet = host->GetEnv("TWIN_QUIET").value_or("") == "1";
  ui.bell = [&console] { console->Bell(); };
  ui.present = [&console] { console->Present(true); };
  ui.dos_args = std::move(dos_args);
  keyboard.SetIdleHook([&ui, &console] {
    ClockTick(ui);
    console->Present(false);
  });

  FileFns files(&fs);
  // Outlives the printer, which may print at its end.
  KeyboardPrinterWait printer_wait(&keyboard, opts.batch);
  Printer printer(&fs);
  printer.set_wait(&printer_wait);
  printer.set_table_test([host](const std::string& path) { return HoldsDbaseTable(*host, path); });
  WorkAreas areas(DbEnv{host, console->clock()});
  ExprFunctions functions;

  App app;
  if (!home.dos.empty()) app.session.SetHome(home.dos);
  app.report_utf8 = report_utf8;
  if (opts.batch) {
    app.batch = true;
    app.batch_line = [host](std::string_view line) {
      std::string text = "twin6: ";
      text += line;
      text += '\n';
      size_t put = 0;
      IgnoreError(host->Write(2, text.data(), text.size(), &put),
                  "nothing is to be done when stderr is gone");
    };
    // Each wait tells what its box says, and is answered at once.
    console->SetBatchAnswer([&app] {
      for (const std::string& line : TakeBoxText(*app.ui)) app.batch_line(line);
      const int key = app.batch_answer;
      app.batch_answer = 0;
      return key;
    });
  }
  app.ui = &ui;
  app.host = host;
  app.fs = &fs;
  app.files = &files;
  app.printer = &printer;
  // A large job for a printer command waits in the home.
  printer.set_work_dir([&app] { return app.session.home(); });
  app.areas = &areas;
  app.functions = &functions;
  // Taken now, so that a relative path stays where the program started.
  app.pairs_path = PairsFilePath(opts.pairs, *host, host->WorkingDirectory());
  RegisterProgramFunctions(functions);
  // Ended from outside (a signal, or a key script that ran out): changed
  // records reach the disk, the locks are given back and the work files
  // are erased before the exit.
  console->SetInterruptHook([&app](int) { LeaveFromOutside(app); });
  console->SetWaitTick([&ui] { ClockTick(ui); });
  InstallSections(app);

  int status = 0;
  try {
    CENTRAL(app);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  if (app.batch && status == 0) status = UnattendedStatus(app);
  IgnoreError(areas.CloseAll(), "the program is ending; its saves have had their error windows");
  // A print job still open goes out while the keyboard can stop its
  // command; after the console has given the terminal back, nothing looks.
  const bool printed = printer.EndJob();
  printer.set_wait(nullptr);
  const int end = console->Finish(status);
  if (!printed) {
    std::fprintf(stderr, "twin6: the last print job did not reach the printer: %s\n",
                 printer.RefusalText().c_str());
  }
  return end;
}

}  // namespace twin
