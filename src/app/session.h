// The session variables: the program's shared state for the whole run,
// created by the main program before anything else runs.
#ifndef TWIN_APP_SESSION_H_
#define TWIN_APP_SESSION_H_

#include <cstdint>
#include <string>

namespace twin {

// How far the set-up has progressed; the numbers are the levels' own.
enum class SetupLevel {
  kNoFile = 1,      // no data table
  kFileChosen = 2,  // a table chosen and its field list built
  kDesigned = 5,    // fields picked and the check designed: a run may start
  kDriveChange = 8  // too little disk for the index: the file selection starts
                    // with its drive change
};

struct Session {
  SetupLevel g_level = SetupLevel::kNoFile;
  // Current entry of the main menu, 1 to 6; 6 means the program is to end.
  int mainelem = 1;
  // Directory of the control tables and the saved-screen file, as a DOS
  // path ending in a backslash, blank-padded to 200 characters.
  std::string homepath;
  // Colours of instruction, working and information boxes: a colour string
  // for texts and the attribute byte of the box.
  std::string inst_col, active_col, info_col;
  int inst_box = 0, active_box = 0, info_box = 0;
  bool auto_do = false;   // automatic mode is running
  bool non_stop = false;  // an unattended check run is due
  int rpt_handle = 0;     // handle of the open report file; 0 when none

  // The trimmed home directory.
  std::string home() const {
    size_t end = homepath.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : homepath.substr(0, end + 1);
  }
  // Sets HOMEPATH from a directory, blank-padded to 200 characters.
  void SetHome(const std::string& dir) {
    homepath = dir;
    if (homepath.size() < 200) homepath.resize(200, ' ');
  }
};

}  // namespace twin

#endif  // TWIN_APP_SESSION_H_
