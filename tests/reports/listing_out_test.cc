#include "reports/listing_out.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "util/file_fn.h"

namespace twin {
namespace {

const char* const kClasses[] = {"EXCT", "Prob", "Poss"};

// A record line of the PEOPLE listing as the printer shows it (trailing
// blanks left out): tag, record number, NAME in 20, ACTIVE in 6, AMOUNT.
std::string PrintedRecord(const std::string& tag, int recno, const std::string& name,
                          const std::string& active, const std::string& amount) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "     %4s   %8d   %-20s   %-6s   %s", tag.c_str(), recno,
                name.c_str(), active.c_str(), amount.c_str());
  return buf;
}

std::string Amount(int recno) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d.50", recno);
  return buf;
}
std::string Active(int recno) { return recno % 2 == 1 ? "T" : "F"; }
std::string Name(int recno) { return "PERSON " + std::to_string(recno); }

const std::string kRule = "     " + std::string(58, '_');
const std::string kTitles = "     DL/H | Record # | NAME                 | ACTIVE | AMOUNT";
const std::string kDivider = "     " + std::string(58, '-');

std::string HeaderDate(int page) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", page);
  return "     Date: October 1, 1993     Time:  2:05:09 pm     Page:" + std::string(buf);
}

// The six header lines as printed and as written to the file.
std::vector<std::string> Header(int page) {
  return {"     File Name: C:\\DATA\\PEOPLE.DBF",
          "        Fields:  NAME",
          HeaderDate(page),
          kRule,
          kTitles,
          kRule};
}

std::vector<std::string> Footer(int exact, int probable, int possible) {
  return {"     # checks:   15   Total Found: " + std::to_string(exact + probable + possible),
          "     # Duplicates: Exact/" + std::to_string(exact) + "  Probable/" +
              std::to_string(probable) + "  Possible/" + std::to_string(possible)};
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

class ListingOutTest : public ReportFixture {
 protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) names.push_back(Name(i));
    MakePeople(names);
    ListPeople();
  }

  // Lists pairs (1,2), (2,3), ... as the walk would: counted, then listed,
  // each pair's class taking its turn. The hit count is 15 less the class
  // number.
  void ListPairs(int n) {
    for (int i = 1; i <= n; ++i) {
      int cls = (i - 1) % 3;
      if (cls == 0) ++counts_.exact;
      if (cls == 1) ++counts_.probable;
      if (cls == 2) ++counts_.possible;
      orig_ = i;
      dupe_ = i + 1;
      hits_ = 15 - cls;
      ASSERT_TRUE(ListRec(kClasses[cls])) << "pair " << i;
    }
  }

  // The printed page: rows 0 and 1 empty, header on 2 to 7, row 8 empty,
  // blocks of four rows from row 9, footer on rows 57 and 58.
  static std::vector<std::string> ExpectedPage(int page, int first_pair, int pairs,
                                               const std::vector<std::string>& footer) {
    std::vector<std::string> rows(59);
    std::vector<std::string> header = Header(page);
    for (size_t i = 0; i < header.size(); ++i) rows[2 + i] = header[i];
    for (int k = 0; k < pairs; ++k) {
      int i = first_pair + k;
      int cls = (i - 1) % 3;
      rows[9 + 4 * k] = PrintedRecord(std::to_string(15 - cls), i, Name(i), Active(i), Amount(i));
      rows[10 + 4 * k] =
          PrintedRecord(kClasses[cls], i + 1, Name(i + 1), Active(i + 1), Amount(i + 1));
      rows[11 + 4 * k] = kDivider;
      rows[12 + 4 * k] = " ";
    }
    rows[57] = footer[0];
    rows[58] = footer[1];
    return rows;
  }

  // The report file's part for pairs first_pair.. : three lines each, untrimmed.
  static void AppendFileBlocks(std::vector<std::string>* lines, int first_pair, int pairs) {
    for (int k = 0; k < pairs; ++k) {
      int i = first_pair + k;
      int cls = (i - 1) % 3;
      char a[128], b[128];
      std::snprintf(a, sizeof a, "     %4d   %8d   %-20s   %-6s   %-8s   ", 15 - cls, i,
                    Name(i).c_str(), Active(i).c_str(), Amount(i).c_str());
      std::snprintf(b, sizeof b, "     %4s   %8d   %-20s   %-6s   %-8s   ", kClasses[cls], i + 1,
                    Name(i + 1).c_str(), Active(i + 1).c_str(), Amount(i + 1).c_str());
      lines->push_back(a);
      lines->push_back(b);
      lines->push_back(kDivider);
    }
  }
  static void AppendFileHeader(std::vector<std::string>* lines, int page) {
    for (const std::string& l : Header(page)) lines->push_back(l);
    lines->push_back(" ");
  }
};

// Twelve blocks fill a page (the twelfth ends on row 56); the thirteenth
// starts page 2 after the footer on rows 57 and 58.
TEST_F(ListingOutTest, PrinterAlonePagesAcrossABreak) {
  opt_.OPRINT_RPT = true;
  ASSERT_TRUE(OutHeader());
  ListPairs(14);
  ASSERT_TRUE(OutFooter());
  ASSERT_TRUE(app().printer->Eject());

  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3u);  // two pages, and nothing after the last eject
  EXPECT_EQ(Joined(pages[0]), Joined(ExpectedPage(1, 1, 12, Footer(4, 4, 4))));
  EXPECT_EQ(Joined(pages[1]), Joined(ExpectedPage(2, 13, 2, Footer(5, 5, 4))));
  EXPECT_EQ(pages[2], std::vector<std::string>{""});
  EXPECT_EQ(Listing().page_number(), 3);
  EXPECT_FALSE(std::filesystem::exists(HostFile("REPORT.TXT")));
}

// With both destinations the file gets a footer and a header wherever the
// printer starts a new page; its lines keep their trailing blanks.
TEST_F(ListingOutTest, PrinterAndFileTogether) {
  OpenReportFile();
  opt_.OPRINT_RPT = true;
  opt_.ORPT_2_FIL = true;
  ASSERT_TRUE(OutHeader());
  ListPairs(14);
  ASSERT_TRUE(OutFooter());
  ASSERT_TRUE(app().printer->Eject());

  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(Joined(pages[0]), Joined(ExpectedPage(1, 1, 12, Footer(4, 4, 4))));
  EXPECT_EQ(Joined(pages[1]), Joined(ExpectedPage(2, 13, 2, Footer(5, 5, 4))));

  std::vector<std::string> file;
  AppendFileHeader(&file, 1);
  AppendFileBlocks(&file, 1, 12);
  for (const std::string& l : Footer(4, 4, 4)) file.push_back(l);
  AppendFileHeader(&file, 2);
  AppendFileBlocks(&file, 13, 2);
  for (const std::string& l : Footer(5, 5, 4)) file.push_back(l);
  EXPECT_EQ(Joined(ReportLines()), Joined(file));
  EXPECT_FALSE(Listing().write_failed());
}

// The printer row does not move when only the file is written: one header,
// the blocks and one footer, and nothing printed.
TEST_F(ListingOutTest, FileAloneHoldsOneHeaderAndOneFooter) {
  OpenReportFile();
  opt_.ORPT_2_FIL = true;
  ASSERT_TRUE(OutHeader());
  ListPairs(14);
  ASSERT_TRUE(OutFooter());

  std::vector<std::string> file;
  AppendFileHeader(&file, 1);
  AppendFileBlocks(&file, 1, 14);
  for (const std::string& l : Footer(5, 5, 4)) file.push_back(l);
  EXPECT_EQ(Joined(ReportLines()), Joined(file));
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(Listing().page_number(), 2);
}

// The report file's lines go through a buffer: a long listing takes a few
// large writes, not one a pair (the other tests see its bytes).
TEST_F(ListingOutTest, ManyPairsTakeAFewLargeWrites) {
  OpenReportFile();
  opt_.ORPT_2_FIL = true;
  ASSERT_TRUE(OutHeader());
  host_.ResetCounts();
  ListPairs(1500);
  ASSERT_TRUE(OutFooter());
  EXPECT_LE(host_.write_sizes().size(), 6u);
  // The header's 7 lines, 3 a pair, the footer's 2.
  EXPECT_EQ(ReportLines().size(), 7u + 3u * 1500u + 2u);
  EXPECT_FALSE(Listing().write_failed());
}

TEST_F(ListingOutTest, PairListsItsRecordsWhateverTheirOrder) {
  OpenReportFile();
  opt_.ORPT_2_FIL = true;
  orig_ = 9;
  dupe_ = 4;
  hits_ = 15;
  ASSERT_TRUE(ListRec("EXCT"));
  Listing().Flush();
  std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "       15          9   PERSON 9               T        9.50       ");
  EXPECT_EQ(lines[1], "     EXCT          4   PERSON 4               F        4.50       ");
}

TEST_F(ListingOutTest, NothingWantedOutputsNothing) {
  orig_ = 1;
  dupe_ = 2;
  EXPECT_TRUE(OutHeader());
  EXPECT_TRUE(ListRec("EXCT"));
  EXPECT_TRUE(OutFooter());
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(Listing().page_number(), 2);  // the page number counts also when nothing went out
}

// The printer is off line; Esc in the printer dialog gives up on each line
// it was asked for. The file still gets the whole block.
TEST_F(ListingOutTest, PrinterNotReadyThenEsc) {
  OpenReportFile();
  opt_.OPRINT_RPT = true;
  opt_.ORPT_2_FIL = true;
  host_.SetEnv("TWIN_PRINTER_STATUS", "1");
  cs_->t.keys.Add(27);
  EXPECT_FALSE(OutHeader());
  EXPECT_EQ(Listing().page_number(), 2);
  orig_ = 1;
  dupe_ = 2;
  hits_ = 15;
  cs_->t.keys.Add(27);
  cs_->t.keys.Add(27);
  cs_->t.keys.Add(27);
  EXPECT_FALSE(ListRec("EXCT"));
  EXPECT_EQ(cs_->t.keys.remaining(), 0u);
  EXPECT_GT(cs_->Seen("Printer offline/unselected.  Please select."), 0);
  EXPECT_EQ(Printed(), "");
  Listing().Flush();
  EXPECT_EQ(ReportLines().size(), 7u + 3u);
  // The printer dialog leaves the screen as it found it.
  EXPECT_EQ(cs_->ScreenText().find("PRINTER NOT READY"), std::string::npos);

  // Ready again: the next line prints.
  host_.SetEnv("TWIN_PRINTER_STATUS", std::nullopt);
  orig_ = 2;
  dupe_ = 3;
  EXPECT_TRUE(ListRec("EXCT"));
  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][1], PrintedRecord("15", 2, Name(2), Active(2), Amount(2)));
}

// A full disk under the report file: the blocks gathered since the header
// and the footer go in one write, which fails; the run learns the file is
// incomplete, the file holds what fitted, the table is untouched.
TEST_F(ListingOutTest, FullDiskOnTheReportFile) {
  OpenReportFile();
  opt_.ORPT_2_FIL = true;
  std::string table_before = Read(HostFile("PEOPLE.DBF"));
  ASSERT_TRUE(OutHeader());
  ListPairs(2);
  Listing().Flush();
  host_.FailWritesAfter(10);
  host_.ResetCounts();
  ListPairs(3);
  EXPECT_TRUE(host_.write_sizes().empty());  // the blocks wait in the buffer
  EXPECT_FALSE(Listing().write_failed());
  EXPECT_TRUE(OutFooter());
  EXPECT_EQ(host_.write_sizes().size(), 1u);
  EXPECT_TRUE(Listing().write_failed());
  host_.FailWritesAfter(-1);
  EXPECT_EQ(Read(HostFile("PEOPLE.DBF")), table_before);
  EXPECT_EQ(ReportLines().size(), 7u + 2u * 3u + 1u);  // the short write's part of a line
}

// The printer takes nothing (its file cannot be opened): the error window
// offers PRINTER.TXT, and the output goes on there from the same place.
TEST_F(ListingOutTest, RefusingPrinterSentToPrinterTxt) {
  opt_.OPRINT_RPT = true;
  host_.FailOpen(printer_path_, EACCES);
  cs_->t.keys.AddText("P");
  ASSERT_TRUE(OutHeader());
  EXPECT_GT(cs_->Seen("PRINTER.TXT"), 0);
  ASSERT_TRUE(printer_->Flush());
  std::vector<std::string> rows = SplitRows(Read(HostFile("PRINTER.TXT")));
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[2], Header(1)[0]);
  EXPECT_EQ(rows[7], kRule);
  EXPECT_TRUE(std::filesystem::exists(HostFile("PS_ERROR.LOG")));
}

// Break in the error window gives the printer up for the rest of the run.
TEST_F(ListingOutTest, RefusingPrinterGivenUpWithBreak) {
  OpenReportFile();
  opt_.OPRINT_RPT = true;
  opt_.ORPT_2_FIL = true;
  host_.FailOpen(printer_path_, EACCES);
  cs_->t.keys.AddText("B");
  EXPECT_FALSE(OutHeader());
  EXPECT_FALSE(opt_.OPRINT_RPT);
  orig_ = 1;
  dupe_ = 2;
  EXPECT_TRUE(ListRec("EXCT"));  // the file alone goes on
  EXPECT_EQ(cs_->t.keys.remaining(), 0u);
  Listing().Flush();
  EXPECT_EQ(ReportLines().size(), 7u + 3u);
}

// The header lines come as the configuration keeps them: a rule wider than
// its HEADER field (254 characters) is cut to it; the pair lines are not.
TEST_F(ListingOutTest, HeaderLinesCutToTheirFieldWidth) {
  OpenReportFile();
  opt_.ORPT_2_FIL = true;
  listing_.columns = {{"NAME", 20}, {"ACTIVE", 1}, {"AMOUNT", 8}, {"NAME", 200}};
  listing_.page_width = 63 + 203;
  listing_.header[3] = "     " + std::string(261, '_');
  ASSERT_TRUE(OutHeader());
  orig_ = 1;
  dupe_ = 2;
  ASSERT_TRUE(ListRec("EXCT"));
  Listing().Flush();
  std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "     " + std::string(249, '_'));
  EXPECT_EQ(lines[7].size(), 266u + 3u);
  EXPECT_EQ(lines[9], "     " + std::string(261, '-'));
}

struct CharsCase {
  const char* name;
  bool graphic;
  bool hex;
  std::string rule;     // header line 4
  std::string record;   // the pair's first line, trimmed
  std::string divider;  // the pair divider
};

class ListingCharsTest : public ReportFixture, public ::testing::WithParamInterface<CharsCase> {};

TEST_P(ListingCharsTest, PrintedRows) {
  const CharsCase& c = GetParam();
  MakePeople({"ANNA", "ANNA"});
  ListPeople(c.graphic);
  listing_.hex_recnos = c.hex;
  opt_.OPRINT_RPT = true;
  ASSERT_TRUE(OutHeader());
  orig_ = 1;
  dupe_ = 2;
  hits_ = 7;
  ASSERT_TRUE(ListRec("Poss"));
  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 13u);
  EXPECT_EQ(pages[0][5], c.rule);
  EXPECT_EQ(pages[0][9], c.record);
  EXPECT_EQ(pages[0][11], c.divider);
}

std::string Repeat(int n, char ch) { return std::string(static_cast<size_t>(n), ch); }
const char kDbl = static_cast<char>(205);
const std::string kTop = {kDbl, static_cast<char>(209), kDbl};

INSTANTIATE_TEST_SUITE_P(
    Listing, ListingCharsTest,
    ::testing::Values(CharsCase{"PlainDecimal", false, false, "     " + Repeat(58, '_'),
                                "        7          1   ANNA                   T        1.50",
                                "     " + Repeat(58, '-')},
                      CharsCase{"GraphicHexadecimal", true, true,
                                "     " + Repeat(4, kDbl) + kTop + Repeat(8, kDbl) + kTop +
                                    Repeat(20, kDbl) + kTop + Repeat(6, kDbl) + kTop +
                                    Repeat(8, kDbl),
                                "        7   0001H      ANNA                   T        1.50",
                                "     " + Repeat(58, static_cast<char>(196))}),
    [](const ::testing::TestParamInfo<CharsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
