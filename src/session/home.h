// The program's home: the directory of the four control tables and the
// saved-screen file.
//
// It is found in this order:
//   1. the directory the setting TWIN_HOME names (a host path, relative to
//      the working directory when it does not begin with "/");
//   2. the program's own directory, when it holds TWIN6.CFG (a copy of
//      twin6 with its tables beside it is a complete installation);
//   3. the user's data directory, $XDG_DATA_HOME/twin6, or
//      ~/.local/share/twin6 when XDG_DATA_HOME is unset, empty or not an
//      absolute path. It is made on first start, with a fresh set of
//      control tables and a one-line notice.
// A home named by TWIN_HOME is taken as it is: when its tables are missing,
// the start-up's FILE ERROR dialog asks for another directory. A data
// directory that holds part of a set is never written to; the start-up asks
// there too.
#ifndef TWIN_SESSION_HOME_H_
#define TWIN_SESSION_HOME_H_

#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/fs/dospath.h"

namespace twin {

struct HomeChoice {
  // The home as a DOS path ending in a backslash; empty when it is the
  // program's own directory.
  std::string dos;
  // The host directory of a home outside the program's directory.
  std::string host_dir;
  // One line for the user when a new home was made, else empty.
  std::string notice;
  // Why there is no home (a data directory that cannot be made, a home on
  // no DOS drive); empty when all is well.
  std::string error;
  bool ok() const { return error.empty(); }
};

// Finds the home, making the user's data directory and its tables when it
// comes to that. program_dir is the program's directory as a DOS path
// ending in a backslash ("" when unknown). The clock dates the fresh tables.
HomeChoice FindHome(DosFs& fs, Clock* clock, std::string_view program_dir);

}  // namespace twin

#endif  // TWIN_SESSION_HOME_H_
