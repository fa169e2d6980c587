// The main menu as the session draws it, in a fixed world (tests/golden).
#include "session/central.h"

#include <gtest/gtest.h>

#include <string>

#include "session/control_set.h"
#include "session/startup.h"
#include "support/golden.h"

namespace twin {
namespace {

// The whole screen at the menu's first wait: the menu box, what the
// start-up drew around it and the key line of row 24.
TEST(MainMenuGolden, TheMenuAndItsKeyLine) {
  ControlSet cs(true, nullptr, World::kFixed);
  cs.t.Pattern();
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE"};
  cs.t.keys.Add(key::kEsc);
  cs.app().session.homepath.clear();
  cs.app().layer = SharedLayer{};
  EXPECT_THROW(CENTRAL(cs.app()), ProgramEnd);
  const Screen* menu = nullptr;
  for (const Screen& s : cs.screens) {
    for (int r = 0; r < 25 && menu == nullptr; ++r) {
      if (s.RowText(r).find("[ TWIN Main Menu ]") != std::string::npos) menu = &s;
    }
    if (menu != nullptr) break;
  }
  ASSERT_NE(menu, nullptr);
  ExpectGoldenScreen("session/main_menu", *menu);
}

}  // namespace
}  // namespace twin
