// Wiring of the program's parts: its own functions for expressions (the
// key expression and users' filters call them by name) and the sections the
// main menu runs.
#ifndef TWIN_SESSION_PROGRAM_FUNCTIONS_H_
#define TWIN_SESSION_PROGRAM_FUNCTIONS_H_

#include "app/app.h"
#include "platform/expr/expr.h"

namespace twin {

// Registers _UPPER, UNTRIM, STRIP and CCAST by name.
void RegisterProgramFunctions(ExprFunctions& functions);

// Puts the main-menu sections that exist into app.sections.
void InstallSections(App& app);

}  // namespace twin

#endif  // TWIN_SESSION_PROGRAM_FUNCTIONS_H_
