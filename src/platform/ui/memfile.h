// Variable files of the run time (SAVE TO ... ALL LIKE and RESTORE FROM):
// named values written to a file and read back.
//
// Names are compared without regard to case and stored upper-cased. The
// pattern is the run time's LIKE wildcard: "*" any run of characters, "?"
// exactly one, anything else itself in either case ("DOS_*", "O?RINT*").
//
// File format (all numbers little-endian):
//   magic    8 bytes  "TWINMEM1"
//   count    u32      number of entries
//   entries, each:
//     name   u8 length (1 to 255), then the name's bytes
//     type   u8 'C' text, 'N' number, 'D' date, 'L' logical
//     'C':   u32 length, then the bytes (any bytes, NULs included)
//     'N':   8 bytes IEEE 754 double, i16 width, i16 decimals (-1 unknown)
//     'D':   i32 day number (0 the empty date)
//     'L':   u8 0 or 1
//   check    u32      CRC-32 (as zlib computes it) of every byte before it
// A file that is shorter or longer than its entries say, has another magic,
// an unknown type or a wrong check is refused as a whole: nothing is
// restored from it.
//
// Saving writes a new file beside the target (the target's name and
// ".new"), then renames it over the target, so that a failed save leaves the
// earlier file as it was. Paths are host paths; the caller translates DOS
// paths.
#ifndef TWIN_PLATFORM_UI_MEMFILE_H_
#define TWIN_PLATFORM_UI_MEMFILE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/status.h"
#include "platform/core/value.h"

namespace twin {

using NamedValue = std::pair<std::string, Value>;

// True when name matches the LIKE pattern, letter case aside.
bool MatchesLike(std::string_view pattern, std::string_view name);

// Writes the variables whose names match the pattern, in the order given.
// Undefined values are skipped. A name that is empty or longer than 255
// bytes refuses the whole save. `saved`, when given, receives how many
// variables went into the file.
Status SaveVariables(Host* host, const std::string& path, const std::vector<NamedValue>& vars,
                     std::string_view pattern, int* saved = nullptr);

// Reads every variable of the file into `out` (replacing its contents), in
// the order they were saved. On failure `out` is left empty.
Status RestoreVariables(Host* host, const std::string& path, std::vector<NamedValue>* out);

// The encoding and decoding of the file's bytes, for the functions above.
std::string EncodeVariables(const std::vector<NamedValue>& vars);
Status DecodeVariables(std::string_view bytes, std::vector<NamedValue>* out);

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_MEMFILE_H_
