#include "session/main_program.h"

namespace twin {

int RunProgram(int, char**) { return 0; }

}  // namespace twin
