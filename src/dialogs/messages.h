// The pop-up dialogs the whole program uses: the message box, the two-choice
// question, the stop-checking prompt and the printer-ready wait. Each saves
// the screen area it covers (shadow included), draws a framed box, waits for
// the user and gives the area back. None changes a session variable.
#ifndef TWIN_DIALOGS_MESSAGES_H_
#define TWIN_DIALOGS_MESSAGES_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/core/value.h"

namespace twin {

// MSG: one to nine lines (more are not shown); any key closes it. True.
bool MSG(App& app, const std::vector<std::string>& lines);

// MESSYN with the run time's loose arguments: question, then either
// (first prompt, second prompt [, top row, left column]) when the second
// argument is text, or (top row, left column [, first prompt, second prompt])
// when it is a number; the optional pair is taken only when all five are
// given, and with exactly two arguments the second is ignored. Returns a
// logical: true when the first prompt was chosen; an empty text when called
// with no argument.
Value MESSYN(App& app, const std::vector<Value>& args);

// The common form: true when the first prompt was chosen, false for the
// second or Esc.
bool MESSYN(App& app, const std::string& question, const std::string& first = "YES",
            const std::string& second = "NO");

// Where MESSYN puts its box and prompts.
struct MessynLayout {
  std::string first, second;
  int top = 12, left = 0, bottom = 15, right = 0;
  int col1 = 0, col2 = 0;
};
// Settles prompts and geometry from the arguments (exposed for tests).
MessynLayout SettleMessyn(const std::vector<Value>& args);

// ABORT: when the last key was Esc, asks whether to stop the check run.
bool ABORT(App& app);

// PRN_CHECK: true when the printer is ready, at once or after waiting; false
// when the user gave up with Esc. `status` reports the printer's state
// (PRNSTATUS of the first port).
bool PRN_CHECK(App& app, const std::function<int()>& status);

}  // namespace twin

#endif  // TWIN_DIALOGS_MESSAGES_H_
