#include "session/main_program.h"

#include <cstdio>
#include <memory>

#include "dialogs/app.h"
#include "platform/core/host.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"
#include "platform/term/console.h"
#include "platform/ui/kit.h"
#include "platform/ui/ui.h"
#include "session/central.h"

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
  ui.dos_args = opts.args;
  keyboard.SetIdleHook([&ui, &console] {
    ClockTick(ui);
    console->Present(false);
  });

  App app;
  app.ui = &ui;
  app.host = host;

  int status = 0;
  try {
    CENTRAL(app);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  return console->Finish(status);
}

}  // namespace twin
