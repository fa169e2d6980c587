#include "config/passes_in_use.h"

#include <vector>

#include "util/string_fn.h"

namespace twin {

std::string PassesHostPath(const DosFs& fs, const std::string& home) {
  if (home.empty()) return std::string();
  return fs.HostPath(home + kPassesFileName);
}

std::string ReadPassesFor(const DbEnv& env, const DosFs& fs, const std::string& home,
                          const DbfTable& table, PassesDesign* design) {
  *design = PassesDesign{};
  const std::string path = PassesHostPath(fs, home);
  // A home the program cannot name on the host holds no design of passes.
  if (path.empty()) return std::string();
  PassesDesign read;
  const Status st = LoadPasses(env, path, &read);
  if (!st.ok()) return st.message().empty() ? "TWIN6P.DAT cannot be read." : st.message();
  for (size_t i = 0; i < read.extra.size(); ++i) {
    std::string why = CheckPassAgainstTable(read.extra[i], static_cast<int>(i) + 2, table);
    if (!why.empty()) return why;
  }
  *design = std::move(read);
  return std::string();
}

std::vector<std::string> PassesRefusalLines(const std::string& reason) {
  // The message box holds lines up to this width.
  constexpr size_t kShown = 70;
  return {"The passes of the check design (TWIN6P.DAT) cannot be used:", FitWidth(reason, kShown),
          "Nothing was checked."};
}

}  // namespace twin
