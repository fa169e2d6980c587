#include "reports/listing_out.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/control_tables.h"
#include "engine/core/normalise.h"
#include "platform/core/value.h"
#include "platform/db/workarea.h"
#include "platform/fs/printer.h"
#include "reports/core/listing.h"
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
  App* app = nullptr;
  // The user gave up on a printer that refused the output (Break or Quit in
  // the error window); nothing more goes to the printer in this run.
  bool printer_given_up = false;

  bool PrinterReady() override { return !printer_given_up && ReportPrinterReady(*app); }
  int PrinterRow() override { return app->printer->prow(); }
  void PrinterAt(int row, int col, std::string_view text) override {
    if (printer_given_up) return;
    if (!ReportPrinterSay(*app, row, col, text)) printer_given_up = true;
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
    bool ok = app->files->FWRITELINE(app->session.rpt_handle, pending_);
    pending_.clear();
    has_pending_ = false;
    return ok;
  }

 private:
  std::string pending_;  // lines joined by CR LF, without the last line end
  bool has_pending_ = false;
};

}  // namespace

// The listing of one run, made at its first output from the run's layout
// and header lines.
struct ListingState {
  RunListingOutput output;
  std::unique_ptr<DuplicateListing> listing;
  std::vector<int> field_pos;  // position of each listed field in the data table
  std::vector<std::string> texts[2];
  std::vector<std::string_view> views[2];
  Value value;
  // The give-up was answered with false once; later outputs go on without
  // the printer.
  bool give_up_reported = false;
};

namespace {

WorkArea* DataTable(App& app) {
  WorkArea* area = app.areas->AreaOf("CHK_FILE");
  return area != nullptr ? area : &app.areas->Current();
}

// The run's listing with its destinations and page number brought up to
// date: the abort dialogs may have switched a destination off since the
// last output.
DuplicateListing& Prepare(App& app, CheckRun& run) {
  if (!run.listing) {
    auto state = std::make_shared<ListingState>();
    DuplicateListing::Layout layout;
    layout.page_width = static_cast<int>(run.opt.OPAGE_WIDT);
    layout.graphic = run.opt.OPRN_GRPHI;
    layout.hex_recnos = run.hexrec;
    for (size_t i = 0; i < run.prnname.size(); ++i) {
      int len = i < run.prnlen.size() ? run.prnlen[i] : 0;
      layout.columns.push_back({run.prnname[i], len});
    }
    WorkArea* data = DataTable(app);
    for (const ReportColumn& c : layout.columns) state->field_pos.push_back(data->FieldPos(c.name));
    for (int i = 0; i < 2; ++i) {
      state->texts[i].resize(layout.columns.size());
      state->views[i].resize(layout.columns.size());
    }
    // The header lines as CONFIG holds them: cut to the width of its
    // HEADER fields.
    std::array<std::string, 6> header = run.header;
    for (std::string& line : header) {
      if (line.size() > static_cast<size_t>(kHeaderFieldWidth)) line.resize(kHeaderFieldWidth);
    }
    state->listing =
        std::make_unique<DuplicateListing>(std::move(layout), std::move(header), &state->output);
    run.listing = std::move(state);
  }
  ListingState& state = *run.listing;
  state.output.app = &app;
  DuplicateListing& listing = *state.listing;
  listing.set_to_printer(run.opt.OPRINT_RPT && !state.output.printer_given_up);
  listing.set_to_file(run.opt.ORPT_2_FIL);
  listing.set_page_number(run.pgnum);
  return listing;
}

// Takes back what the output changed in the run's variables. A printer
// given up on is off for the rest of the run.
bool Finish(CheckRun& run, bool result) {
  ListingState& state = *run.listing;
  run.pgnum = state.listing->page_number();
  if (!state.output.FlushFile() || state.listing->file_write_failed())
    run.report_write_failed = true;
  if (state.output.printer_given_up && !state.give_up_reported) {
    state.give_up_reported = true;
    run.opt.OPRINT_RPT = false;
    return false;
  }
  return result;
}

ListingCounts Counts(const CheckRun& run) {
  return {run.tot_chks, run.exctcnt, run.probcnt, run.posscnt};
}

// The comparison texts (CCAST) of the listed fields of the current record.
void ReadTexts(WorkArea& data, ListingState& state, int which) {
  std::vector<std::string>& texts = state.texts[which];
  for (size_t i = 0; i < state.field_pos.size(); ++i) {
    texts[i].clear();
    if (state.field_pos[i] <= 0) continue;
    data.ReadField(state.field_pos[i], &state.value);
    const Value& v = state.value;
    CcastInto(static_cast<char>(v.type()), v, v.width(), v.decimals(), &texts[i]);
  }
  for (size_t i = 0; i < texts.size(); ++i) state.views[which][i] = texts[i];
}

}  // namespace

bool OUT_HEADER(App& app, CheckRun& run) {
  DuplicateListing& listing = Prepare(app, run);
  return Finish(run, listing.OutHeader());
}

bool LST_REC(App& app, CheckRun& run, std::string_view cls) {
  DuplicateListing& listing = Prepare(app, run);
  ListingState& state = *run.listing;
  WorkArea& data = *DataTable(app);
  data.GoTo(static_cast<uint32_t>(run.origrec));
  ReadTexts(data, state, 0);
  data.GoTo(static_cast<uint32_t>(run.duperec));
  ReadTexts(data, state, 1);
  ListedPair pair;
  pair.orig_recno = static_cast<uint32_t>(run.origrec);
  pair.dupe_recno = static_cast<uint32_t>(run.duperec);
  pair.hits = run.num_hits;
  pair.class_text = cls;
  pair.orig_texts = state.views[0];
  pair.dupe_texts = state.views[1];
  return Finish(run, listing.ListPair(pair, Counts(run)));
}

bool OUT_FOOTER(App& app, CheckRun& run) {
  DuplicateListing& listing = Prepare(app, run);
  return Finish(run, listing.OutFooter(Counts(run)));
}

}  // namespace twin
