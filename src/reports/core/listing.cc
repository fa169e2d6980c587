/*
 * Lays out a duplicate listing as fixed-width text lines and sends them, page by page, to a
 * printer and a report file. The free functions build single lines from their arguments; rule,
 * title and record lines take their column widths from ColumnWidth, so the columns stand under
 * each other. DuplicateListing keeps the finished header, the widths and the page number, and
 * passes lines to its ListingOutput. OutHeader opens a page, ListPair adds pairs, and once the
 * printer row reaches the page end it calls OutFooter and then OutHeader. AppendPairFileLines
 * changes no member, so threads can prepare file lines for ListPair to write.
 */
#include "reports/core/listing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/core/date.h"
#include "platform/core/trim.h"

namespace twin {
namespace {

// The left margin. The 20 in ListingPageWidth and the 5 tested in PairDividerLine count these
// blanks too, so they must change together with it.
constexpr std::string_view kFiveBlanks = "     ";

// The text cut or filled with blanks on the right to exactly width.
void AppendPadded(std::string* out, std::string_view text, int width) {
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  size_t keep = text.size() < w ? text.size() : w;
  out->append(text.data(), keep);
  out->append(w - keep, ' ');
}

// Header lines 4 and 6: the rule over each column, joined by the joint.
std::string RuleLine(const ListingChars& ch, char joint_char, std::span<const ReportColumn> columns,
                     bool graphic) {
  // The joint is three characters wide in both forms, like the spacer of the title line, so rules
  // and titles stay aligned.
  std::string joint;
  if (graphic) {
    joint = {ch.rule, joint_char, ch.rule};
  } else {
    joint.assign(3, ch.rule);
  }
  std::string line(kFiveBlanks);
  line.append(4, ch.rule);
  line += joint;
  line.append(8, ch.rule);
  line += joint;
  for (const ReportColumn& c : columns) {
    line.append(static_cast<size_t>(ColumnWidth(c)), ch.rule);
    line += joint;
  }
  // Drops the joint after the last column; with no columns it is the one after the record number
  // that goes.
  line.resize(line.size() - 3);
  return line;
}

}  // namespace

ListingChars ListingCharsFor(bool graphic) {
  // The casts are needed where char is signed: values above 127 would otherwise be a narrowing
  // that braces refuse.
  if (graphic) {
    return {static_cast<char>(179), static_cast<char>(205), static_cast<char>(209),
            static_cast<char>(207), static_cast<char>(196)};
  }
  return {'|', '_', '_', '_', '-'};
}

int ColumnWidth(const ReportColumn& column) {
  // Only trailing blanks are left out of the name's length: a 5-wide field named "ADDRESS" gets a
  // column of 7, so a title is never cut.
  int name_len = static_cast<int>(TrimBlanks(column.name, TrimEnds::kRight).size());
  return column.len > name_len ? column.len : name_len;
}

int ListingPageWidth(std::span<const ReportColumn> columns) {
  // 20 is the margin (5), tag (4), joint (3) and record number (8). Each column then adds its
  // joint and width, so one column of 10 gives 33, the exact length of the rule and title lines.
  int width = 20;
  for (const ReportColumn& c : columns) width += ColumnWidth(c) + 3;
  return width;
}

bool HexRecordNumbers(int64_t record_count) { return record_count > 9999999; }

std::string Dec2Hex(uint32_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const int digits = n < 65536 ? 4 : 8;
  // Filled with "H" one character longer than the digits; the loop overwrites all but the last
  // from the right, so 255 gives "00FFH".
  std::string out(static_cast<size_t>(digits) + 1, 'H');
  for (int i = digits - 1; i >= 0; --i, n >>= 4) out[static_cast<size_t>(i)] = kDigits[n & 15];
  return out;
}

namespace {

// n right-aligned over the width blanks at p, or width asterisks when it
// does not fit.
void PutRightAligned(char* p, int64_t n, size_t width) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;  // 24 characters hold every int64_t
  const size_t len = static_cast<size_t>(end - digits);
  // A minus sign counts as a character here. When the number fits, the places to its left are not
  // written, so the caller must have filled them with blanks.
  if (len > width) {
    std::fill(p, p + width, '*');
  } else {
    std::copy(digits, end, p + (width - len));
  }
}

// The record-number column over the 8 blanks at p.
void PutRecordNumberColumn(char* p, uint32_t recno, bool hex) {
  if (!hex) {
    PutRightAligned(p, recno, 8);
    return;
  }
  const std::string h = Dec2Hex(recno);
  // The eight-digit form has nine characters and loses its "H": 65536 shows as "00010000", while
  // 255 shows as "00FFH" and three blanks.
  h.copy(p, h.size() < 8 ? h.size() : 8);
}

}  // namespace

std::string RightAligned(int64_t n, int width) {
  std::string out(width > 0 ? static_cast<size_t>(width) : 0, ' ');
  // Passes the string's size rather than width, so a negative width writes nothing and gives the
  // empty text.
  PutRightAligned(out.data(), n, out.size());
  return out;
}

std::string RecordNumberColumn(uint32_t recno, bool hex) {
  std::string out(8, ' ');
  PutRecordNumberColumn(out.data(), recno, hex);
  return out;
}

std::string DateInWords(int32_t day) {
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  if (day <= 0) return std::string();
  CivilDate c = CivilFromDay(day);
  // Guards the index into the month table.
  if (c.month < 1 || c.month > 12) return std::string();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %d, %04d", kMonths[c.month - 1], c.day, c.year);
  return buf;
}

std::string AmPm(std::string_view time) {
  // Stays -1 unless the text starts with two digits, so an empty or malformed time just gets " am"
  // appended.
  int hour = -1;
  if (time.size() >= 2 && time[0] >= '0' && time[0] <= '9' && time[1] >= '0' && time[1] <= '9') {
    hour = (time[0] - '0') * 10 + (time[1] - '0');
  }
  if (hour < 12) return std::string(time) + " am";
  if (hour == 12) return std::string(time) + " pm";
  return RightAligned(hour - 12, 2) + std::string(time.substr(2)) + " pm";
}

std::array<std::string, 6> MakeHeaderLines(const HeaderInput& in) {
  const int w = in.page_width;
  const ListingChars ch = ListingCharsFor(in.graphic);
  std::array<std::string, 6> lines;

  // 1: the file name, its directory cut to fit.
  std::string_view dir;
  const int dir_room = w - 34;
  if (static_cast<int>(TrimBlanks(in.dbfpath).size()) <= dir_room) {
    dir = TrimBlanks(in.dbfpath, TrimEnds::kRight);
  } else if (dir_room > 0) {
    // Cuts back to the last backslash within the room, so only whole directories remain: with room
    // for 10, "C:\DATA\CUSTOMERS\" becomes "C:\DATA\". Without a backslash, or without room, the
    // directory is left out.
    std::string_view cut = std::string_view(in.dbfpath).substr(0, static_cast<size_t>(dir_room));
    size_t slash = cut.rfind('\\');
    dir = slash == std::string_view::npos ? std::string_view() : cut.substr(0, slash + 1);
  }
  lines[0] = std::string(kFiveBlanks) + "File Name: ";
  lines[0] += dir;
  lines[0] += TrimBlanks(in.dbfname, TrimEnds::kRight);

  // 2: the picked fields, joined by "*", cut after a field's first character.
  std::string list = " ";
  for (size_t i = 0; i < in.picked_names.size(); ++i) {
    if (i > 0) list += '*';
    list += TrimBlanks(in.picked_names[i], TrimEnds::kRight);
  }
  const int list_room = w - 21;
  std::string_view fields;
  if (static_cast<int>(list.size()) > list_room) {
    std::string_view cut = std::string_view(list).substr(1);
    cut = cut.substr(0, list_room > 0 ? static_cast<size_t>(list_room) : 0);
    size_t star = cut.rfind('*');
    // Keeps one character after the last "*". With room for 10, "NAME*STREET*CITY" is first cut to
    // "NAME*STREE" and then to "NAME*S"; a cut without a star keeps a single character.
    size_t keep = star == std::string_view::npos ? 1 : star + 2;
    fields = cut.substr(0, keep < cut.size() ? keep : cut.size());
  } else {
    fields = TrimBlanks(list, TrimEnds::kRight);
  }
  lines[1] = "        Fields: ";
  lines[1] += fields;

  // 3: date and time, then "Page: " towards the right edge.
  std::string when = std::string(kFiveBlanks) + "Date: " + DateInWords(in.today) +
                     std::string(kFiveBlanks) + "Time: " + AmPm(in.time);
  when.resize(TrimBlanks(when, TrimEnds::kRight).size());
  // Makes the page number end at the page width. For a width of 80 the text is filled to 70 and
  // "Page: " brings it to 76; OutHeader trims the last blank to 75 and adds the number in 5
  // columns.
  int pad = w - (static_cast<int>(when.size()) + 10);
  if (pad > 0) when.append(static_cast<size_t>(pad), ' ');
  lines[2] = when + "Page: ";

  // 4 to 6: the column titles between two rules.
  lines[3] = RuleLine(ch, ch.top_joint, in.columns, in.graphic);
  const std::string spacer = {' ', ch.vertical, ' '};
  std::string titles(kFiveBlanks);
  titles += "DL/H";
  titles += spacer;
  titles += "Record #";
  titles += spacer;
  for (const ReportColumn& c : in.columns) {
    // This only ever pads, since ColumnWidth is at least the trimmed name's length.
    AppendPadded(&titles, TrimBlanks(c.name, TrimEnds::kRight), ColumnWidth(c));
    titles += spacer;
  }
  titles.resize(titles.size() - 3);
  lines[4] = titles;
  lines[5] = RuleLine(ch, ch.bottom_joint, in.columns, in.graphic);
  return lines;
}

std::string HitsTag(int64_t hits) { return RightAligned(hits, 4); }

namespace {

// The record line for columns of the given widths: laid out in blanks at
// once, then each part copied to its place.
void AppendRecordLine(std::string* line, std::string_view tag, uint32_t recno, bool hex,
                      std::span<const int> widths, std::span<const std::string_view> texts) {
  // A tag longer than 4 characters is not cut but moves everything after it to the right, away
  // from the titles and from the positions in column_text_.
  const size_t tag_room = tag.size() < 4 ? 4 : tag.size();
  size_t length = kFiveBlanks.size() + tag_room + 3 + 8 + 3;
  for (int w : widths) length += static_cast<size_t>(w > 0 ? w : 0) + 3;
  const size_t start = line->size();
  line->resize(start + length, ' ');
  // Taken after the resize, which can move the string's storage.
  char* p = line->data() + start + kFiveBlanks.size();
  tag.copy(p + (tag_room - tag.size()), tag.size());
  p += tag_room + 3;
  PutRecordNumberColumn(p, recno, hex);
  p += 8 + 3;
  for (size_t i = 0; i < widths.size(); ++i) {
    const size_t w = static_cast<size_t>(widths[i] > 0 ? widths[i] : 0);
    // A column without a text stays blank, and texts beyond the last column are ignored.
    if (i < texts.size()) texts[i].copy(p, texts[i].size() < w ? texts[i].size() : w);
    p += w + 3;
  }
}

std::vector<int> ColumnWidths(std::span<const ReportColumn> columns) {
  std::vector<int> widths;
  widths.reserve(columns.size());
  for (const ReportColumn& c : columns) widths.push_back(ColumnWidth(c));
  return widths;
}

}  // namespace

std::string PairRecordLine(std::string_view tag, uint32_t recno, bool hex,
                           std::span<const ReportColumn> columns,
                           std::span<const std::string_view> texts) {
  std::string line;
  AppendRecordLine(&line, tag, recno, hex, ColumnWidths(columns), texts);
  return line;
}

std::string PairDividerLine(int page_width, bool graphic, std::string_view label) {
  std::string line(kFiveBlanks);
  if (page_width <= 5) return line;
  const size_t width = static_cast<size_t>(page_width);
  const char d = ListingCharsFor(graphic).divider;
  // 9 is the smallest width at which the label's room below, width less the 8 characters already
  // there less 1, does not fall under zero in unsigned arithmetic. At width 20 the label is cut to
  // 11 characters.
  if (!label.empty() && width >= kFiveBlanks.size() + 4) {
    line.append(2, d);
    line.push_back(' ');
    line.append(label.substr(0, width - line.size() - 1));
    line.push_back(' ');
  }
  if (line.size() < width) line.append(width - line.size(), d);
  return line;
}

std::array<std::string, 2> FooterLines(const ListingCounts& c) {
  return {std::string(kFiveBlanks) + "# checks: " + RightAligned(c.tot_chks, 4) +
              "   Total Found: " + std::to_string(c.exact + c.probable + c.possible),
          std::string(kFiveBlanks) + "# Duplicates: Exact/" + std::to_string(c.exact) +
              "  Probable/" + std::to_string(c.probable) + "  Possible/" +
              std::to_string(c.possible)};
}

// The widths and the divider are made from layout_, not from the parameter, which has been moved
// from. This needs layout_ to stay declared before them in the class. The output is not owned and
// must outlive the listing.
DuplicateListing::DuplicateListing(Layout layout, std::array<std::string, 6> header,
                                   ListingOutput* output)
    : layout_(std::move(layout)),
      header_(std::move(header)),
      output_(output),
      widths_(ColumnWidths(layout_.columns)),
      divider_(PairDividerLine(layout_.page_width, layout_.graphic)) {
  // The title line and the record lines put the columns at the same
  // places: after five blanks, the tag, the record number and their
  // spacers.
  size_t at = kFiveBlanks.size() + 4 + 3 + 8 + 3;
  // The first column starts at 23; widths of 10 and 5 give the ranges 23 to 33 and 36 to 41.
  for (int w : widths_) {
    const size_t width = static_cast<size_t>(w > 0 ? w : 0);
    column_text_.push_back({at, at + width});
    at += width + 3;
  }
}

void DuplicateListing::AppendFileText(std::string_view line, std::span<const TableText> table_text,
                                      std::string* out) const {
  if (layout_.file_utf8 == nullptr) {
    out->append(line);
    return;
  }
  // One character for each byte: the table's text by its code page, the
  // rest (the listing's own text and line drawing) by code page 437.
  static const CodePage& own = *FindCodePage(437);
  size_t done = 0;
  for (const TableText& t : table_text) {
    // Ranges may reach past the line, as when trailing blanks were trimmed or the end is npos: on
    // a line of 30 characters, 23 to 33 becomes 23 to 30.
    const size_t begin = std::min(t.begin, line.size()), end = std::min(t.end, line.size());
    // Ranges must come in ascending order. One that is empty or starts before the text already
    // converted is skipped, and its text goes by code page 437.
    if (begin < done || end <= begin) continue;
    AppendUtf8(own, line.substr(done, begin - done), out);
    AppendUtf8(*layout_.file_utf8, line.substr(begin, end - begin), out);
    done = end;
  }
  AppendUtf8(own, line.substr(done), out);
}

void DuplicateListing::ToFile(std::string_view line, std::span<const TableText> table_text) {
  if (layout_.file_utf8 == nullptr) {
    // A failure is only remembered, so the callers carry on with the remaining lines.
    if (!output_->FileLine(line)) file_write_failed_ = true;
    return;
  }
  // This buffer belongs to the object, so ToFile must not run on several threads at once, unlike
  // AppendFileText.
  utf8_.clear();
  AppendFileText(line, table_text, &utf8_);
  if (!output_->FileLine(utf8_)) file_write_failed_ = true;
}

bool DuplicateListing::OutHeader() {
  std::array<std::string, 6> lines;
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = TrimBlanks(header_[i], TrimEnds::kRight);
  // Added after the trimming, which took the blank behind "Page:".
  lines[2] += RightAligned(page_number_, 5);
  bool result = true;
  if (to_file_) {
    // Line 2 lists the picked fields' names from its sixteenth character
    // on; line 5 holds the listed fields' names in their columns.
    static constexpr size_t kFieldListAt = 16;
    const TableText field_list[] = {{kFieldListAt, std::string_view::npos}};
    for (size_t i = 0; i < lines.size(); ++i) {
      ToFile(lines[i], i == 1   ? std::span<const TableText>(field_list)
                       : i == 4 ? std::span<const TableText>(column_text_)
                                : std::span<const TableText>());
    }
    ToFile(" ");
  }
  if (to_printer_) {
    if (output_->PrinterReady()) {
      for (size_t i = 0; i < lines.size(); ++i) {
        // Row 2 is above the row where a footer leaves the printer, so the first of these calls
        // starts the new page.
        output_->PrinterAt(kListingHeaderRow + static_cast<int>(i), 0, lines[i]);
      }
      // The row below the header stays empty.
      output_->PrinterAt(kListingHeaderRow + static_cast<int>(lines.size()), 0, "");
    } else {
      result = false;
    }
  }
  // Counts on even when the printer was refused or no destination is on.
  ++page_number_;
  return result;
}

void DuplicateListing::BuildRecordLines(const ListedPair& pair, std::string lines[2]) const {
  char hits_tag[4] = {' ', ' ', ' ', ' '};  // HitsTag
  PutRightAligned(hits_tag, pair.hits, sizeof hits_tag);
  // AppendRecordLine adds to what is there, and the buffers still hold the previous pair.
  for (int i = 0; i < 2; ++i) lines[i].clear();
  AppendRecordLine(&lines[0], std::string_view(hits_tag, sizeof hits_tag), pair.orig_recno,
                   layout_.hex_recnos, widths_, pair.orig_texts);
  AppendRecordLine(&lines[1], pair.class_text, pair.dupe_recno, layout_.hex_recnos, widths_,
                   pair.dupe_texts);
}

void DuplicateListing::AppendPairFileLines(const ListedPair& pair, std::string* out,
                                           size_t lens[3]) const {
  // Thread-local buffers: the blocks of one chunk are made on several
  // threads at once.
  thread_local std::string lines[2];
  BuildRecordLines(pair, lines);
  for (int i = 0; i < 2; ++i) {
    const size_t before = out->size();
    AppendFileText(lines[i], column_text_, out);
    // Lengths are in bytes, which in UTF-8 can exceed the characters. The lines stand in *out
    // without separators, so these lengths are the only way to split them.
    lens[i] = out->size() - before;
  }
  const size_t before = out->size();
  if (pair.divider_label.empty()) {
    AppendFileText(divider_, {}, out);
  } else {
    AppendFileText(PairDividerLine(layout_.page_width, layout_.graphic, pair.divider_label), {},
                   out);
  }
  lens[2] = out->size() - before;
}

bool DuplicateListing::ListPair(const ListedPair& pair,
                                std::span<const std::string_view> file_lines,
                                const ListingCounts& counts) {
  // The prepared lines may be UTF-8, so printing builds the pair again from its texts.
  if (to_printer_ || file_lines.size() != 3) return ListPair(pair, counts);
  if (to_file_) {
    for (std::string_view line : file_lines) {
      if (!output_->FileLine(line)) file_write_failed_ = true;
    }
  }
  // The same test as in the other overload, made whether or not the printer is on, so the file
  // gets its footers and headers at the same places.
  if (output_->PrinterRow() >= kListingPageEndRow) {
    OutFooter(counts);
    return OutHeader();
  }
  return true;
}

bool DuplicateListing::ListPair(const ListedPair& pair, const ListingCounts& counts) {
  bool result = true;
  // The two record lines are built in buffers kept from pair to pair.
  BuildRecordLines(pair, lines_);
  for (const std::string& line : lines_) {
    if (to_printer_) {
      result = output_->PrinterReady();
      if (result)
        output_->PrinterAt(output_->PrinterRow() + 1, 0, TrimBlanks(line, TrimEnds::kRight));
    }
    // The file line keeps its trailing blanks; only the printer's copy is trimmed.
    if (to_file_) ToFile(line, column_text_);
  }
  const std::string labelled =
      pair.divider_label.empty()
          ? std::string()
          : PairDividerLine(layout_.page_width, layout_.graphic, pair.divider_label);
  // The labelled text is a named string so that this reference stays valid to the end of the
  // method.
  const std::string& divider = pair.divider_label.empty() ? divider_ : labelled;
  if (to_printer_) {
    result = output_->PrinterReady();
    if (result) {
      output_->PrinterAt(output_->PrinterRow() + 1, 0, divider);
      // A single blank, since an empty text would only move the printer.
      output_->PrinterAt(output_->PrinterRow() + 1, 0, " ");
    }
  }
  if (to_file_) ToFile(divider);
  // The header leaves the printer on row 8 and a pair takes four rows, so the twelfth pair ends on
  // row 56 and closes the page.
  if (output_->PrinterRow() >= kListingPageEndRow) {
    // The footer must come first, as the header moves on to a new page. Its result is dropped in
    // favour of the header's.
    OutFooter(counts);
    result = OutHeader();
  }
  return result;
}

bool DuplicateListing::OutFooter(const ListingCounts& counts) {
  const std::array<std::string, 2> lines = FooterLines(counts);
  if (to_file_) {
    for (const std::string& line : lines) ToFile(line);
  }
  if (!to_printer_) return true;
  if (!output_->PrinterReady()) return false;
  int row = output_->PrinterRow();
  // From row 20 the lines go on rows 57 and 58; from row 60 they follow directly on 61 and 62.
  if (row < kListingFooterRow) row = kListingFooterRow;
  for (const std::string& line : lines)
    output_->PrinterAt(++row, 0, TrimBlanks(line, TrimEnds::kRight));
  return true;
}

}  // namespace twin
