// The duplicate listing: the six header lines, the two record lines and
// the divider of each listed pair, the two footer lines, and the page
// model that decides where they go on the printer and in the report file.
//
// The line builders are pure. DuplicateListing drives the page layout
// through a ListingOutput, which the check run connects to the printer and
// the report file; RecordingListingOutput keeps what was output in memory,
// with a simulated printer, for tests.
//
// Printed page: rows 0 and 1 empty, header on rows 2 to 7, row 8 empty,
// pair blocks of four rows (two record lines, divider, empty row) from row
// 9; after a block that ends on row 55 or below it the footer goes on rows
// 57 and 58 (or right below the block when it ends beyond row 56) and the
// next header starts a new page.
#ifndef TWIN_REPORTS_CORE_LISTING_H_
#define TWIN_REPORTS_CORE_LISTING_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"

namespace twin {

// Printer row from which a listed pair ends the page.
inline constexpr int kListingPageEndRow = 55;
// Printer row of the first header line.
inline constexpr int kListingHeaderRow = 2;
// The footer's lines follow this row when the printer is above it.
inline constexpr int kListingFooterRow = 56;

// The drawing characters of the listing, code page 437 or plain ASCII.
struct ListingChars {
  char vertical;      // "│" (179) or "|"
  char rule;          // "═" (205) or "_"
  char top_joint;     // middle of "═╤═" (209) or "_"
  char bottom_joint;  // middle of "═╧═" (207) or "_"
  char divider;       // "─" (196) or "-"
};
ListingChars ListingCharsFor(bool graphic);

// A field shown in the listing: its trimmed name and its width.
struct ReportColumn {
  std::string name;
  int len = 0;
};

// Column width of a listed field: the larger of its width and its name's
// length without trailing blanks.
int ColumnWidth(const ReportColumn& column);

// The page width the report-field picker stores for these columns: 20 plus
// each column's width plus 3.
int ListingPageWidth(std::span<const ReportColumn> columns);

// Record numbers are shown in hexadecimal for tables of 10,000,000 records
// or more.
bool HexRecordNumbers(int64_t record_count);

// DEC2HEX: upper-case hexadecimal followed by "H", four digits below 65536,
// else eight.
std::string Dec2Hex(uint32_t n);

// The record-number column: right-aligned in 8 columns, or the DEC2HEX form
// cut or filled with blanks to 8 characters.
std::string RecordNumberColumn(uint32_t recno, bool hex);

// DTOW: "October 1, 1993"; the empty text for the empty date.
std::string DateInWords(int32_t day);

// AMPM of "HH:MM:SS": " am" appended below hour 12, " pm" at 12, and above
// it the hour minus 12 in two columns, the rest of the time and " pm".
std::string AmPm(std::string_view time);

// What the header is built from.
struct HeaderInput {
  int page_width = 0;                     // OPAGE_WIDT, W
  bool graphic = false;                   // OPRN_GRPHI
  std::string dbfpath;                    // DBFPATH as stored
  std::string dbfname;                    // DBFNAME as stored
  std::vector<std::string> picked_names;  // FLDNAME: the picked fields' names
  std::vector<ReportColumn> columns;      // the listed fields
  int32_t today = 0;                      // DATE(), a day number
  std::string time;                       // TIME(), "HH:MM:SS"
};

// MAKE_HEADE: the six header lines (HEADER1 to HEADER6). Line 3 ends in
// "Page: "; the page number is added when the header is output.
std::array<std::string, 6> MakeHeaderLines(const HeaderInput& input);

// A pair's first (hits) or second (class text) record line: five blanks,
// the tag right-aligned in 4 columns, three blanks, the record number
// column, three blanks, then each field's comparison text cut or filled to
// its column width and followed by three blanks.
std::string PairRecordLine(std::string_view tag, uint32_t recno, bool hex,
                           std::span<const ReportColumn> columns,
                           std::span<const std::string_view> texts);
// The hit count as the first line's tag: right-aligned in 4 columns.
std::string HitsTag(int64_t hits);
// Five blanks and the pair divider page_width - 5 times. With a label, the
// label stands in the divider after two of its characters, a blank on each
// side, cut so that the line keeps its width.
std::string PairDividerLine(int page_width, bool graphic, std::string_view label = {});

// The running counts the footer shows.
struct ListingCounts {
  int64_t tot_chks = 0;  // TOT_CHKS
  int64_t exact = 0, probable = 0, possible = 0;
};
std::array<std::string, 2> FooterLines(const ListingCounts& counts);

// N right-aligned in width, or width asterisks when it does not fit (STR).
std::string RightAligned(int64_t n, int width);

// Where the listing goes. The check run implements it over the printer
// (PRN_CHECK, PROW(), @ row, col SAY) and the report file (FWRITELINE).
class ListingOutput {
 public:
  virtual ~ListingOutput() = default;
  // PRN_CHECK: asks until the printer is ready or the user gives up.
  virtual bool PrinterReady() = 0;
  // PROW(): the printer's current row on its page.
  virtual int PrinterRow() = 0;
  // Places text at (row, col); a row above the current one starts a new
  // page first. An empty text only moves the printer to that row.
  virtual void PrinterAt(int row, int col, std::string_view text) = 0;
  // One line of the report file (text, carriage return, line feed); false
  // when it could not be written (the disk is full, the handle is bad).
  virtual bool FileLine(std::string_view text) = 0;
};

// One pair to list.
struct ListedPair {
  uint32_t orig_recno = 0;      // ORIGREC
  uint32_t dupe_recno = 0;      // DUPEREC
  int64_t hits = 0;             // NUM_HITS
  std::string_view class_text;  // "EXCT", "Prob" or "Poss"
  // Comparison texts (CCAST) of the listed fields of the two records.
  std::span<const std::string_view> orig_texts;
  std::span<const std::string_view> dupe_texts;
  // What the pair's divider line names ("Pass 2   Group 1234, 5 records");
  // empty: the plain divider.
  std::string_view divider_label;
};

// The listing of one check run: the header lines as stored, the layout, the
// page number and the destinations. The destinations can change during the
// run (the abort dialogs switch them off).
class DuplicateListing {
 public:
  struct Layout {
    int page_width = 0;  // OPAGE_WIDT
    bool graphic = false;
    bool hex_recnos = false;  // HEXREC
    std::vector<ReportColumn> columns;
    // The report file in UTF-8 rather than code page 437: the listing's
    // own text and line drawing from code page 437, the table's text (field
    // names and values) from this, the table's code page. Each line keeps
    // its number of characters. Null: code page 437, the printer's bytes.
    const CodePage* file_utf8 = nullptr;
  };

  DuplicateListing(Layout layout, std::array<std::string, 6> header, ListingOutput* output);
  DuplicateListing(const DuplicateListing&) = delete;
  DuplicateListing& operator=(const DuplicateListing&) = delete;

  void set_to_printer(bool on) { to_printer_ = on; }  // OPRINT_RPT
  void set_to_file(bool on) { to_file_ = on; }        // ORPT_2_FIL
  bool to_printer() const { return to_printer_; }
  bool to_file() const { return to_file_; }
  // PGNUM: the number the next header shows; 1 at the start of a run.
  int page_number() const { return page_number_; }
  void set_page_number(int n) { page_number_ = n; }
  // A line of the report file could not be written during this run. The
  // listing goes on (the printer and the counts are not affected); the run
  // tells the user at its end that the report file is incomplete.
  bool file_write_failed() const { return file_write_failed_; }

  // OUT_HEADER. False when the printer was wanted and the user gave up.
  bool OutHeader();
  // LST_REC: the pair's block, then footer and header when the printer row
  // reached the end of the page. The result of the last printer check, or
  // of the new header; true when nothing was printed.
  bool ListPair(const ListedPair& pair, const ListingCounts& counts);
  // The report file's three lines of the pair's block (the two record
  // lines and the divider, as ListPair writes them) appended to *out, with
  // their lengths in lens. Reads nothing but the layout, so that the blocks
  // of many pairs can be made at once on several threads.
  void AppendPairFileLines(const ListedPair& pair, std::string* out, size_t lens[3]) const;
  // ListPair with the pair's file lines made beforehand (by
  // AppendPairFileLines): the same output, footer and header included. On
  // the printer the pair is laid out as ListPair does.
  bool ListPair(const ListedPair& pair, std::span<const std::string_view> file_lines,
                const ListingCounts& counts);
  // OUT_FOOTER. False when the printer was wanted and the user gave up.
  bool OutFooter(const ListingCounts& counts);

 private:
  Layout layout_;
  std::array<std::string, 6> header_;
  ListingOutput* output_;
  std::vector<int> widths_;  // the columns' widths (ColumnWidth)
  std::string divider_;      // the pair divider, the same for every pair
  // The pair's record lines, built in buffers that are kept from pair to
  // pair.
  std::string lines_[2];
  bool to_printer_ = false;
  bool to_file_ = false;
  int page_number_ = 1;
  bool file_write_failed_ = false;

  // Where a line holds table text: from `begin` up to `end` (exclusive).
  struct TableText {
    size_t begin, end;
  };
  std::vector<TableText> column_text_;  // the field columns of titles and record lines
  std::string utf8_;                    // a line made UTF-8, kept from line to line

  void ToFile(std::string_view line, std::span<const TableText> table_text = {});
  // The line as the report file holds it (UTF-8 when the layout says so)
  // appended to *out.
  void AppendFileText(std::string_view line, std::span<const TableText> table_text,
                      std::string* out) const;
  void BuildRecordLines(const ListedPair& pair, std::string lines[2]) const;
};

}  // namespace twin

#endif  // TWIN_REPORTS_CORE_LISTING_H_
