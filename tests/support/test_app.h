// A program context for tests: a screen, a keyboard fed from a list of
// keys, a virtual clock (one that starts now unless given another), the disk (without syncs) and
// the DOS drives over it (C: is the host's root, so a host path is also a DOS path).
#ifndef TWIN_TESTS_SUPPORT_TEST_APP_H_
#define TWIN_TESTS_SUPPORT_TEST_APP_H_

#include <memory>
#include <string>
#include <utility>

#include "app/app.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"
#include "platform/fs/dospath.h"
#include "support/forwarding_host.h"

namespace twin {

struct TestApp {
  Screen screen;
  QueueKeySource keys;
  std::unique_ptr<Clock> clock = NewVirtualClock();
  Keyboard keyboard{&keys, clock.get()};
  Ui ui;
  DosFs fs{DiskHost()};
  App app;

  // clock takes the place of the virtual clock that starts now.
  explicit TestApp(std::unique_ptr<Clock> clock_to_use = NewVirtualClock())
      : clock(std::move(clock_to_use)) {
    ui.screen = &screen;
    ui.keyboard = &keyboard;
    ui.clock = clock.get();
    ui.headless = true;
    ui.quiet = true;
    app.ui = &ui;
    app.host = DiskHost();
    app.fs = &fs;
    Session& s = app.session;
    s.inst_col = "N/W";
    s.inst_box = 112;
    s.active_col = "+W/BR,W+/N,,,BR+/N";
    s.active_box = 95;
    s.info_col = "N/BG,N/W,,,BG+/N";
    s.info_box = 48;
  }
  // Fills the screen with a pattern so that a restore can be checked.
  void Pattern() {
    for (int r = 0; r < Screen::kRows; ++r)
      for (int c = 0; c < Screen::kCols; ++c)
        screen.Put(r, c, static_cast<uint8_t>('a' + (r + c) % 26),
                   static_cast<uint8_t>((r * 7 + c) & 0x7F));
  }
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_TEST_APP_H_
