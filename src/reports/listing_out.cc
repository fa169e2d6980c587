#include "reports/listing_out.h"

#include <string>
#include <utility>

#include "config/control_tables.h"
#include "platform/fs/printer.h"
#include "reports/report_printer.h"
#include "util/file_fn.h"

namespace twin {

namespace {

// The listing's destinations as the run time offers them: the printer
// through the readiness check and the printer output, the report file
// through FWRITELINE on RPT_HANDLE. The report-file lines of one output (a
// header, a pair's block, a footer, or a block with the footer and header
// of a page break) are gathered and written with one FWRITELINE, so that
// the file gets the same bytes with a third of the writes.
class RunListingOutput : public ListingOutput {
 public:
  explicit RunListingOutput(App& app) : app_(app) {}
  // The user gave up on a printer that refused the output (Break or Quit in
  // the error window); nothing more goes to the printer in this run.
  bool printer_given_up = false;

  bool PrinterReady() override { return !printer_given_up && ReportPrinterReady(app_); }
  int PrinterRow() override { return app_.printer->prow(); }
  void PrinterAt(int row, int col, std::string_view text) override {
    if (printer_given_up) return;
    if (!ReportPrinterSay(app_, row, col, text)) printer_given_up = true;
  }
  bool FileLine(std::string_view text) override {
    if (has_pending_) pending_ += "\r\n";
    pending_.append(text);
    has_pending_ = true;
    return true;
  }
  // Writes the gathered lines; false when the write failed (a full disk).
  bool FlushFile() {
    if (!has_pending_) return true;
    bool ok = app_.files->FWRITELINE(app_.session.rpt_handle, pending_);
    pending_.clear();
    has_pending_ = false;
    return ok;
  }

 private:
  App& app_;
  std::string pending_;  // lines joined by CR LF, without the last line end
  bool has_pending_ = false;
};

// The header lines as CONFIG holds them: cut to the width of its HEADER
// fields.
std::array<std::string, 6> StoredHeader(std::array<std::string, 6> header) {
  for (std::string& line : header) {
    if (line.size() > static_cast<size_t>(kHeaderFieldWidth)) line.resize(kHeaderFieldWidth);
  }
  return header;
}

DuplicateListing::Layout LayoutOf(const ListingDescription& d) {
  DuplicateListing::Layout layout;
  layout.page_width = d.page_width;
  layout.graphic = d.graphic;
  layout.hex_recnos = d.hex_recnos;
  layout.columns = d.columns;
  return layout;
}

}  // namespace

struct RunListing::State {
  State(App& app, const ListingDescription& d)
      : output(app), listing(LayoutOf(d), StoredHeader(d.header), &output) {}
  RunListingOutput output;
  DuplicateListing listing;
  bool write_failed = false;
  // The give-up was answered with false once; later outputs go on without
  // the printer.
  bool give_up_reported = false;
};

RunListing::RunListing(App& app, const ListingDescription& description)
    : state_(std::make_unique<State>(app, description)) {}
RunListing::~RunListing() = default;

bool RunListing::write_failed() const { return state_->write_failed; }
int RunListing::page_number() const { return state_->listing.page_number(); }

namespace {

// The destinations brought up to date: the abort dialogs may have switched
// one off since the last output.
DuplicateListing& Prepare(RunListing::State& state, const OptionSet& opt) {
  state.listing.set_to_printer(opt.OPRINT_RPT && !state.output.printer_given_up);
  state.listing.set_to_file(opt.ORPT_2_FIL);
  return state.listing;
}

// Takes back what the output changed: a printer given up on is off for
// the rest of the run.
bool Finish(RunListing::State& state, OptionSet& opt, bool result) {
  if (!state.output.FlushFile() || state.listing.file_write_failed()) state.write_failed = true;
  if (state.output.printer_given_up && !state.give_up_reported) {
    state.give_up_reported = true;
    opt.OPRINT_RPT = false;
    return false;
  }
  return result;
}

}  // namespace

bool OUT_HEADER(RunListing& listing, OptionSet& opt) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).OutHeader());
}

bool LST_REC(RunListing& listing, OptionSet& opt, const ListedPair& pair,
             const ListingCounts& counts) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).ListPair(pair, counts));
}

bool OUT_FOOTER(RunListing& listing, OptionSet& opt, const ListingCounts& counts) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).OutFooter(counts));
}

}  // namespace twin
