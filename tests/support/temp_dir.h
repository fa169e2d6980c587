// A directory of its own for a test, under the system's temporary
// directory, removed with all it holds when the test ends (its owner's
// permissions given back first, for a test that took them away); and the
// whole of a file as bytes.
#ifndef TWIN_TESTS_SUPPORT_TEMP_DIR_H_
#define TWIN_TESTS_SUPPORT_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace twin {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "twin-test") {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_TEMP_DIR_H_
