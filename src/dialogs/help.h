// The help window: F1 in any menu, list or input field shows the help text
// of the screen in view (the guide on top of Ui::guides), what the screen is
// for and its keys. Esc closes it and the screen is as it was.
#ifndef TWIN_DIALOGS_HELP_H_
#define TWIN_DIALOGS_HELP_H_

#include "app/app.h"
#include "platform/ui/guide.h"

namespace twin {

// Shows the help window of the guide on top of the stack and waits until
// Esc closes it; Up, Down, PgUp, PgDn, Home and End scroll a text longer
// than the window. Nothing happens when no guide is in view or its help is
// empty.
void HELP(App& app);

// The lines of the help window that fit at once.
inline constexpr int kHelpLines = 18;

}  // namespace twin

#endif  // TWIN_DIALOGS_HELP_H_
