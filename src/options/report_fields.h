// The choice of report fields: which fields of the data table the duplicate
// listing prints for each record of a pair, and the page width that listing
// needs. The choices live in FLDS_DAT PRINT_FLD; the count and the width in
// the options screen's option set.
#ifndef TWIN_OPTIONS_REPORT_FIELDS_H_
#define TWIN_OPTIONS_REPORT_FIELDS_H_

#include <string_view>

#include "app/app.h"
#include "config/options.h"

namespace twin {

// The listing's own characters at the start of every line.
inline constexpr int kListingLead = 23;
// Separation after each printed column.
inline constexpr int kColumnGap = 3;
// The largest page width the configuration's PAGE_WIDTH field holds.
inline constexpr int kMaxStoredPageWidth = 999;

// The width of a field's column in the listing: the larger of the field's
// length and its name without trailing blanks.
int ReportColumnWidth(std::string_view name, int length);

// PICK_FLDS: the list of every field of FLDS_DAT, a chosen one marked with
// "√ " in front; Enter marks or unmarks the highlighted field, F10 or Esc
// ends. The choices are written to PRINT_FLD (F10 and Esc alike), ONBR_PRINT
// becomes their number and OPAGE_WIDT the width the listing needs:
// 23 + the sum of (column width + 3) over the chosen fields, less the last
// separation; 20 with none. A width the configuration field cannot hold is
// stored as 999. The caller does not see F10 or Esc as the last key
// afterwards. The current work area is the same on return. True.
bool PICK_FLDS(App& app, OptionSet& options);

}  // namespace twin

#endif  // TWIN_OPTIONS_REPORT_FIELDS_H_
