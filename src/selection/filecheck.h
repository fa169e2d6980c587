// Verification of a data table and the field list built from it.
//
// FILECHECK decides whether a dBase III table can be checked: it must exist,
// open for exclusive use and hold at least 10 records. It leaves the table
// open in work area 9 under the alias CHK_FILE (also when only the record
// count was too small). FILL_UP then rebuilds the field-designation table
// (FLDS_DAT) from the open table's structure, records the table's name and
// directory in the working configuration record (CONFIG) and clears the
// settings that belonged to the previous table.
//
// Names are DOS paths. Both routines show their own messages.
#ifndef TWIN_SELECTION_FILECHECK_H_
#define TWIN_SELECTION_FILECHECK_H_

#include <string>
#include <string_view>

#include "app/app.h"

namespace twin {

// The work area and alias of the data table.
inline constexpr int kDataArea = 9;
inline constexpr std::string_view kDataAlias = "CHK_FILE";
// The fewest records a table must hold to be checked.
inline constexpr int kMinRecords = 10;
// The structure table FILL_UP writes while it runs: a new file in the
// program's home named "T6S" + five digits + ".DBF", the first such name no
// file there has yet.
inline constexpr std::string_view kStructureTablePrefix = "T6S";

// True when the named table exists, is opened exclusive as CHK_FILE in work
// area 9 and holds at least 10 records. A name without a full stop gets
// ".DBF". An empty name returns false without a message.
bool FILECHECK(App& app, std::string_view name);

// Builds the field list of the data table (the current work area) in
// FLDS_DAT, without memo fields and fields of length 0, and resets the
// configuration's data-table fields. Work area 9 is current on return.
// Always true.
bool FILL_UP(App& app, std::string_view name);

// FILE(): true when the DOS path names an existing file (not a directory).
bool FileExists(App& app, std::string_view dos_path);

}  // namespace twin

#endif  // TWIN_SELECTION_FILECHECK_H_
