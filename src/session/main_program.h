// The program's entry: sets up the run-time layer for a terminal or a
// headless run, then runs the session.
#ifndef TWIN_SESSION_MAIN_PROGRAM_H_
#define TWIN_SESSION_MAIN_PROGRAM_H_

namespace twin {

// Returns the process exit status.
int RunProgram(int argc, char** argv);

}  // namespace twin

#endif  // TWIN_SESSION_MAIN_PROGRAM_H_
