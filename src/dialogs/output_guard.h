// Whether a file may be replaced by a text the program writes (the report
// file): never when it is one of the tables the session has open (the data
// table or a control table, also under another name or a link, or a memo
// file beside one), nor any other file whose header says it holds a dBase
// table. A report written over such a file would destroy the user's data.
#ifndef TWIN_DIALOGS_OUTPUT_GUARD_H_
#define TWIN_DIALOGS_OUTPUT_GUARD_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace twin {

// The message lines that refuse the DOS file dos_name as the report file,
// naming it and saying why; empty when it may be replaced (a file that does
// not exist yet always may).
std::vector<std::string> ReportFileRefusal(App& app, std::string_view dos_name);

}  // namespace twin

#endif  // TWIN_DIALOGS_OUTPUT_GUARD_H_
