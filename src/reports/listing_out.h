// The duplicate listing of a check run on the printer and in the report
// file: page header, one pair's block, page footer. The run describes the
// listing once (columns, header lines, record-number form) and hands each
// pair over with the comparison texts of its listed fields; the listing
// reads no table.
#ifndef TWIN_REPORTS_LISTING_OUT_H_
#define TWIN_REPORTS_LISTING_OUT_H_

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "config/options.h"
#include "reports/core/listing.h"

namespace twin {

// What the listing of one run shows.
struct ListingDescription {
  int page_width = 0;                 // OPAGE_WIDT
  bool graphic = false;               // OPRN_GRPHI
  bool hex_recnos = false;            // HEXREC
  std::vector<ReportColumn> columns;  // PRNNAME and PRNLEN
  std::array<std::string, 6> header;  // MAKE_HEADE's lines
  // Non-null: the report file in UTF-8, the table's text read in this code
  // page (DuplicateListing::Layout::file_utf8); the printer keeps code
  // page 437.
  const CodePage* file_utf8 = nullptr;
};

// The listing of one run. Its destinations are the run's option copies
// OPRINT_RPT and ORPT_2_FIL as they stand at each output (the abort dialogs
// switch them off); the report file is RPT_HANDLE of the session.
class RunListing {
 public:
  RunListing(App& app, const ListingDescription& description);
  ~RunListing();
  RunListing(const RunListing&) = delete;
  RunListing& operator=(const RunListing&) = delete;

  // A line of the report file could not be written during this run.
  bool write_failed() const;
  // PGNUM: the number the next header shows; 1 at the start of the run.
  int page_number() const;
  // Writes what the report file's buffer holds (the header and the footer
  // do so themselves); a failed write counts in write_failed().
  void Flush();
  // Whether the next pair goes to the printer: OPRINT_RPT, unless the
  // printer was given up. Its lines are then laid out as the pair is listed.
  bool to_printer(const OptionSet& opt) const;
  // The report file's lines of the pair's block, made ahead of LST_REC
  // (DuplicateListing::AppendPairFileLines); safe on several threads at
  // once while no pair is listed.
  void AppendPairFileLines(const ListedPair& pair, std::string* out, size_t lens[3]) const;

  struct State;

 private:
  friend bool OUT_HEADER(RunListing&, OptionSet&);
  friend bool LST_REC(RunListing&, OptionSet&, const ListedPair&, const ListingCounts&);
  friend bool LST_REC(RunListing&, OptionSet&, const ListedPair&,
                      std::span<const std::string_view>, const ListingCounts&);
  friend bool OUT_FOOTER(RunListing&, OptionSet&, const ListingCounts&);
  std::unique_ptr<State> state_;
};

// OUT_HEADER: the page header. False when the printer was wanted and the
// user gave up (OPRINT_RPT is then false for the rest of the run).
bool OUT_HEADER(RunListing& listing, OptionSet& opt);
// LST_REC: one pair (record numbers, hits, class text "EXCT", "Prob" or
// "Poss", the listed fields' comparison texts); footer and next header when
// the page is full. False when the printer was wanted and the user gave up.
bool LST_REC(RunListing& listing, OptionSet& opt, const ListedPair& pair,
             const ListingCounts& counts);
// LST_REC with the pair's report file lines made ahead (AppendPairFileLines):
// the same output.
bool LST_REC(RunListing& listing, OptionSet& opt, const ListedPair& pair,
             std::span<const std::string_view> file_lines, const ListingCounts& counts);
// OUT_FOOTER: the listing footer with the run's counts. False when the
// printer was wanted and the user gave up.
bool OUT_FOOTER(RunListing& listing, OptionSet& opt, const ListingCounts& counts);

}  // namespace twin

#endif  // TWIN_REPORTS_LISTING_OUT_H_
