// A check run's surroundings for the tests of the listing and the
// statistics report: a fresh set of control tables, a data table open as
// CHK_FILE in work area 9, a printer whose output goes to a file of the test
// directory (TWIN_PRINTER through a fault host) and a run with its listing
// layout. The printed output is read back page by page, row by row.
#ifndef TWIN_TESTS_REPORTS_REPORT_FIXTURE_H_
#define TWIN_TESTS_REPORTS_REPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/options.h"
#include "platform/core/date.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/printer.h"
#include "reports/core/listing.h"
#include "reports/listing_out.h"
#include "reports/statprn.h"
#include "session/control_set.h"
#include "support/crlf_lines.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {

class ReportFixture : public ::testing::Test {
 protected:
  ReportFixture() : host_(DiskHost()) {
    cs_ = std::make_unique<ControlSet>(true, &host_);
    printer_path_ = (cs_->dir / "LPT1.OUT").string();
    host_.SetEnv("TWIN_PRINTER", printer_path_);
    printer_ = std::make_unique<Printer>(cs_->fs.get());
    cs_->app().printer = printer_.get();
    cs_->OpenControlTables();
  }
  ~ReportFixture() override {
    printer_->EndJob();
    cs_->app().printer = nullptr;
  }

  App& app() { return cs_->app(); }
  WorkArea& data() { return *cs_->areas->AreaOf("CHK_FILE"); }
  std::filesystem::path HostFile(const std::string& name) const { return cs_->dir / name; }

  // The data table PEOPLE.DBF (NAME C20, ACTIVE L1, AMOUNT N8.2) with the
  // given names, open as CHK_FILE in area 9 and current; ACTIVE is true on
  // odd records, AMOUNT the record number plus a half.
  void MakePeople(const std::vector<std::string>& names) {
    cs_->MakeData("PEOPLE.DBF",
                  {{"NAME", 'C', 20, 0}, {"ACTIVE", 'L', 1, 0}, {"AMOUNT", 'N', 8, 2}},
                  static_cast<uint32_t>(names.size()));
    cs_->areas->Select(9);
    ASSERT_TRUE(
        cs_->areas->Use(HostFile("PEOPLE.DBF").string(), "CHK_FILE", UseMode::kExclusive).ok());
    for (size_t i = 0; i < names.size(); ++i) {
      WorkArea& d = data();
      ASSERT_TRUE(d.GoTo(static_cast<uint32_t>(i + 1)).ok());
      ASSERT_TRUE(d.PutField("NAME", Value::Text(names[i])).ok());
      ASSERT_TRUE(d.PutField("ACTIVE", Value::Logical(i % 2 == 0)).ok());
      ASSERT_TRUE(d.PutField("AMOUNT", Value::Number(static_cast<double>(i + 1) + 0.5)).ok());
    }
    ASSERT_TRUE(data().Flush().ok());
    ASSERT_TRUE(data().GoTo(1).ok());
  }

  // The run's listing of the three fields, W = 20 + 23 + 9 + 11 = 63, made
  // on 1 October 1993 at 14:05:09, and its statistics.
  void ListPeople(bool graphic = false) {
    listing_.graphic = graphic;
    figures_.graphic = graphic;
    figures_.dbfpath = "C:\\DATA\\";
    figures_.dbfname = "PEOPLE.DBF";
    figures_.tot_chks = 15;
    counts_.tot_chks = 15;
    figures_.fields = {"NAME      "};
    figures_.checks = {15};
    listing_.columns = {{"NAME", 20}, {"ACTIVE", 1}, {"AMOUNT", 8}};
    listing_.page_width = ListingPageWidth(listing_.columns);
    HeaderInput in;
    in.page_width = listing_.page_width;
    in.graphic = graphic;
    in.dbfpath = figures_.dbfpath;
    in.dbfname = figures_.dbfname;
    in.picked_names = figures_.fields;
    in.columns = listing_.columns;
    in.today = DayFromCivil(1993, 10, 1);
    in.time = "14:05:09";
    listing_.header = MakeHeaderLines(in);
  }

  // The run's listing, made from listing_ at its first use.
  RunListing& Listing() {
    if (!run_listing_) run_listing_ = std::make_unique<RunListing>(app(), listing_);
    return *run_listing_;
  }
  bool OutHeader() { return OUT_HEADER(Listing(), opt_); }
  bool OutFooter() { return OUT_FOOTER(Listing(), opt_, counts_); }
  // LST_REC of the pair orig_, dupe_ with hits_, the listed fields' texts
  // read from the data table.
  bool ListRec(std::string_view cls) {
    std::vector<std::string> texts[2];
    std::vector<std::string_view> views[2];
    for (int i = 0; i < 2; ++i) {
      for (const ReportColumn& c : listing_.columns)
        texts[i].push_back(Text(i ? dupe_ : orig_, c.name));
      views[i].assign(texts[i].begin(), texts[i].end());
    }
    ListedPair pair;
    pair.orig_recno = orig_;
    pair.dupe_recno = dupe_;
    pair.hits = hits_;
    pair.class_text = cls;
    pair.orig_texts = views[0];
    pair.dupe_texts = views[1];
    return LST_REC(Listing(), opt_, pair, counts_);
  }
  // The comparison text of a field of the data table's record: C as
  // stored, L as T or F, N with the field's decimals and no blanks.
  std::string Text(uint32_t recno, const std::string& field) {
    WorkArea& d = data();
    EXPECT_OK(d.GoTo(recno));
    Value v = d.GetField(field);
    if (v.is_logical()) return v.logical() ? "T" : "F";
    if (v.is_number()) {
      std::string n = FormatNumber(v.number(), v.width(), v.decimals());
      return n.substr(n.find_first_not_of(' '));
    }
    return v.text();
  }

  // The report file REPORT.TXT, created and open on RPT_HANDLE.
  void OpenReportFile() {
    int handle = cs_->files->FCREATE(cs_->dos_dir + "REPORT.TXT");
    ASSERT_GT(handle, 0);
    app().session.rpt_handle = handle;
  }
  // Its lines, without their CR LF.
  std::vector<std::string> ReportLines() const { return SplitLines(Read(HostFile("REPORT.TXT"))); }

  // The printed output: the bytes, cut into pages at each form feed and
  // each page into its rows. A form feed at the very end makes an empty
  // last page.
  std::string Printed() const {
    EXPECT_TRUE(printer_->Flush());  // the printer gathers its output
    return Read(printer_path_);
  }
  std::vector<std::vector<std::string>> PrintedPages() const {
    std::vector<std::vector<std::string>> pages;
    std::string bytes = Printed();
    size_t start = 0;
    for (;;) {
      size_t ff = bytes.find('\f', start);
      std::string page =
          bytes.substr(start, ff == std::string::npos ? std::string::npos : ff - start);
      pages.push_back(SplitRows(page));
      if (ff == std::string::npos) break;
      start = ff + 1;
    }
    return pages;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Lines ended by CR LF; a last line without one is kept.
  static std::vector<std::string> SplitLines(const std::string& text) {
    return testing::CrLfLines(text, "");
  }
  // Printer rows: row n is what follows the n-th line end of the page.
  static std::vector<std::string> SplitRows(const std::string& page) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (;;) {
      size_t end = page.find("\r\n", start);
      rows.push_back(
          page.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return rows;
  }

  FaultHost host_;
  std::unique_ptr<ControlSet> cs_;
  std::unique_ptr<Printer> printer_;
  std::string printer_path_;
  OptionSet opt_;                 // the run's OPRINT_RPT and ORPT_2_FIL
  ListingDescription listing_;    // what the listing shows
  ListingCounts counts_;          // the footer's counts
  uint32_t orig_ = 0, dupe_ = 0;  // the pair to list
  int64_t hits_ = 0;
  std::unique_ptr<RunListing> run_listing_;
  StatisticsFigures figures_;
};

}  // namespace twin

#endif  // TWIN_TESTS_REPORTS_REPORT_FIXTURE_H_
