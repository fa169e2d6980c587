#include "session/get_args.h"

#include "config/options.h"
#include "dialogs/messages.h"
#include "platform/db/workarea.h"
#include "platform/ui/kit.h"
#include "selection/fil_sec.h"
#include "selection/filecheck.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The width of a DOS file name with its extension: the "Use" prompt shows
// the stored name in at least this many columns, as the name field of the
// configuration held it.
constexpr size_t kNameColumns = 12;

}  // namespace

void GET_ARGS(App& app) {
  Session& s = app.session;
  Ui& ui = *app.ui;
  const int count = DOSARGS(ui);
  for (int i = 1; i <= count; ++i) {
    const std::string arg = DOSARGS(ui, i);
    const std::string sw = _UPPER(LEFT(arg, 2));
    if (sw == "-F") {
      // Completed (drive, directory, extension) as file selection completes
      // a typed name, so that the configuration records where the table is.
      std::string name = _UPPER(arg.substr(2));
      if (!ALLTRIM(name).empty()) name = CompleteName(app, name, "*.DBF", /*verified=*/true);
      WorkArea* data = app.areas->Area(kDataArea);
      const bool held = data != nullptr && data->used();
      const std::string held_as = app.opened_as[static_cast<size_t>(kDataArea)];
      if (FILECHECK(app, name)) {
        s.g_level = FillUpOrAsk(app, name) ? SetupLevel::kFileChosen : SetupLevel::kNoFile;
        s.mainelem = 2;
      } else if (data != nullptr && (data->used() != held ||
                                     app.opened_as[static_cast<size_t>(kDataArea)] != held_as)) {
        // The refused table took the data table's work area (it was too
        // small, or its open failed and left the area empty): the table the
        // level stood for is no longer open, so a check or a field selection
        // must not run on what is there now.
        s.g_level = SetupLevel::kNoFile;
      }
    } else if (sw == "-A") {
      s.auto_do = true;
    } else if (sw == "-N") {
      s.non_stop = CHK_CONFIG(app);
      // A stored table that did not pass the start-up's verification is not
      // open, so level 1 stays: field selection must not be entered then.
      if (!s.non_stop && s.g_level != SetupLevel::kNoFile) s.g_level = SetupLevel::kFileChosen;
    }
  }
  if (s.non_stop && s.auto_do) {
    MSG(app, {"Conflicting command line arguments:", "-N and -A, TWIN can only run in one of",
              "these two modes.", "Exiting to main menu."});
    s.non_stop = false;
    s.auto_do = false;
  }
  if (s.auto_do && s.g_level == SetupLevel::kDesigned) {
    std::string stored;
    if (WorkArea* config = app.areas->AreaOf("CONFIG")) {
      stored = config->GetField("DBFNAME").text();
    }
    // The field is far wider than a file name; its blanks would push the
    // second prompt off the screen.
    stored = ALLTRIM(stored);
    if (stored.size() < kNameColumns) stored.resize(kNameColumns, ' ');
    s.g_level = MESSYN(app, "Automatic Mode is operational.", "Use " + stored, "Pick another")
                    ? SetupLevel::kFileChosen
                    : SetupLevel::kNoFile;
  }
}

}  // namespace twin
