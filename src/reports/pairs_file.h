// The pairs file of the check runs (--pairs=FILE, or the setting
// TWIN_PAIRS=FILE): each run replaces FILE with its listed pairs as CSV
// (reports/core/pairs_csv.h). The report, the printed pages and the tables
// do not depend on it.
//
// An existing file that holds a dBase table, or a table's memo file, is
// never replaced, nor is another output of the run (the report file, the
// printer file): it is refused as a file that cannot be created is. A file that cannot be
// created or written goes to the run-time error
// window: Retry tries the same step again; Ignore and Break go on with the
// check without the pairs file for the rest of the run, and the incomplete
// file is removed (when it is a regular file), so that no tool reads part
// of a run as the whole; Quit
// does the same and ends the program through its normal shutdown once the
// run has ended.
#ifndef TWIN_REPORTS_PAIRS_FILE_H_
#define TWIN_REPORTS_PAIRS_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "reports/core/pairs_csv.h"

namespace twin {

// The host path of the pairs file: the --pairs option when given, else the
// setting TWIN_PAIRS; a relative path is taken from start_dir, the
// directory the program started in. "" when neither names a file.
std::string PairsFilePath(const std::string& option, Host& host, const std::string& start_dir);

// Another file the run writes, that the pairs file must not be: its host
// path ("" when there is none) and what it is, for the message.
struct OtherOutput {
  std::string host_path;
  std::string what;  // "the report file"
};

class PairsFile {
 public:
  // What became of a step: done (or no pairs file), or given up with Quit.
  enum class [[nodiscard]] Outcome { kGoOn, kQuit };

  // Replaces the file at host path `path` with the header line for the
  // listed fields. A path that is one of `others` is refused as a table
  // is, so that the pairs' rows are never mixed into another output. *file
  // is null when the user gave up on it. with_pass: the rows of a check of
  // several passes, with their pass column (AddGrouped).
  static Outcome Start(App& app, const std::string& path,
                       const std::vector<std::string>& listed_names,
                       std::unique_ptr<PairsFile>* file, size_t memory_limit = size_t{8} << 20,
                       const std::vector<OtherOutput>& others = {}, bool with_pass = false,
                       bool decision_column = false);

  ~PairsFile();
  PairsFile(const PairsFile&) = delete;
  PairsFile& operator=(const PairsFile&) = delete;

  // Adds a listed pair. Nothing once the file was given up.
  Outcome Add(const PairRow& row);
  // Adds a listed pair whose row's parts were made beforehand
  // (PairGroups::Add).
  Outcome Add(uint32_t original, uint32_t duplicate, bool marked, std::string_view head,
              std::string_view values);
  // Adds a listed pair of a group known already, its row made beforehand
  // (AppendGroupedRow; PairGroups::AddGroupedRow).
  Outcome AddGroupedRow(std::string_view made);
  // Writes what is held and closes the file.
  Outcome Finish();

  bool given_up() const { return given_up_; }
  const std::string& path() const { return path_; }

 private:
  class Sink;
  PairsFile(App& app, std::string path, int fd, size_t memory_limit);
  Outcome GiveUpAfter(bool ok);

  std::string path_;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<PairGroups> groups_;
  bool given_up_ = false;
};

}  // namespace twin

#endif  // TWIN_REPORTS_PAIRS_FILE_H_
