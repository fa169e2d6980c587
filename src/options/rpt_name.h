// The report file name dialog: asks for the name of the report text file,
// offers to overwrite one that exists, creates the file at once and keeps
// it open (its handle in the session's RPT_HANDLE) for the check run.
#ifndef TWIN_OPTIONS_RPT_NAME_H_
#define TWIN_OPTIONS_RPT_NAME_H_

#include <string>

#include "app/app.h"

namespace twin {

// RPT_NAME: edits orpt_fname (the caller's ORPT_FNAME, blank-padded to its
// width) at (12,12). True when the file was created and is open, its handle
// in app.session.rpt_handle; false after Esc, an empty name or a failed
// create (rpt_handle is then 0). After Esc the caller does not see Esc as
// the last key.
bool RPT_NAME(App& app, std::string& orpt_fname);

}  // namespace twin

#endif  // TWIN_OPTIONS_RPT_NAME_H_
