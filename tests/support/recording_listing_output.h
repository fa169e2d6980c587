// The listing's test double: a ListingOutput that records what a listing
// prints and writes, for the tests of the listing.
#ifndef TWIN_TESTS_SUPPORT_RECORDING_LISTING_OUTPUT_H_
#define TWIN_TESTS_SUPPORT_RECORDING_LISTING_OUTPUT_H_

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "reports/core/listing.h"

namespace twin {

// A ListingOutput that keeps everything in memory: the printer placements
// with their page, and the report file's lines. The simulated printer
// follows the run time's rules: PrinterAt to a row above the current one
// ejects the page (row 0 of the next page), and the row becomes the one
// placed at. PrinterReady answers from a script (ready once the script is
// used up).
class RecordingListingOutput : public ListingOutput {
 public:
  struct Placement {
    int page = 1;
    int row = 0;
    int col = 0;
    std::string text;
  };

  // Answers of the next PrinterReady calls, in order.
  void ScriptReadiness(std::initializer_list<bool> answers) {
    readiness_.insert(readiness_.end(), answers);
  }
  // Sets the printer row, as if something had been printed before.
  void set_row(int row) { row_ = row; }

  bool PrinterReady() override {
    ++ready_checks_;
    if (readiness_.empty()) return true;
    bool ready = readiness_.front();
    readiness_.pop_front();
    return ready;
  }
  int PrinterRow() override { return row_; }
  void PrinterAt(int row, int col, std::string_view text) override {
    if (row < row_) {  // above the current row: the page is ejected first
      ++page_;
      row_ = 0;
    }
    row_ = row;
    if (!text.empty()) placements_.push_back({page_, row, col, std::string(text)});
  }
  // Makes the file writes fail from the next one on (a full disk).
  void FailFileWrites() { file_fails_ = true; }

  bool FileLine(std::string_view text) override {
    if (file_fails_) return false;
    file_lines_.emplace_back(text);
    return true;
  }

  const std::vector<Placement>& placements() const { return placements_; }
  const std::vector<std::string>& file_lines() const { return file_lines_; }
  int page() const { return page_; }
  int ready_checks() const { return ready_checks_; }

 private:
  std::deque<bool> readiness_;
  std::vector<Placement> placements_;
  std::vector<std::string> file_lines_;
  int row_ = 0;
  int page_ = 1;
  int ready_checks_ = 0;
  bool file_fails_ = false;
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_RECORDING_LISTING_OUTPUT_H_
