#include "reports/listing_out.h"

#include <string>
#include <utility>

#include "config/control_tables.h"
#include "platform/fs/printer.h"
#include "reports/report_printer.h"
#include "util/file_fn.h"

namespace twin {
namespace {

// The report file's lines are gathered up to this many bytes and written
// with one FWRITELINE.
constexpr size_t kReportBuffer = 256 * 1024;

// The listing's destinations as the run time offers them: the printer
// through the readiness check and the printer output, the report file
// through FWRITELINE on RPT_HANDLE. The report file's lines go through a
// buffer, written when it is full and at the header and the footer, so
// that a run with many pairs writes a few large blocks: the file gets the
// same bytes, and a write that fails (a full disk) is noticed at that
// write, as before.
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
    pending_.append(text);
    pending_ += "\r\n";
    return true;
  }
  bool file_open() const { return app_.session.rpt_handle != 0; }
  // Writes the gathered lines when the buffer is full, or always with
  // `all`; false when the write failed (a full disk).
  bool FlushFile(bool all) {
    if (pending_.empty() || (!all && pending_.size() < kReportBuffer)) return true;
    bool ok = app_.files->FWRITE(app_.session.rpt_handle, pending_);
    pending_.clear();
    return ok;
  }

 private:
  App& app_;
  std::string pending_;  // whole lines, each with its CR LF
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
  layout.file_utf8 = d.file_utf8;
  return layout;
}

}  // namespace

struct RunListing::State {
  State(App& app, const ListingDescription& d)
      : output(app), listing(LayoutOf(d), StoredHeader(d.header), &output) {}
  RunListingOutput output;
  DuplicateListing listing;
  bool write_failed = false;
  bool output_open() const { return output.file_open(); }
  // The give-up was answered with false once; later outputs go on without
  // the printer.
  bool give_up_reported = false;
};

RunListing::RunListing(App& app, const ListingDescription& description)
    : state_(std::make_unique<State>(app, description)) {}
// What is still gathered goes to the file when the run gives its listing
// up without a footer; after the abort's "Delete" no file is open, and the
// write does nothing.
RunListing::~RunListing() {
  if (state_->output_open())
    IgnoreResult(state_->output.FlushFile(true),
                 "a listing given up has nobody left to tell of a write the disk refused");
}

bool RunListing::write_failed() const { return state_->write_failed; }
int RunListing::page_number() const { return state_->listing.page_number(); }

bool RunListing::to_printer(const OptionSet& opt) const {
  return opt.OPRINT_RPT && !state_->output.printer_given_up;
}

void RunListing::AppendPairFileLines(const ListedPair& pair, std::string* out,
                                     size_t lens[3]) const {
  state_->listing.AppendPairFileLines(pair, out, lens);
}

void RunListing::Flush() {
  if (!state_->output.FlushFile(true)) state_->write_failed = true;
}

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
bool Finish(RunListing::State& state, OptionSet& opt, bool result, bool all = false) {
  if (!state.output.FlushFile(all) || state.listing.file_write_failed()) state.write_failed = true;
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
  // Written at once: a run may end here (the printer was given up).
  return Finish(state, opt, Prepare(state, opt).OutHeader(), true);
}

bool LST_REC(RunListing& listing, OptionSet& opt, const ListedPair& pair,
             const ListingCounts& counts) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).ListPair(pair, counts));
}

bool LST_REC(RunListing& listing, OptionSet& opt, const ListedPair& pair,
             std::span<const std::string_view> file_lines, const ListingCounts& counts) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).ListPair(pair, file_lines, counts));
}

bool OUT_FOOTER(RunListing& listing, OptionSet& opt, const ListingCounts& counts) {
  RunListing::State& state = *listing.state_;
  return Finish(state, opt, Prepare(state, opt).OutFooter(counts), true);
}

}  // namespace twin
