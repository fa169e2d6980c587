#include "session/main_program.h"

#include <cstdio>
#include <memory>

#include "app/app.h"
#include "platform/core/host.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "platform/term/console.h"
#include "platform/ui/kit.h"
#include "platform/ui/ui.h"
#include "session/central.h"
#include "session/program_functions.h"
#include "util/file_fn.h"

namespace twin {

int RunProgram(int argc, char** argv) {
  PlatformOptions opts = ParsePlatformOptions(argc, argv);
  if (!opts.ok()) {
    std::fprintf(stderr, "twin6: %s\n", opts.error.c_str());
    return 2;
  }
  Host* host = RealHost();
  Screen screen;
  std::string error;
  std::unique_ptr<Console> console = Console::Open(opts, &screen, host, &error);
  if (!console) {
    std::fprintf(stderr, "twin6: %s\n", error.c_str());
    return 2;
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
  DosFs fs(host);
  ui.dos_args = opts.args;
  // Argument 0 is the program's full path, as a DOS path.
  std::string exe = host->ExecutablePath();
  if (exe.empty() && !opts.args.empty()) exe = opts.args[0];
  if (auto dos = fs.DosPathOfHost(exe)) {
    if (ui.dos_args.empty())
      ui.dos_args.push_back(*dos);
    else
      ui.dos_args[0] = *dos;
  }
  keyboard.SetIdleHook([&ui, &console] {
    ClockTick(ui);
    console->Present(false);
  });

  FileFns files(&fs);
  Printer printer(&fs);
  WorkAreas areas(DbEnv{host, console->clock()});
  ExprFunctions functions;

  App app;
  app.ui = &ui;
  app.host = host;
  app.fs = &fs;
  app.files = &files;
  app.printer = &printer;
  app.areas = &areas;
  app.functions = &functions;
  RegisterProgramFunctions(functions);
  // Ended from outside (a signal, or a key script that ran out): changed
  // records reach the disk and the locks are given back before the exit.
  console->SetInterruptHook([&areas](int) { areas.CloseAll(); });
  console->SetWaitTick([&ui] { ClockTick(ui); });
  InstallSections(app);

  int status = 0;
  try {
    CENTRAL(app);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  areas.CloseAll();
  return console->Finish(status);
}

}  // namespace twin
