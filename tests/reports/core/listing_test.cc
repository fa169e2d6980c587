/*
 * Checks the text and the paging of a listing of duplicate pairs. The first tests call the
 * functions that build header, number, record, divider and footer text and compare whole lines,
 * blanks included. The later ones drive DuplicateListing through OutHeader, ListPair and OutFooter
 * into a RecordingListingOutput, which keeps the printer placements and the file lines apart so
 * that each destination can be checked alone. The last group writes the report file in UTF-8 and
 * compares it with the code page 437 file, and compares pair lines made ahead with those ListPair
 * makes itself.
 */
#include "reports/core/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/date.h"
#include "support/recording_listing_output.h"

namespace twin {
namespace {

std::string Rep(int n, char c) { return std::string(static_cast<size_t>(n), c); }
// This overload repeats a whole string, which the UTF-8 box characters need because each takes
// several bytes.
std::string Rep(int n, std::string_view s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The example listing: one listed field NAME of width 12, graphics off,
// decimal record numbers, so W = 20 + 12 + 3 = 35.
HeaderInput NameOnly() {
  HeaderInput in;
  in.columns = {{"NAME", 12}};
  in.page_width = ListingPageWidth(in.columns);
  in.dbfpath = "C:\\DATA\\";
  // The trailing blanks are deliberate: the first header line is expected without them. The picked
  // names below are padded for the same reason.
  in.dbfname = "PEOPLE.DBF  ";
  in.picked_names = {"NAME      ", "ZIP       "};
  in.today = DayFromCivil(1993, 10, 1);
  in.time = "14:05:09";
  return in;
}

// --- Header ----------------------------------------------------------------

TEST(MakeHeaderLines, TheExampleLayout) {
  HeaderInput in = NameOnly();
  ASSERT_EQ(in.page_width, 35);
  std::array<std::string, 6> h = MakeHeaderLines(in);
  // W - 34 leaves one character for the directory: none of it is shown.
  EXPECT_EQ(h[0], "     File Name: PEOPLE.DBF");
  // The picked names are trimmed and joined by "*". They need not be listed columns: ZIP appears
  // here though NAME is the one column.
  EXPECT_EQ(h[1], "        Fields:  NAME*ZIP");
  // "     Date: October 1, 1993     Time:  2:05:09 pm" is 48 long; W leaves no
  // room for blanks before "Page: ".
  EXPECT_EQ(h[2], "     Date: October 1, 1993     Time:  2:05:09 pmPage: ");
  // The rule fills the page width after the margin of five: 35 - 5 = 30.
  EXPECT_EQ(h[3], "     " + Rep(30, '_'));
  EXPECT_EQ(h[4], "     DL/H | Record # | NAME        ");
  EXPECT_EQ(h[4].size(), 35u);
  EXPECT_EQ(h[5], h[3]);
}

TEST(MakeHeaderLines, GraphicCharacters) {
  HeaderInput in = NameOnly();
  in.graphic = true;
  std::array<std::string, 6> h = MakeHeaderLines(in);
  // Each three-character joint takes the place of " | " in the title line, so its middle character
  // meets the vertical bar. The parts add up to 4 + 3 + 8 + 3 + 12 = 30.
  const std::string top = "\xcd\xd1\xcd", bottom = "\xcd\xcf\xcd";
  EXPECT_EQ(h[3], "     " + Rep(4, '\xcd') + top + Rep(8, '\xcd') + top + Rep(12, '\xcd'));
  EXPECT_EQ(h[4], "     DL/H \xb3 Record # \xb3 NAME        ");
  EXPECT_EQ(h[5], "     " + Rep(4, '\xcd') + bottom + Rep(8, '\xcd') + bottom + Rep(12, '\xcd'));
}

TEST(MakeHeaderLines, PageGoesToTheRightEdgeOfAWideListing) {
  HeaderInput in = NameOnly();
  in.columns = {{"NAME", 30}, {"CITY", 20}};
  // Each column adds its width and three for the separator: 20 + 33 + 23.
  in.page_width = ListingPageWidth(in.columns);  // 76
  std::array<std::string, 6> h = MakeHeaderLines(in);
  const std::string when = "     Date: October 1, 1993     Time:  2:05:09 pm";
  ASSERT_EQ(when.size(), 48u);
  // The 10 set aside is 5 for "Page:" and 5 for the number, so 76 - 58 = 18 blanks push the page
  // number to the right edge.
  EXPECT_EQ(h[2], when + Rep(76 - (48 + 10), ' ') + "Page: ");
  // With its page number (5 columns) and without the blank of "Page: " the
  // line is W long.
  EXPECT_EQ(h[2].size() - 1 + 5, 76u);
}

TEST(MakeHeaderLines, NoListedField) {
  HeaderInput in = NameOnly();
  // Without columns the width is the bare 20: margin 5, "DL/H" 4, separator 3 and "Record #" 8. No
  // separator follows the last title.
  in.columns.clear();
  in.page_width = ListingPageWidth(in.columns);
  std::array<std::string, 6> h = MakeHeaderLines(in);
  EXPECT_EQ(in.page_width, 20);
  EXPECT_EQ(h[3], "     " + Rep(15, '_'));
  EXPECT_EQ(h[4], "     DL/H | Record #");
}

TEST(MakeHeaderLines, NameLongerThanItsField) {
  HeaderInput in = NameOnly();
  // A column is as wide as the longer of its name and its field. ACTIVE needs 6 although the field
  // has 1, hence 20 + 6 + 3 = 29.
  in.columns = {{"ACTIVE", 1}};
  in.page_width = ListingPageWidth(in.columns);
  EXPECT_EQ(in.page_width, 29);
  std::array<std::string, 6> h = MakeHeaderLines(in);
  EXPECT_EQ(h[4], "     DL/H | Record # | ACTIVE");
  EXPECT_EQ(h[3].size(), 29u);
}

TEST(MakeHeaderLines, DirectoryThatFits) {
  HeaderInput in = NameOnly();
  // The room for the directory is W - 34, here exactly the length of C:\DATA\.
  in.page_width = 42;  // eight characters of room
  EXPECT_EQ(MakeHeaderLines(in)[0], "     File Name: C:\\DATA\\PEOPLE.DBF");
  // With its blanks the path is 11 long and would not fit in 8, so it has to be trimmed before it
  // is measured.
  in.dbfpath = "C:\\DATA\\   ";  // trailing blanks do not count
  EXPECT_EQ(MakeHeaderLines(in)[0], "     File Name: C:\\DATA\\PEOPLE.DBF");
}

TEST(MakeHeaderLines, LongDirectoryIsCutAfterABackslash) {
  HeaderInput in = NameOnly();
  in.page_width = 80;
  // 60 characters; the first 46 end two letters into the last directory.
  in.dbfpath = "C:\\A2345678\\B2345678\\C2345678\\LEVEL3\\LEVEL4\\LEVEL5678901234\\";
  // The room is 80 - 34 = 46. The last backslash within it is character 44, after LEVEL4, so the
  // partial name behind it is dropped and the directory shown still ends on a whole name.
  ASSERT_EQ(in.dbfpath.size(), 60u);
  std::array<std::string, 6> h = MakeHeaderLines(in);
  EXPECT_EQ(h[0], "     File Name: C:\\A2345678\\B2345678\\C2345678\\LEVEL3\\LEVEL4\\PEOPLE.DBF");
}

TEST(MakeHeaderLines, DirectoryWithoutRoomOrBackslash) {
  HeaderInput in = NameOnly();
  // The first six characters hold no backslash to cut after, so the directory is left out
  // altogether instead of being shown in part.
  in.page_width = 40;  // six characters of room
  in.dbfpath = "ABCDEFGHIJ";
  EXPECT_EQ(MakeHeaderLines(in)[0], "     File Name: PEOPLE.DBF");
  // W - 34 is -4 here, so the room must be handled as a signed number before it is used as a
  // length.
  in.page_width = 30;  // no room at all
  in.dbfpath = "C:\\LONGER\\";
  EXPECT_EQ(MakeHeaderLines(in)[0], "     File Name: PEOPLE.DBF");
  in.dbfpath = "C:\\";  // fits in none either: W - 34 is negative
  EXPECT_EQ(MakeHeaderLines(in)[0], "     File Name: PEOPLE.DBF");
}

struct FieldListCase {
  const char* name;
  int page_width;
  std::vector<std::string> picked;
  std::string want;
};

class FieldListTest : public testing::TestWithParam<FieldListCase> {};

TEST_P(FieldListTest, SecondHeaderLine) {
  // Only the width and the picked names vary; the listed columns play no part in the second line.
  HeaderInput in = NameOnly();
  in.page_width = GetParam().page_width;
  in.picked_names = GetParam().picked;
  // The expected text starts right after "Fields: ", so the extra blank in front of a list that
  // fits belongs to the case's own value.
  EXPECT_EQ(MakeHeaderLines(in)[1], "        Fields: " + GetParam().want);
}

// The room is W - 21. At 34 the 12 characters of LASTNAME*ZIP fit in 13. At 25 only LAST fits, and
// without a star it is cut to its first letter. At 30 the nine characters end on the star, and
// nothing follows it to keep.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldListTest,
    testing::Values(
        FieldListCase{"Fits", 40, {"LASTNAME", "ZIP"}, " LASTNAME*ZIP"},
        FieldListCase{"FitsExactly", 34, {"LASTNAME", "ZIP"}, " LASTNAME*ZIP"},
        // 13 characters of room: "LASTNAME*FIRS" is cut after the F that follows the "*".
        FieldListCase{
            "CutAfterTheNextFieldsFirstLetter", 34, {"LASTNAME", "FIRSTNAME"}, "LASTNAME*F"},
        FieldListCase{"CutWithoutStar", 25, {"LASTNAME", "FIRSTNAME"}, "L"},
        FieldListCase{"CutEndingOnStar", 30, {"LASTNAME", "FIRSTNAME"}, "LASTNAME*"},
        FieldListCase{"NoRoom", 20, {"LASTNAME"}, ""}),
    [](const testing::TestParamInfo<FieldListCase>& info) { return info.param.name; });

// --- Dates, times, numbers -------------------------------------------------

TEST(DateInWords, MonthDayYear) {
  EXPECT_EQ(DateInWords(DayFromCivil(1993, 10, 1)), "October 1, 1993");
  EXPECT_EQ(DateInWords(DayFromCivil(1991, 12, 25)), "December 25, 1991");
  EXPECT_EQ(DateInWords(DayFromCivil(1992, 7, 9)), "July 9, 1992");
  // Day 0 stands for no date and gives an empty text.
  EXPECT_EQ(DateInWords(0), "");
}

TEST(AmPm, TwelveHourForm) {
  EXPECT_EQ(AmPm("09:05:00"), "09:05:00 am");
  // The hour after midnight stays 00 and is not turned into 12. Only hours above 12 are reduced,
  // with a blank in place of a leading zero: 13 becomes " 1".
  EXPECT_EQ(AmPm("00:30:00"), "00:30:00 am");
  EXPECT_EQ(AmPm("12:00:01"), "12:00:01 pm");
  EXPECT_EQ(AmPm("13:05:09"), " 1:05:09 pm");
  EXPECT_EQ(AmPm("23:59:59"), "11:59:59 pm");
}

struct RecnoCase {
  const char* name;
  uint32_t recno;
  bool hex;
  std::string want;
};

class RecnoTest : public testing::TestWithParam<RecnoCase> {};

TEST_P(RecnoTest, Column) {
  // The column is eight wide in both notations, so the fields after it line up whichever is used.
  EXPECT_EQ(RecordNumberColumn(GetParam().recno, GetParam().hex), GetParam().want);
}

// Decimal numbers are right-aligned, and nine digits give asterisks. Hexadecimal ones are
// left-aligned and cut at eight: 70000 is 00011170H, nine characters, so the H is lost but no
// digit is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecnoTest,
    testing::Values(RecnoCase{"Decimal", 123, false, "     123"},
                    RecnoCase{"DecimalFull", 12345678, false, "12345678"},
                    RecnoCase{"DecimalTooWide", 123456789, false, "********"},
                    RecnoCase{"HexSmall", 10, true, "000AH   "},
                    RecnoCase{"HexLastFourDigits", 65535, true, "FFFFH   "},
                    RecnoCase{"HexEightDigitsLoseTheH", 70000, true, "00011170"},
                    RecnoCase{"HexLargest", 4294967295u, true, "FFFFFFFF"}),
    [](const testing::TestParamInfo<RecnoCase>& info) { return info.param.name; });

TEST(Dec2Hex, FourOrEightDigitsAndH) {
  EXPECT_EQ(Dec2Hex(10), "000AH");
  // 65535 is the largest value four digits can hold; one more switches to eight digits,
  // zero-filled.
  EXPECT_EQ(Dec2Hex(65535), "FFFFH");
  EXPECT_EQ(Dec2Hex(65536), "00010000H");
  EXPECT_EQ(Dec2Hex(70000), "00011170H");
}

TEST(HexRecordNumbers, FromTenMillionRecords) {
  // The two values stand on either side of the limit: ten million itself already counts as
  // hexadecimal.
  EXPECT_FALSE(HexRecordNumbers(9999999));
  EXPECT_TRUE(HexRecordNumbers(10000000));
}

TEST(RightAligned, AsterisksWhenTooWide) {
  EXPECT_EQ(RightAligned(14, 4), "  14");
  EXPECT_EQ(RightAligned(12345, 4), "****");
  // The minus sign takes a column of the width like a digit.
  EXPECT_EQ(RightAligned(-3, 4), "  -3");
}

// --- Pair block and footer -------------------------------------------------

TEST(PairRecordLine, TheExamplePair) {
  std::vector<ReportColumn> cols = {{"NAME", 12}};
  std::vector<std::string_view> orig = {"JOHN SMITH  "}, dupe = {"JOHN SMYTHE"};
  // The parts are margin 5, tag 4, gap 3, record number 8, gap 3, then the column's 12 and 3 more
  // blanks. That makes 38, three more than the page width of 35.
  EXPECT_EQ(PairRecordLine(HitsTag(14), 123, false, cols, orig),
            "       14        123   JOHN SMITH     ");
  EXPECT_EQ(PairRecordLine("Prob", 456, false, cols, dupe),
            "     Prob        456   JOHN SMYTHE    ");
  EXPECT_EQ(PairRecordLine("Prob", 456, false, cols, dupe).size(), 38u);
  EXPECT_EQ(PairDividerLine(35, false), "     " + Rep(30, '-'));
  EXPECT_EQ(PairDividerLine(35, true), "     " + Rep(30, '\xc4'));
}

TEST(PairDividerLine, ALabelStandsInTheDividerWithinItsWidth) {
  // Width 40 leaves 35 after the margin: "-- " takes 3, the label 28 and the blank after it 1, so
  // three dashes fill the rest.
  EXPECT_EQ(PairDividerLine(40, false, "Pass 2   Group 12, 3 records"),
            "     -- Pass 2   Group 12, 3 records ---");
  EXPECT_EQ(PairDividerLine(40, true, "Pass 1").substr(0, 16), "     \xc4\xc4 Pass 1 \xc4");
  // Too narrow for the whole label: it is cut, the line keeps its width.
  EXPECT_EQ(PairDividerLine(20, false, "Pass 2   Group 12, 3 records"), "     -- Pass 2   Gr ");
  // Three columns remain after the margin, too few for any of the label, so the divider is plain.
  EXPECT_EQ(PairDividerLine(8, false, "Pass 2"), "     ---");
  EXPECT_EQ(PairDividerLine(35, false, ""), PairDividerLine(35, false));
}

TEST(PairRecordLine, ValuesCutOrFilledToTheColumn) {
  std::vector<ReportColumn> cols = {{"ACTIVE", 1}, {"ZIP", 5}};
  // The second value is cut to its five columns. The first is filled to six, because the name
  // ACTIVE and not the field of 1 sets that column's width.
  std::vector<std::string_view> texts = {"T", "1234567"};
  EXPECT_EQ(PairRecordLine("EXCT", 7, false, cols, texts),
            "     EXCT          7   T        12345   ");
}

TEST(PairRecordLine, LongTagAndMissingTextsKeepTheLayout) {
  std::vector<ReportColumn> cols = {{"ACTIVE", 1}, {"ZIP", 5}};
  // One text for two columns: the second column has to come out blank and not read past the end of
  // the list. The six-letter tag is not cut, so it moves the rest of the line two places to the
  // right.
  std::vector<std::string_view> texts = {"T"};
  EXPECT_EQ(PairRecordLine("LONGER", 7, false, cols, texts),
            "     LONGER          7   T        " + std::string(5, ' ') + "   ");
}

TEST(PairRecordLine, NoListedField) {
  // With no columns the line ends after the record number's eight places and the gap of three.
  EXPECT_EQ(PairRecordLine(HitsTag(15), 10, true, {}, {}), "       15   000AH      ");
}

TEST(FooterLines, RunningCounts) {
  // The counts are given as checks, exact, probable and possible. The total adds the last three: 3
  // + 2 + 1 = 6.
  std::array<std::string, 2> f = FooterLines({15, 3, 2, 1});
  EXPECT_EQ(f[0], "     # checks:   15   Total Found: 6");
  EXPECT_EQ(f[1], "     # Duplicates: Exact/3  Probable/2  Possible/1");
}

// --- Page model ------------------------------------------------------------

class ListingPages : public testing::Test {
 protected:
  // The header lines are made once and handed to the listing, which adds the page number itself;
  // that is why the third line ends in "Page: ".
  ListingPages() {
    HeaderInput in = NameOnly();
    header_ = MakeHeaderLines(in);
    layout_.page_width = in.page_width;
    layout_.columns = in.columns;
  }

  std::unique_ptr<DuplicateListing> Make(bool printer, bool file) {
    // The listing writes through a pointer to out_, so the fixture's recorder has to outlive it,
    // and tests can script the recorder after the listing is made.
    auto listing = std::make_unique<DuplicateListing>(layout_, header_, &out_);
    listing->set_to_printer(printer);
    listing->set_to_file(file);
    return listing;
  }

  bool List(DuplicateListing* listing, uint32_t recno) {
    ListedPair pair;
    pair.orig_recno = recno;
    pair.dupe_recno = recno + 1;
    pair.hits = 15;
    pair.class_text = "EXCT";
    // Both sides show the same texts, so the two record lines of a block differ only in their tag
    // and record number.
    pair.orig_texts = texts_;
    pair.dupe_texts = texts_;
    return listing->ListPair(pair, counts_);
  }

  // Placements on one page, in order.
  std::vector<RecordingListingOutput::Placement> OnPage(int page) const {
    std::vector<RecordingListingOutput::Placement> out;
    for (const auto& p : out_.placements()) {
      if (p.page == page) out.push_back(p);
    }
    return out;
  }

  std::array<std::string, 6> header_;
  DuplicateListing::Layout layout_;
  RecordingListingOutput out_;
  ListingCounts counts_{15, 1, 0, 0};
  std::vector<std::string_view> texts_ = {"SMITH       "};
};

TEST_F(ListingPages, FileOnlyHoldsOneHeaderTheBlocksAndTheFooter) {
  auto listing = Make(false, true);
  EXPECT_TRUE(listing->OutHeader());
  for (uint32_t r = 1; r <= 3; ++r) EXPECT_TRUE(List(listing.get(), r * 10));
  EXPECT_TRUE(listing->OutFooter(counts_));
  const std::vector<std::string>& f = out_.file_lines();
  // Six header lines and a blank one make 7, each pair adds two records and a divider, and the
  // footer adds 2. The footer therefore starts at index 7 + 9 = 16.
  ASSERT_EQ(f.size(), 7u + 3 * 3 + 2);
  EXPECT_EQ(f[0], "     File Name: PEOPLE.DBF");
  // The trimmed third line loses the blank after "Page:".
  EXPECT_EQ(f[2], "     Date: October 1, 1993     Time:  2:05:09 pmPage:    1");
  EXPECT_EQ(f[6], " ");
  // Record lines keep their trailing blanks in the file.
  EXPECT_EQ(f[7], "       15         10   SMITH          ");
  EXPECT_EQ(f[8], "     EXCT         11   SMITH          ");
  EXPECT_EQ(f[9], "     " + Rep(30, '-'));
  EXPECT_EQ(f[16], "     # checks:   15   Total Found: 1");
  EXPECT_TRUE(out_.placements().empty());
  // With the printer off its readiness is not even asked.
  EXPECT_EQ(out_.ready_checks(), 0);
  // The number moves on as soon as a header is put out, so after page 1 it already names the next
  // page.
  EXPECT_EQ(listing->page_number(), 2);
}

TEST_F(ListingPages, PrintedPageLayout) {
  auto listing = Make(true, true);
  ASSERT_TRUE(listing->OutHeader());
  // Twelve blocks fill rows 9 to 56; the twelfth ends the page.
  for (uint32_t r = 1; r <= 13; ++r) ASSERT_TRUE(List(listing.get(), r));
  std::vector<RecordingListingOutput::Placement> page1 = OnPage(1);
  // A printed block takes four rows, one more than in the file, because an empty row follows the
  // divider. Twelve of them run from row 9 to 9 + 48 - 1 = 56.
  ASSERT_EQ(page1.size(), 6u + 12 * 4 + 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(page1[static_cast<size_t>(i)].row, 2 + i);
  EXPECT_EQ(page1[2].text, "     Date: October 1, 1993     Time:  2:05:09 pmPage:    1");
  EXPECT_EQ(page1[6].row, 9);
  // Printed record lines are trimmed on the right; the empty row holds a blank.
  EXPECT_EQ(page1[6].text, "       15          1   SMITH");
  EXPECT_EQ(page1[8].text, "     " + Rep(30, '-'));
  EXPECT_EQ(page1[9].text, " ");
  EXPECT_EQ(page1[9].row, 12);
  // Index 53 is 6 + 48 - 1, the empty row of the twelfth block.
  EXPECT_EQ(page1[53].row, 56);
  EXPECT_EQ(page1[54].row, 57);
  EXPECT_EQ(page1[54].text, "     # checks:   15   Total Found: 1");
  EXPECT_EQ(page1[55].row, 58);
  std::vector<RecordingListingOutput::Placement> page2 = OnPage(2);
  // The thirteenth pair goes below the second header; without a further page end there is no
  // footer yet.
  ASSERT_EQ(page2.size(), 6u + 4);
  EXPECT_EQ(page2[0].row, 2);
  EXPECT_EQ(page2[2].text, "     Date: October 1, 1993     Time:  2:05:09 pmPage:    2");
  EXPECT_EQ(page2[6].row, 9);
  // The file gets a footer and a header wherever the printer starts a page.
  EXPECT_EQ(out_.file_lines().size(), 7u + 12 * 3 + 2 + 7 + 3);
  // Index 43 follows the 7 header lines and 12 blocks of 3 lines, so it is the first footer line
  // of page 1.
  EXPECT_EQ(out_.file_lines()[7 + 36], "     # checks:   15   Total Found: 1");
  EXPECT_EQ(listing->page_number(), 3);
}

TEST_F(ListingPages, BlockEndingBeyondRow56PutsTheFooterRightBelow) {
  auto listing = Make(true, false);
  // Output continues on the row after this one. The block takes rows 55 to 58, passes the end row
  // in its middle and is still kept together, with the footer on 59 and 60.
  out_.set_row(54);
  ASSERT_TRUE(List(listing.get(), 1));
  std::vector<RecordingListingOutput::Placement> page1 = OnPage(1);
  ASSERT_EQ(page1.size(), 4u + 2);
  EXPECT_EQ(page1[3].row, 58);
  EXPECT_EQ(page1[4].row, 59);
  EXPECT_EQ(page1[5].row, 60);
  // Ending the page also prints the next header at once, without waiting for another pair.
  ASSERT_EQ(OnPage(2).size(), 6u);
  EXPECT_EQ(OnPage(2)[0].row, 2);
}

TEST_F(ListingPages, HeaderShowsThePageNumberItIsGiven) {
  auto listing = Make(false, true);
  listing->set_page_number(12);
  ASSERT_TRUE(listing->OutHeader());
  EXPECT_EQ(out_.file_lines()[2], "     Date: October 1, 1993     Time:  2:05:09 pmPage:   12");
  EXPECT_EQ(listing->page_number(), 13);
}

TEST_F(ListingPages, PrinterRefusedForTheHeader) {
  auto listing = Make(true, true);
  // One refusal drops all six header lines, since the header asks for the printer once and not
  // line by line.
  out_.ScriptReadiness({false});
  EXPECT_FALSE(listing->OutHeader());
  EXPECT_TRUE(out_.placements().empty());
  EXPECT_EQ(out_.file_lines().size(), 7u);  // the file is written all the same
  EXPECT_EQ(listing->page_number(), 2);     // and the page counted
}

TEST_F(ListingPages, RefusedLineIsSkippedAndTheNextAsksAgain) {
  auto listing = Make(true, false);
  ASSERT_TRUE(listing->OutHeader());
  // First line refused, second printed, divider refused.
  out_.ScriptReadiness({false, true, false});
  // The return value is that of the last check, the divider's. The refused first line alone would
  // not have made it false.
  EXPECT_FALSE(List(listing.get(), 1));
  std::vector<RecordingListingOutput::Placement> p = OnPage(1);
  ASSERT_EQ(p.size(), 7u);
  // A refused line uses up no row, so the second record takes row 9, where the first would have
  // stood.
  EXPECT_EQ(p[6].row, 9);
  EXPECT_EQ(p[6].text, "     EXCT          2   SMITH");
  // A block that is printed in full reports the last check.
  EXPECT_TRUE(List(listing.get(), 3));
  // The header asks once and each block three times: for each record line and for the divider,
  // whose answer also covers the empty row after it.
  EXPECT_EQ(out_.ready_checks(), 1 + 3 + 3);
}

TEST_F(ListingPages, RefusedFooter) {
  auto listing = Make(true, true);
  out_.ScriptReadiness({false});
  EXPECT_FALSE(listing->OutFooter(counts_));
  EXPECT_TRUE(out_.placements().empty());
  // Both footer lines reach the file although the printer refused, as the two destinations do not
  // depend on each other.
  EXPECT_EQ(out_.file_lines().size(), 2u);
}

TEST_F(ListingPages, NothingWantedOutputsNothing) {
  auto listing = Make(false, false);
  // With both destinations off the calls still report success, so a caller does not take it for a
  // printer refusal. The page is counted as well.
  EXPECT_TRUE(listing->OutHeader());
  EXPECT_TRUE(List(listing.get(), 1));
  EXPECT_TRUE(listing->OutFooter(counts_));
  EXPECT_TRUE(out_.placements().empty());
  EXPECT_TRUE(out_.file_lines().empty());
  EXPECT_EQ(listing->page_number(), 2);
}

TEST_F(ListingPages, FailedFileWriteIsRemembered) {
  // Disk full in the middle of the listing: the printer is not affected, and
  // the run can tell the user that the report file is incomplete.
  auto listing = Make(true, true);
  ASSERT_TRUE(listing->OutHeader());
  ASSERT_TRUE(List(listing.get(), 1));
  EXPECT_FALSE(listing->file_write_failed());
  out_.FailFileWrites();
  // The return value speaks for the printer alone; a failed file write shows only in
  // file_write_failed, which a caller has to ask for separately.
  EXPECT_TRUE(List(listing.get(), 3));
  EXPECT_TRUE(listing->OutFooter(counts_));
  EXPECT_TRUE(listing->file_write_failed());
  // The printed page is complete in spite of the failed writes: header 6, two blocks of 4 and the
  // footer 2.
  EXPECT_EQ(OnPage(1).size(), 6u + 2 * 4 + 2);
}

TEST_F(ListingPages, DestinationsSwitchedOffDuringTheRun) {
  auto listing = Make(true, true);
  ASSERT_TRUE(listing->OutHeader());
  // The switch takes effect with the next output. The file keeps the 7 header lines it has and
  // gets nothing more, while the printer goes on.
  listing->set_to_file(false);
  ASSERT_TRUE(List(listing.get(), 1));
  EXPECT_EQ(out_.file_lines().size(), 7u);
  EXPECT_EQ(OnPage(1).size(), 6u + 4);
}

// --- The report file in UTF-8 -------------------------------------------

// A listing with graphics on whose table is written in code page 1252: the
// byte 0xED is "í" there and "φ" in code page 437, and 0xC9 is "É" there
// and "╔" in code page 437, so each line shows which code page read which
// part of it.
class Utf8Listing : public testing::Test {
 protected:
  // ahead: the pair's file lines made beforehand (AppendPairFileLines), as
  // the walk makes them on other threads. printer_row: where the printer
  // stands; from the page's end row on, the pair ends the page.
  void Run(const CodePage* file_utf8, bool ahead = false, int printer_row = 0) {
    HeaderInput in;
    // The name takes four bytes in a field of 10, so W is 20 + 10 + 3 = 33 and the rules are 28
    // long.
    in.columns = {{"CIT\xC9", 10}};
    in.page_width = ListingPageWidth(in.columns);
    in.graphic = true;
    in.dbfpath = "C:\\DATA\\";
    in.dbfname = "PEOPLE.DBF";
    in.picked_names = {"CIT\xC9"};
    in.today = DayFromCivil(1993, 10, 1);
    in.time = "14:05:09";
    DuplicateListing::Layout layout;
    layout.page_width = in.page_width;
    layout.graphic = true;
    layout.columns = in.columns;
    layout.file_utf8 = file_utf8;
    DuplicateListing listing(layout, MakeHeaderLines(in), &out_);
    listing.set_to_file(true);
    ASSERT_TRUE(listing.OutHeader());
    // The pair refers to these arrays, so they have to stay alive until it is listed. 0xCD is "Í"
    // in code page 1252 but "═" in 437, which would reveal a value read by the wrong table.
    const std::string_view orig[] = {"Bras\xEDlia"}, dupe[] = {"BRAS\xCDLIA"};
    ListedPair pair;
    pair.orig_recno = 7;
    pair.dupe_recno = 8;
    pair.hits = 9;
    pair.class_text = "Prob";
    pair.orig_texts = orig;
    pair.dupe_texts = dupe;
    // The row is set after the header, so that the pair alone meets the page end.
    out_.set_row(printer_row);
    if (ahead) {
      // The buffer already holds other bytes, since the pair's lines are appended and their
      // lengths count from where it ended before.
      std::string made = "bytes of another pair";
      const size_t at = made.size();
      size_t lens[3];
      listing.AppendPairFileLines(pair, &made, lens);
      // The views are taken after the append because growing the string may move its bytes. The
      // third view takes all that is left, and the check below makes sure that this is no more
      // than the third length.
      const std::string_view lines[3] = {std::string_view(made).substr(at, lens[0]),
                                         std::string_view(made).substr(at + lens[0], lens[1]),
                                         std::string_view(made).substr(at + lens[0] + lens[1])};
      ASSERT_EQ(at + lens[0] + lens[1] + lens[2], made.size());
      ASSERT_TRUE(listing.ListPair(pair, lines, {10, 0, 1, 0}));
    } else {
      ASSERT_TRUE(listing.ListPair(pair, {10, 0, 1, 0}));
    }
    ASSERT_TRUE(listing.OutFooter({10, 0, 1, 0}));
  }
  RecordingListingOutput out_;
};

// The number of characters of a UTF-8 text.
size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte "É" counts
  // once.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST_F(Utf8Listing, TableTextByItsCodePageAndLineDrawingAsBoxCharacters) {
  Run(FindCodePage(1252));
  const std::vector<std::string>& f = out_.file_lines();
  ASSERT_EQ(f.size(), 7u + 3 + 2);
  EXPECT_EQ(f[0], "     File Name: PEOPLE.DBF");
  EXPECT_EQ(f[1], "        Fields:  CITÉ");
  // Each joint is line, tee, line, so the runs between tees are 4 + 1, 1 + 8 + 1 and 1 + 10
  // characters long, 28 with the two tees.
  EXPECT_EQ(f[3], "     " + Rep(5, "═") + "╤" + Rep(10, "═") + "╤" + Rep(11, "═"));
  EXPECT_EQ(f[4], "     DL/H │ Record # │ CITÉ");
  EXPECT_EQ(f[5], "     " + Rep(5, "═") + "╧" + Rep(10, "═") + "╧" + Rep(11, "═"));
  EXPECT_EQ(f[7], "        9          7   Brasília     ");
  EXPECT_EQ(f[8], "     Prob          8   BRASÍLIA     ");
  EXPECT_EQ(f[9], "     " + Rep(28, "─"));
  EXPECT_EQ(f[10], "     # checks:   10   Total Found: 1");
}

TEST_F(Utf8Listing, EachLineKeepsTheCharactersOfTheCodePage437Line) {
  Run(nullptr);
  // A copy is needed, as the recorder is replaced before the second run.
  const std::vector<std::string> cp437 = out_.file_lines();
  out_ = RecordingListingOutput();
  Run(FindCodePage(1252));
  const std::vector<std::string>& utf8 = out_.file_lines();
  ASSERT_EQ(utf8.size(), cp437.size());
  for (size_t i = 0; i < cp437.size(); ++i)
    EXPECT_EQ(Utf8Length(utf8[i]), cp437[i].size()) << "line " << i + 1 << ": " << utf8[i];
  // Code page 437 is the printer's bytes, untouched.
  EXPECT_EQ(cp437[7], "        9          7   Bras\xEDlia     ");
  // The slice skips the margin and ends on the first tee.
  EXPECT_EQ(cp437[3].substr(5, 6), "\xCD\xCD\xCD\xCD\xCD\xD1");
}

// One way of listing a pair: the report file's code page and the row the printer stands on before
// the pair is put out.
struct AheadCase {
  const char* name;
  int code_page;  // 0: the report file in code page 437
  int printer_row;
};

class ListingAheadTest : public Utf8Listing, public testing::WithParamInterface<AheadCase> {};

// The pair's lines made ahead give the report file the lines ListPair
// makes itself, the page's end after them included.
TEST_P(ListingAheadTest, SameLinesAsThePairListedAtOnce) {
  const AheadCase& c = GetParam();
  const CodePage* page = c.code_page == 0 ? nullptr : FindCodePage(c.code_page);
  Run(page, false, c.printer_row);
  // The lines of the plain run are copied before the recorder is cleared for the run with lines
  // made ahead.
  const std::vector<std::string> whole = out_.file_lines();
  out_ = RecordingListingOutput();
  Run(page, true, c.printer_row);
  // The whole file is compared, so a page end handled differently on one of the two paths would
  // show as well.
  EXPECT_EQ(out_.file_lines(), whole);
  // A page's end puts a footer and the next header after the pair.
  EXPECT_EQ(whole.size(), c.printer_row >= kListingPageEndRow ? 12u + 2 + 7 : 12u);
}

// Both file encodings are run with and without a page end. One case stands exactly on
// kListingPageEndRow, the first row that ends the page.
INSTANTIATE_TEST_SUITE_P(Cases, ListingAheadTest,
                         testing::Values(AheadCase{"CodePage437", 0, 0},
                                         AheadCase{"Utf8", 1252, 0},
                                         AheadCase{"CodePage437PageEnd", 0, 60},
                                         AheadCase{"Utf8PageEnd", 1252, kListingPageEndRow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
