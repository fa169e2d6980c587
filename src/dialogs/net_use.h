// The shared-access layer's operations on top of the table layer: opening a
// table from an open-request text, the open-with-wait, bringing an area up to
// date, raw record images, file path parts, the screen state, and the record
// helpers the program uses.
//
// Open-request text: the table's DOS path, then keywords separated by blanks,
// in any letter case and shortened to four letters if wanted:
//   ALIAS name   INDEX file,file,...   EXCLUSIVE   SHARED   READONLY
#ifndef TWIN_DIALOGS_NET_USE_H_
#define TWIN_DIALOGS_NET_USE_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/db/workarea.h"

namespace twin {

struct OpenRequest {
  std::string path;                  // as given (DOS path)
  std::string alias;                 // empty when none was given
  std::vector<std::string> indexes;  // up to 15
  UseMode mode = UseMode::kDefault;
};
// Reads an open-request text.
OpenRequest ParseOpenRequest(std::string_view request);

// True when the current work area now holds an open table (one with at
// least one field). After a failure NETERR tells whether another user's use
// of the file was the cause.
bool N_USE(App& app, std::string_view request);
// N_USE with retries and a waiting box; retries 0 means without limit. Only
// a refusal because another user holds the file (NETERR) is waited for; any
// other refusal (not a table, damaged, read-only) returns false at once, its
// reason in the work areas' last_open().
bool NET_USE(App& app, std::string_view request, int retries = 10);
// Writes the current record if changed and, when indexes are open, closes
// and reopens them, keeping record, order and search result. True.
bool N_REREAD(App& app);
// The current work area holds changes not yet written.
bool N_HOT(App& app);
// Every byte of the current record, deletion mark included; "" at none.
std::string N_RECCON(App& app);
// The table's name as given in its open request; "" when none is open.
std::string N_DBF(App& app);

// Parts of a DOS file path; each "" when the path has no such part.
std::string N_FDRIVE(std::string_view path);  // "C:"
std::string N_FPATH(std::string_view path);   // "\DATA\"
std::string N_FNAME(std::string_view path);   // "CUST"
std::string N_FEXT(std::string_view path);    // ".DBF"

// The cursor position and colour settings as a text that N_RESTATTR reads.
std::string N_SAVEATTR(App& app);
bool N_RESTATTR(App& app, std::string_view state);

// The edit in progress (app.gets): the variable of the field being edited
// ("NAME", or "NAME[n]" for an array element); its list of fields, saved so
// that another edit can run and put back; every field redrawn with its
// variable's current value.
std::string N_GETVAR(App& app);
SavedGets N_SAVEGETS(App& app);
bool N_RESTGETS(App& app, const SavedGets& saved);
bool N_REGET(App& app);

// Record helpers of the program.
bool FILETOP(App& app);
bool GO_BOTTOM(App& app);
bool ADD_REC(App& app);

// NETERR(): the last open, lock or append was refused by another user.
bool NETERR(App& app);

}  // namespace twin

#endif  // TWIN_DIALOGS_NET_USE_H_
