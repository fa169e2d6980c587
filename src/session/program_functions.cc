#include "session/program_functions.h"

#include "engine/chk_sec.h"
#include "engine/core/check_functions.h"

namespace twin {

void RegisterProgramFunctions(ExprFunctions& functions) { RegisterCheckFunctions(&functions); }

void InstallSections(App& app) {
  // The sections of file selection, field selection, check designations and
  // options are not part of this program yet; their menu entries return at
  // once.
  app.sections[4] = CHK_SEC;
}

}  // namespace twin
