#include "reports/core/pairs_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twin {
namespace {

struct FieldCase {
  const char* name;
  std::string text;
  std::string csv;
};

TEST(CsvTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const FieldCase cases[] = {
      {"plain", "Smith", "Smith"},
      {"empty", "", ""},
      {"blanks kept", "  a b ", "  a b "},
      {"comma", "Smith, J.", "\"Smith, J.\""},
      {"quote", "the \"Ace\"", "\"the \"\"Ace\"\"\""},
      {"line feed", "a\nb", "\"a\nb\""},
      {"carriage return", "a\r\nb", "\"a\r\nb\""},
      {"only a quote", "\"", "\"\"\"\""},
      {"utf-8", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
  };
  for (const FieldCase& c : cases) {
    std::string out;
    AppendCsvField(c.text, &out);
    // The case name is printed on failure, since the cases share one loop.
    EXPECT_EQ(out, c.csv) << c.name;
  }
  std::string line;
  AppendCsvLine(std::vector<std::string>{"a", "b,c", ""}, &line);
  // The empty last field still gets its comma, and the line ends with a carriage return and a line
  // feed.
  EXPECT_EQ(line, "a,\"b,c\",\r\n");
}

struct ValueCase {
  char type;
  std::string stored;
  std::string shown;
};

TEST(CsvTest, FieldValuesAsTheTableHoldsThem) {
  const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  const ValueCase cases[] = {
      {'C', "SMITH     ", "SMITH"},
      {'C', "  SMITH   ", "  SMITH"},           // only the padding goes
      {'C', std::string("AB\0\0\0", 5), "AB"},  // NUL padding of some writers
      // A NUL within the value is no character a reader of the file can
      // take: it stands as the replacement character U+FFFD.
      {'C', std::string("A\0B  ", 5), "A" + kReplacement + "B"},
      {'C', std::string("\0\0AB", 4), kReplacement + kReplacement + "AB"},
      {'C', std::string("\x81\0\x81 \0", 5), "\xC3\xBC" + kReplacement + "\xC3\xBC"},
      {'M', std::string("a\0b\r\n", 5), "a" + kReplacement + "b\r\n"},
      {'N', std::string(" 1") + '\0' + "2 ", "1" + kReplacement + "2"},
      {'C', "          ", ""},
      {'C', "Z\x81rich  ", "Z\xC3\xBCrich"},
      {'M', "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
      {'N', "   12.50", "12.50"},
      {'N', "  -0.5", "-0.5"},
      {'N', "     ", ""},
      {'N', "*****", "*****"},  // a number that did not fit, as written
      {'D', "20240229", "2024-02-29"},
      {'D', "20230229", ""},
      {'D', "        ", ""},
      {'D', "00000000", ""},
      {'L', "T", "true"},
      {'L', "y", "true"},
      {'L', "F", "false"},
      {'L', "n", "false"},
      {'L', "?", ""},
      {'L', " ", ""},
  };
  const CodePage& cp850 = CodePageOfDriver(0x02);
  for (const ValueCase& c : cases) {
    std::string out;
    AppendFieldValue(c.type, c.stored, cp850, &out);
    EXPECT_EQ(out, c.shown) << c.type << " \"" << c.stored << "\"";
  }
}

// Keeps what is written; grouped rows never spill.
struct MemorySinkForGrouped : PairsSink {
  std::string written;
  bool Write(std::string_view bytes) override {
    written.append(bytes);
    return true;
  }
  bool Spill(std::string_view) override { return false; }
  bool Unspill(const std::function<bool(std::string_view)>&) override { return false; }
};

TEST(CsvTest, HeaderNamesTwoColumnsPerListedField) {
  EXPECT_EQ(PairsHeaderLine(std::vector<std::string>{"LASTNAME", "CITY"}),
            "group,group_size,level,hits,checks,original,duplicate,marked,"
            "LASTNAME_1,LASTNAME_2,CITY_1,CITY_2\r\n");
  EXPECT_EQ(PairsHeaderLine({}),
            "group,group_size,level,hits,checks,original,duplicate,marked\r\n");
  EXPECT_EQ(PairsHeaderLine(std::vector<std::string>{"CITY"}, /*with_pass=*/true),
            "group,group_size,level,hits,checks,pass,original,duplicate,marked,CITY_1,CITY_2\r\n");
}

// Rows of a check of several passes carry their pass and a group known
// beforehand, in the order they are added, not chained.
TEST(PairGroupsTest, GroupedRowsKeepTheirGroupAndPass) {
  MemorySinkForGrouped sink;
  PairGroups groups(&sink);
  std::vector<std::string> values = {"A,B", "C"};
  PairRow a{7, 9, "exact", 10, 10, true, values, 1};
  PairRow b{2, 7, "probable", 4, 5, false, {}, 2};
  for (const PairRow* row : {&a, &b}) {
    std::string made;
    AppendGroupedRow(*row, 2, 3, &made);
    EXPECT_TRUE(groups.AddGroupedRow(made));
  }
  EXPECT_TRUE(groups.Close());
  EXPECT_EQ(sink.written,
            "2,3,exact,10,10,1,7,9,true,\"A,B\",C\r\n"
            "2,3,probable,4,5,2,2,7,false\r\n");
}

// A sink in memory; it can give up after some writes, and hands spilled
// bytes back in pieces of a chosen size.
class MemorySink : public PairsSink {
 public:
  std::string written;
  std::string spill;
  // Must be greater than zero, or the loop in Unspill would not advance.
  size_t piece = 1 << 20;
  int spills = 0;
  int writes_left = 1 << 30;

  bool Write(std::string_view bytes) override {
    // With writes_left at 0 the very first write fails; at n, exactly n writes succeed.
    if (writes_left-- <= 0) return false;
    written.append(bytes);
    return true;
  }
  bool Spill(std::string_view bytes) override {
    ++spills;
    spill.append(bytes);
    return true;
  }
  bool Unspill(const std::function<bool(std::string_view)>& f) override {
    for (size_t i = 0; i < spill.size(); i += piece) {
      // Pieces may end in the middle of a row, so the receiver has to join them. If it refuses
      // one, the spilled bytes stay in place.
      if (!f(std::string_view(spill).substr(i, piece))) return false;
    }
    spill.clear();
    return true;
  }
};

struct P {
  uint32_t orig, dupe;
  const char* name1;
  const char* name2;
};

// Adds the pairs (one listed field NAME, exact, 15 hits of 15) and closes;
// ahead: each row's parts made beforehand, as the walk makes them on other
// threads.
std::string Rows(const std::vector<P>& pairs, MemorySink* sink, size_t limit = 8 << 20,
                 bool ahead = false) {
  PairGroups groups(sink, limit);
  for (const P& p : pairs) {
    std::vector<std::string> values = {p.name1, p.name2};
    PairRow row;
    row.original = p.orig;
    row.duplicate = p.dupe;
    row.level = "exact";
    row.hits = 15;
    row.checks = 15;
    row.marked = p.dupe % 2 == 0;
    row.values = values;
    if (ahead) {
      std::string head, tail;
      AppendPairRowHead(row, &head);
      AppendPairRowValues(values, &tail);
      EXPECT_TRUE(groups.Add(row.original, row.duplicate, row.marked, head, tail));
    } else {
      EXPECT_TRUE(groups.Add(row));
    }
  }
  EXPECT_TRUE(groups.Close());
  EXPECT_EQ(groups.held_rows(), 0u);
  return sink->written;
}

// A pair joins the group when its original is the duplicate of the pair before: 7-3 and 3-5 chain
// into records 7, 3 and 5. The group takes its lowest record number as its name, so both rows
// begin "3,3": group 3, three records.
TEST(PairGroupsTest, ChainedPairsShareTheirGroupAndItsSize) {
  MemorySink sink;
  // Key order 7, 3, 5 chains; 9-2 stands alone; 2 is not followed by 4,
  // so 4-6 opens a new group although 4 and 6 are close by number.
  EXPECT_EQ(
      Rows({{7, 3, "A", "A"}, {3, 5, "A", "A,"}, {9, 2, "B", "B"}, {4, 6, "C", "\"C\""}}, &sink),
      "3,3,exact,15,15,7,3,false,A,A\r\n"
      "3,3,exact,15,15,3,5,false,A,\"A,\"\r\n"
      "2,2,exact,15,15,9,2,true,B,B\r\n"
      "4,2,exact,15,15,4,6,true,C,\"\"\"C\"\"\"\r\n");
}

TEST(PairGroupsTest, LongGroupSpilledGivesTheSameRows) {
  std::vector<P> pairs;
  // 99 chained pairs from 100-99 down to 2-1 form one group of 100 records. Its lowest number
  // arrives with the last pair, so no row can be written before the chain ends.
  for (uint32_t r = 100; r > 1; --r) pairs.push_back({r, r - 1, "multi\r\nline", "x"});
  pairs.push_back({500, 501, "y", "y"});
  MemorySink in_memory;
  const std::string want = Rows(pairs, &in_memory);
  ASSERT_EQ(in_memory.spills, 0);
  EXPECT_EQ(want.rfind("1,100,exact,15,15,100,99,", 0), 0u) << want.substr(0, 80);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
    MemorySink spilling;
    spilling.piece = piece;
    // The limit of 200 forces spilling, yet the text must equal the run in memory, even when it
    // comes back one byte at a time.
    EXPECT_EQ(Rows(pairs, &spilling, 200), want) << "pieces of " << piece;
    EXPECT_GT(spilling.spills, 5);
    EXPECT_TRUE(spilling.spill.empty());
  }
}

// Rows whose parts were made ahead: the same file, held in memory or
// spilled.
TEST(PairGroupsTest, RowsMadeAheadGiveTheSameRows) {
  std::vector<P> pairs;
  for (uint32_t r = 60; r > 1; --r) pairs.push_back({r, r - 1, r % 3 ? "a,b" : "\"q\"", "x"});
  pairs.push_back({500, 501, "y", "multi\r\nline"});
  for (size_t limit : {size_t{8} << 20, size_t{100}}) {
    MemorySink whole, ahead;
    EXPECT_EQ(Rows(pairs, &ahead, limit, true), Rows(pairs, &whole, limit)) << limit;
  }
}

TEST(PairGroupsTest, SinkThatGivesUpStopsTheRows) {
  MemorySink sink;
  sink.writes_left = 0;
  PairGroups groups(&sink);
  std::vector<std::string> none;
  PairRow row{1, 2, "possible", 13, 15, false, none};
  EXPECT_TRUE(groups.Add(row));  // held: the group is still open
  // Closing makes the first write, which the sink refuses, so the failure surfaces here and not in
  // Add.
  EXPECT_FALSE(groups.Close());
  EXPECT_TRUE(sink.written.empty());
}

}  // namespace
}  // namespace twin
