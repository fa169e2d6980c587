// Page layout: header on rows 6 to 12; the picked fields from row 19 under
// their heading, breaking to a new page when the list reaches row 45; the
// totals three rows below the last field row, or on a new page when they
// would not fit above the footer; footer on rows 55 to 58.
#include "reports/statprn.h"

#include <string>
#include <string_view>

#include "platform/core/trim.h"
#include "platform/core/value.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/printer.h"
#include "reports/core/listing.h"
#include "reports/report_printer.h"

namespace twin {
namespace {

// The field list breaks to a new page from this row on.
constexpr int kFieldListEndRow = 45;
// Without the marked line the totals take 16 rows starting three rows
// below the last field row; from this last row on they go to a new page.
constexpr int kTotalsNewPageRow = 36;
// The line of marked records adds two rows: the totals would reach the
// footer's first row (55) from this last row on.
constexpr int kTotalsNewPageRowMarked = 35;

class StatReport {
 public:
  StatReport(App& app, const StatisticsFigures& figures) : app_(app), figures_(figures) {
    const bool graphic = figures.graphic;
    divchr_ = graphic ? static_cast<char>(196) : '-';
    hedchr_ = graphic ? static_cast<char>(205) : '=';
    // WORKSTR: the directory, cut after a backslash within its first 45
    // characters when it is longer, and the file name.
    if (TrimBlanks(figures.dbfpath).size() > 45) {
      std::string_view cut = std::string_view(figures.dbfpath).substr(0, 45);
      size_t slash = cut.rfind('\\');
      if (slash != std::string_view::npos) workstr_ = std::string(cut.substr(0, slash + 1));
    } else {
      workstr_ = std::string(TrimBlanks(figures.dbfpath, TrimEnds::kRight));
    }
    workstr_ += std::string(TrimBlanks(figures.dbfname, TrimEnds::kRight));
  }

  // Whether a line was given up at the printer's refusal.
  bool stopped() const { return stopped_; }

  void Print() {
    StatHed();
    FieldHead("Fieldnames and number of checks:");
    const size_t fields = figures_.fields.size();
    for (size_t xx = 1; xx <= fields; ++xx) {
      At(Row() + 1, 30, figures_.fields[xx - 1]);
      int len = xx - 1 < figures_.checks.size() ? figures_.checks[xx - 1] : 0;
      At(Row(), 50, RightAligned(len, 6));
      if (Row() >= kFieldListEndRow) {
        At(Row() + 1, 25, std::string(40, divchr_));
        At(Row() + 1, 10, "Subtotals ");
        At(Row(), 20, "# fields: ");
        At(Row(), 30, std::to_string(xx));
        At(Row(), 40, "# checks: ");
        At(Row(), 50, std::to_string(figures_.tot_chks));
        At(51, 10, "Continued on next page . . . .");
        StatFot();
        StatHed();
        FieldHead("Fieldnames and number of checks continued from previous page:");
      }
    }
    const int new_page_row = figures_.marked ? kTotalsNewPageRowMarked : kTotalsNewPageRow;
    if (Row() >= new_page_row) {
      StatFot();
      StatHed();
    }
    const int64_t totcnt = figures_.exact + figures_.probable + figures_.possible;
    At(Row() + 3, 10, "Totals:");
    At(Row() + 2, 10, "Records to check: " + RightAligned(figures_.nbr_recs, 8));
    At(Row() + 1, 10, " Records checked: " + RightAligned(figures_.numdone, 8));
    At(Row() + 2, 10, "Counts and Precentages:");
    At(Row() + 2, 20, "Type");
    At(Row(), 35, "Count");
    At(Row(), 45, "Precentage");
    At(Row() + 1, 10, std::string(60, divchr_));
    CountLine(2, "EXACT", figures_.exact);
    CountLine(1, "Probable", figures_.probable);
    CountLine(1, "Possible", figures_.possible);
    At(Row() + 1, 10, std::string(60, divchr_));
    CountLine(2, "TOTALS:", totcnt);
    const bool passes = figures_.passes.size() > 1;
    if (figures_.marked) {
      const int64_t marked = passes ? figures_.marked_records : figures_.exact;
      At(Row() + 2, 5, "There were " + std::to_string(marked) + " records marked.");
    }
    if (figures_.decided >= 0) {
      At(Row() + 2, 5,
         "There were " + std::to_string(figures_.decided) + " pairs decided already in review.");
    }
    StatFot();
    if (passes) PassesPage();
  }

 private:
  int Row() const { return app_.printer->prow(); }
  // Text on the printer; after the user gave up on a refusing printer
  // nothing more is printed.
  void At(int row, int col, std::string_view text) {
    if (stopped_) return;
    if (!ReportPrinterSay(app_, row, col, text)) stopped_ = true;
  }
  std::string Misc(std::string_view field) {
    return std::string(TrimBlanks(app_.areas->GetAliasField("MISC_DAT", field).text()));
  }

  // A check of several passes: a page of each pass's counts and the
  // figures of the pairs joined across the passes.
  void PassesPage() {
    StatHed();
    At(14, 10, "Passes:");
    At(16, 10, "Pass");
    At(16, 17, "Checks");
    At(16, 26, "Checked");
    At(16, 37, "Exact");
    At(16, 46, "Probable");
    At(16, 58, "Possible");
    At(17, 10, std::string(56, divchr_));
    for (size_t i = 0; i < figures_.passes.size(); ++i) {
      const StatisticsFigures::Pass& p = figures_.passes[i];
      At(Row() + 1, 10, RightAligned(static_cast<int64_t>(i) + 1, 4));
      At(Row(), 17, RightAligned(p.tot_chks, 6));
      At(Row(), 26, RightAligned(p.numdone, 9));
      At(Row(), 35, RightAligned(p.exact, 7));
      At(Row(), 46, RightAligned(p.probable, 8));
      At(Row(), 58, RightAligned(p.possible, 8));
    }
    At(Row() + 1, 10, std::string(56, divchr_));
    At(Row() + 2, 10, "Merged over the passes:");
    At(Row() + 2, 10, "            Pairs: " + RightAligned(figures_.merged_pairs, 8));
    At(Row() + 1, 10, "           Groups: " + RightAligned(figures_.merged_groups, 8));
    At(Row() + 1, 10, "Records in groups: " + RightAligned(figures_.merged_records, 8));
    StatFot();
  }

  // STAT_HED: a new page whenever the printer is below row 6.
  void StatHed() {
    At(6, 18, Misc("APP_NAME") + " " + Misc("REL_VER_NO"));
    At(7, 5, std::string(70, hedchr_));
    Value day = app_.areas->GetAliasField("HIST_DAT", "DATE_CHKD");
    At(8, 5, "Report Date:  " + DateInWords(day.day()));
    Value time = app_.areas->GetAliasField("HIST_DAT", "TIME_CHKD");
    At(9, 5, "Report Time:  " + AmPm(time.text()));
    At(10, 5, "       Page:  " + std::to_string(tmp_pg_));
    At(12, 10, "File checked: ");
    At(12, 25, workstr_);
    ++tmp_pg_;
  }

  // STAT_FOT: the maker's notice and contact lines.
  void StatFot() {
    At(55, 15, Misc("COPY_RIGHT"));
    At(56, 18, Misc("AUTHOR"));
    At(57, 12, Misc("AUTH_ADDR"));
    At(58, 18, Misc("AUTH_EMAIL"));
  }

  void FieldHead(std::string_view title) {
    At(14, 10, title);
    At(16, 30, "Fieldname");
    At(16, 50, "# Checks");
    At(17, 25, std::string(40, divchr_));
    At(18, 1, " ");
  }

  // A count and its share of all records of the table, rows_down below the
  // last row printed.
  void CountLine(int rows_down, std::string_view label, int64_t count) {
    At(Row() + rows_down, 20, label);
    At(Row(), 32, RightAligned(count, 8));
    double pct = figures_.nbr_recs > 0
                     ? static_cast<double>(count) * 100.0 / static_cast<double>(figures_.nbr_recs)
                     : 0.0;
    At(Row(), 45, FormatNumber(pct, 7, 3) + "%");
  }

  App& app_;
  const StatisticsFigures& figures_;
  char divchr_;
  char hedchr_;
  std::string workstr_;
  int tmp_pg_ = 1;
  bool stopped_ = false;
};

}  // namespace

bool STATPRN(App& app, const StatisticsFigures& figures) {
  if (!ReportPrinterReady(app)) return false;
  StatReport report(app, figures);
  report.Print();
  return !report.stopped();
}

}  // namespace twin
