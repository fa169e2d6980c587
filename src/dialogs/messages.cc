/*
 * Runs the modal boxes that tell or ask the user something and hands the answer back as a plain
 * value. MSG sizes its box from the lines it gets, MESSYN takes its geometry from SettleMessyn,
 * and ABORT and PRN_CHECK draw at fixed places. The rectangle given to RESTSCREEN must be the one
 * given to SAVESCREEN, one row and column larger than the box for the shadow. A guide for the box
 * is in scope only while it waits for keys, so it is gone before the screen is put back.
 */
#include "dialogs/messages.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/menu.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr int kShadowLowerRight = 3;
constexpr int kShadowAttr = 8;

// Remembers whether the cursor was shown, and shows it as a half block again
// when the dialog closes.
class CursorNote {
 public:
  // The cursor state is read here, so the object must be made before the dialog switches the
  // cursor off.
  explicit CursorNote(Ui& ui) : ui_(ui), shown_(ui.screen->cursor_visible()) {}
  // This is a plain call and not a destructor: a new early return in a dialog has to call it too,
  // or the cursor stays hidden.
  void Restore() {
    if (shown_) CURSOR(ui_, "half");
  }

 private:
  Ui& ui_;
  bool shown_;
};

int Len(const std::string& s) { return static_cast<int>(s.size()); }

// A message box takes any key, F1 among them, and no hot key.
const ScreenGuide& MessageGuide() {
  // The empty third member is the help text, so HELP returns at once if it is called while this
  // guide is on top.
  static const ScreenGuide g{"Message", {{"Any key", "Continue"}}, {}, false};
  return g;
}

// The two-answer question: its key line names the answer Esc gives.
ScreenGuide QuestionGuide(const std::string& first, const std::string& second) {
  // Prompts may carry blanks as padding for the menu; they are trimmed so that the sentences and
  // the key line read well.
  const std::string one = ALLTRIM(first), two = ALLTRIM(second);
  return ScreenGuide{
      "Question",
      {{"\x1B\x1A", "Move"}, {"Enter", "Choose"}, {"Esc", two}},
      {
          "The box asks a question and offers two answers: " + one + " and " + two + ".",
          "Nothing goes on until one of them is taken.",
          "",
          "Left, Right    move the highlight between the answers",
          "Enter          takes the highlighted answer",
          "a letter       takes the answer that begins with it",
          "Esc            answers " + two,
          "F2             shows the memory box",
      }};
}

// The key line leaves out Esc because ABORT puts its menu up again until an answer is taken.
const ScreenGuide& StopGuide() {
  static const ScreenGuide g{"Stop Checking?",
                             {{"\x1B\x1A", "Move"}, {"Enter", "Choose"}},
                             {
                                 "Esc was pressed during the check. Abort Check ends it here: the",
                                 "counts so far are logged, and the report may then be deleted or",
                                 "kept. Don't Abort goes on with the check where it stopped.",
                                 "",
                                 "Left, Right    move the highlight between the answers",
                                 "Enter          takes the highlighted answer",
                                 "A, D           take Abort Check, Don't Abort",
                                 "Esc            does not close this box: take one of the answers",
                                 "F2             shows the memory box",
                             }};
  return g;
}

const ScreenGuide& PrinterWaitGuide() {
  static const ScreenGuide g{"Printer Not Ready", {{"Esc", "Give up printing"}}, {}, false};
  return g;
}

}  // namespace

void MSG(App& app, const std::vector<std::string>& all_lines) {
  Ui& ui = *app.ui;
  const bool color = ui.is_color();
  const std::string text_color = color ? "GR+/R" : "N/W";
  const int box_attr = color ? 78 : 112;
  CursorNote cursor(ui);

  // Nine lines give bottom row 20 and a shadow on row 21. The smaller of the two counts also keeps
  // the end of the range inside a shorter vector.
  std::vector<std::string> lines(all_lines.begin(),
                                 all_lines.begin() + std::min<size_t>(all_lines.size(), 9));
  // The widest box that keeps its frame and shadow on the screen holds
  // lines of 75 characters; a longer one (a long path) is shortened.
  constexpr size_t kWidest = 75;
  for (std::string& l : lines) l = FitWidth(l, kWidest);
  int longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, Len(l));
  const int width = std::max(16, longest + 1);
  const int top = 8;
  // Text starts on row 10, below the frame on row 8 and a blank row. One line gives bottom 12,
  // with row 11 left blank.
  const int bottom = static_cast<int>(lines.size()) + 11;
  // The box spans width + 3 columns. A 75-character line gives width 76, left trunc(0.5) = 0 and
  // right 78, so the shadow still fits in column 79.
  const int left = static_cast<int>(std::trunc((79 - width) / 2.0 - 1));
  const int right = left + width + 2;

  std::string saved = SAVESCREEN(ui, top, left, bottom + 1, right + 1);
  BOX(ui, top, left, bottom, right, kFrameDouble, box_attr, kShadowLowerRight, kShadowAttr);
  for (size_t k = 0; k < lines.size(); ++k) {
    SPRINT(ui, 10 + static_cast<int>(k), left + 2, lines[k], text_color);
  }
  SPRINT(ui, bottom, left + 2, "[ Press a key... ]", text_color);
  {
    GuideScope guide(ui, MessageGuide());
    ui.keyboard->Inkey(0);
  }
  RESTSCREEN(ui, top, left, bottom + 1, right + 1, saved);
  cursor.Restore();
}

// Starts from the defaults and lets the arguments replace them; the type of the second argument
// decides which pair comes first. The far edges and prompt columns are worked out last, since they
// depend on the final prompts and the final left column.
MessynLayout SettleMessyn(const std::vector<Value>& args) {
  MessynLayout lay;
  lay.first = "YES";
  lay.second = "NO";
  const std::string question = args.empty() ? std::string() : args[0].text();
  lay.top = 12;
  // Half the question's length is taken off column 35, so the box grows to both sides: 20
  // characters give left 25, and 21 give 24.5, cut to 24.
  lay.left = static_cast<int>(std::trunc(35 - Len(question) / 2.0));
  const size_t n = args.size();
  if (n >= 3) {
    if (args[1].is_text()) {
      lay.first = args[1].text();
      lay.second = args[2].text();
      if (n >= 5) {
        lay.top = static_cast<int>(args[3].number());
        lay.left = static_cast<int>(args[4].number());
      }
    } else {
      lay.top = static_cast<int>(args[1].number());
      lay.left = static_cast<int>(args[2].number());
      if (n >= 5) {
        lay.first = args[3].text();
        lay.second = args[4].text();
      }
    }
  }
  const int p = Len(lay.first) + Len(lay.second) + 6;
  const int q = Len(question) + 4;
  const int b = std::max(p, q);
  lay.bottom = lay.top + 3;
  lay.right = lay.left + b;
  // p - 4 is the width of both prompts with the two-column gap between them, which is centred in
  // the box. For YES and NO with a 20-character question, p is 11 and b is 24, so col1 is left + 8
  // and col2 is left + 13.
  lay.col1 = lay.left + (b - (p - 4)) / 2;
  lay.col2 = lay.col1 + Len(lay.first) + 2;
  return lay;
}

Value MESSYN(App& app, const std::vector<Value>& args) {
  if (args.empty()) return Value::Text("");
  Ui& ui = *app.ui;
  CursorNote cursor(ui);
  CURSOR(ui, "off");
  MessynLayout lay = SettleMessyn(args);
  std::string saved = SAVESCREEN(ui, lay.top, lay.left, lay.bottom + 1, lay.right + 1);
  BOX(ui, lay.top, lay.left, lay.bottom, lay.right, kFrameSingle, app.session.active_box,
      kShadowLowerRight, kShadowAttr);
  SPRINT(ui, lay.top + 1, lay.left + 2, args[0].text());
  int choice = 0;
  {
    // The guide is built from this question's prompts, so it is a local object. It is declared
    // before the scope that uses it and therefore outlives it.
    const ScreenGuide question = QuestionGuide(lay.first, lay.second);
    GuideScope guide(ui, question);
    choice =
        MenuTo(ui, {{lay.top + 2, lay.col1, lay.first}, {lay.top + 2, lay.col2, lay.second}}, 1);
  }
  RESTSCREEN(ui, lay.top, lay.left, lay.bottom + 1, lay.right + 1, saved);
  cursor.Restore();
  return Value::Logical(choice == 1);
}

bool MESSYN(App& app, const std::string& question, const std::string& first,
            const std::string& second) {
  // A text as second argument sends SettleMessyn down its prompt branch, and with only three
  // arguments the row and column keep their default values.
  return MESSYN(app, {Value::Text(question), Value::Text(first), Value::Text(second)}).logical();
}

// Looks only at the key read last and does not wait for one, so a check run can call it often and
// gets false at once unless that key was Esc.
bool ABORT(App& app) {
  Ui& ui = *app.ui;
  if (ui.keyboard->LastKey() != key::kEsc) return false;
  std::string saved = SAVESCREEN(ui, 13, 25, 18, 56);
  BOX(ui, 13, 25, 17, 55, kFrameDoubleAcross, app.session.active_box, kShadowLowerRight,
      kShadowAttr);
  SPRINT(ui, 13, 31, "[ Stop Checking? ]");
  int choice = 0;
  {
    GuideScope guide(ui, StopGuide());
    // A choice of 0 means that no answer was taken, so the menu is shown again; the loop ends only
    // with one of the two prompts.
    while (choice == 0) {
      choice = MenuTo(ui, {{15, 27, " Abort Check "}, {15, 41, " Don't Abort "}}, 2);
    }
  }
  RESTSCREEN(ui, 13, 25, 18, 56, saved);
  return choice == 1;
}

// Asks for the status once before drawing, so a ready printer shows no box. Otherwise it polls
// until the status is 0 or Esc is pressed.
bool PRN_CHECK(App& app, const std::function<int()>& status) {
  int first = status();
  if (first == 0) return true;
  Ui& ui = *app.ui;
  const std::string& color = app.session.inst_col;
  std::string saved = SAVESCREEN(ui, 8, 15, 13, 66);
  BOX(ui, 8, 15, 12, 65, kFrameDouble, app.session.inst_box, kShadowLowerRight, kShadowAttr);
  SPRINT(ui, 8, 30, "[ PRINTER NOT READY ]", color);
  const char* line;
  // The message is chosen once from the first status. If the state changes from 1 to 3 during the
  // wait, the text stays as it was.
  switch (first) {
    case 1:
      line = "Printer offline/unselected.  Please select.";
      break;
    case 2:
      line = "Printer is turned off.  Please turn it on.";
      break;
    case 3:
      line = "Printer has no paper.  Please put some in.";
      break;
    case 4:
      line = "Printer not connected.  Please connect.";
      break;
    default:
      line = "I have no idea, but it isn't working.";
      break;
  }
  SPRINT(ui, 10, 18, line, color);
  SPRINT(ui, 12, 28, "[ Press [ESC] to abort. ]", color);
  bool ready = false;
  {
    GuideScope guide(ui, PrinterWaitGuide());
    for (;;) {
      int k = ui.keyboard->Inkey(1);
      // The key is tested before the status, so Esc gives up even if the printer has become ready
      // in the same round.
      if (k == key::kEsc) break;
      if (status() == 0) {
        ready = true;
        break;
      }
    }
  }
  RESTSCREEN(ui, 8, 15, 13, 66, saved);
  return ready;
}

}  // namespace twin
