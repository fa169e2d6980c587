// A scratch directory tree for file system tests: made fresh under the
// system's temporary directory and removed with everything in it at the
// end. Files are made directly on the host, so a test sets up its scene
// without going through the code it tests.
#ifndef TWIN_TESTS_PLATFORM_FS_TEMP_TREE_H_
#define TWIN_TESTS_PLATFORM_FS_TEMP_TREE_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace twin::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "twin-fs-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    root_ = made ? made : "";
  }
  ~TempTree() {
    std::error_code ec;
    // Directories made read-only by a test must become writable again first.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  std::string Dir(const std::string& rel) const {
    std::filesystem::create_directories(Path(rel));
    return Path(rel);
  }
  std::string File(const std::string& rel, const std::string& content = "") const {
    std::filesystem::path p(Path(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string root_;
};

}  // namespace twin::testing

#endif  // TWIN_TESTS_PLATFORM_FS_TEMP_TREE_H_
