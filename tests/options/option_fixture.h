// The options screens in the test process: the control tables of a
// ControlSet opened as the start-up opens them, a check designed (G_LEVEL 5),
// the data table's field list written straight into FLDS_DAT and CONFIG's
// working record set field by field, and helpers to read the screen and the
// tables back.
#ifndef TWIN_TESTS_OPTIONS_OPTION_FIXTURE_H_
#define TWIN_TESTS_OPTIONS_OPTION_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/net_use.h"
#include "platform/core/keyboard.h"
#include "platform/db/workarea.h"
#include "session/control_set.h"
#include "support/status_matchers.h"

namespace twin {

struct ListedField {
  std::string name;
  int length = 0;
  bool print = false;
};

struct OptionFixture {
  ControlSet cs;

  // The whole screen, attributes included, each time the program waited for
  // or looked at the keyboard.
  std::vector<Screen> screens;

  explicit OptionFixture(Host* host = nullptr, World world = World::kToday)
      : cs(true, host, world) {
    cs.t.keyboard.SetIdleHook([this] {
      cs.seen.push_back(cs.ScreenText());
      screens.push_back(cs.t.screen);
    });
    cs.OpenControlTables();
    app().session.g_level = SetupLevel::kDesigned;
    // The colours the start-up gives a colour display.
    app().ui->color.Set("+W/BR,GR+/R");
  }

  App& app() { return cs.app(); }
  QueueKeySource& keys() { return cs.t.keys; }
  Keyboard& keyboard() { return cs.t.keyboard; }

  void Press(int code, int times = 1) {
    for (int i = 0; i < times; ++i) keys().Add(code);
  }
  void Type(const std::string& text) { keys().AddText(text); }

  // Replaces FLDS_DAT by these fields.
  void ListFields(const std::vector<ListedField>& fields) {
    WorkArea& f = cs.Area("FLDS_DAT");
    ASSERT_TRUE(f.Zap().ok());
    for (const ListedField& d : fields) {
      ASSERT_TRUE(f.AppendBlank().ok());
      EXPECT_OK(f.PutField("FIELD_NAME", Value::Text(d.name)));
      EXPECT_OK(f.PutField("FIELD_TYPE", Value::Text("C")));
      EXPECT_OK(f.PutField("FIELD_LEN", Value::Number(d.length)));
      EXPECT_OK(f.PutField("FIELD_DEC", Value::Number(0)));
      EXPECT_OK(f.PutField("PICKED", Value::Logical(false)));
      EXPECT_OK(f.PutField("PRINT_FLD", Value::Logical(d.print)));
    }
    ASSERT_TRUE(f.Flush().ok());
  }
  // PRINT_FLD of every FLDS_DAT record, in order, as "NAME:T NAME:F ...".
  std::string Printed() {
    WorkArea& f = cs.Area("FLDS_DAT");
    std::string out;
    for (uint32_t r = 1; r <= f.LastRec(); ++r) {
      EXPECT_OK(f.GoTo(r));
      std::string name = f.GetField("FIELD_NAME").text();
      name.erase(name.find_last_not_of(' ') + 1);
      if (!out.empty()) out += ' ';
      out += name + (f.GetField("PRINT_FLD").logical() ? ":T" : ":F");
    }
    return out;
  }

  // A field of CONFIG's working record.
  void Config(const char* field, const Value& v) {
    WorkArea& c = cs.Area("CONFIG");
    if (c.RecNo() != 2) {
      EXPECT_OK(c.GoTo(2));
    }
    ASSERT_TRUE(c.PutField(field, v).ok()) << field;
    ASSERT_TRUE(c.Flush().ok());
  }
  Value Config(const char* field) {
    WorkArea& c = cs.Area("CONFIG");
    if (c.RecNo() != 2) {
      EXPECT_OK(c.GoTo(2));
    }
    return c.GetField(field);
  }
  void Levels(double total, double exact_lo, double prob_lo, double prob_hi, double poss_lo,
              double poss_hi) {
    Config("TOT_CHKS", Value::Number(total));
    Config("EXACT_LO", Value::Number(exact_lo));
    Config("PROB_LO", Value::Number(prob_lo));
    Config("PROB_HI", Value::Number(prob_hi));
    Config("POSS_LO", Value::Number(poss_lo));
    Config("POSS_HI", Value::Number(poss_hi));
  }

  // The screen text of a row from a column, `width` characters.
  std::string At(int row, int col, int width) const {
    return cs.t.screen.RowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(width));
  }
  uint8_t AttrAt(int row, int col) const { return cs.t.screen.Get(row, col).attr; }
  // The same from the screen seen at wait number `i`.
  std::string SeenAt(size_t i, int row, int col, int width) const {
    if (i >= cs.seen.size()) return "<no such wait>";
    size_t start = static_cast<size_t>(row) * (Screen::kCols + 1) + static_cast<size_t>(col);
    return cs.seen[i].substr(start, static_cast<size_t>(width));
  }
  // The last screen seen at a wait that shows the text.
  size_t LastSeenWith(const std::string& text) const {
    for (size_t i = cs.seen.size(); i-- > 0;)
      if (cs.seen[i].find(text) != std::string::npos) return i;
    return cs.seen.size();
  }
};

// The code page 437 characters of the options screens as UTF-8, so that a
// golden screen reads as the user sees it; others pass unchanged.
inline std::string Utf8(std::string_view cp437) {
  static const std::map<unsigned char, std::string> kGlyphs = {
      {0x18, "\u2191"}, {0x19, "\u2193"}, {0xB2, "\u2593"}, {0xB3, "\u2502"}, {0xB5, "\u2561"},
      {0xB6, "\u2562"}, {0xB7, "\u2556"}, {0xB8, "\u2555"}, {0xBA, "\u2551"}, {0xBB, "\u2557"},
      {0xBC, "\u255D"}, {0xBD, "\u255C"}, {0xBE, "\u255B"}, {0xBF, "\u2510"}, {0xC0, "\u2514"},
      {0xC1, "\u2534"}, {0xC4, "\u2500"}, {0xC5, "\u253C"}, {0xC6, "\u255E"}, {0xC7, "\u255F"},
      {0xC8, "\u255A"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xCF, "\u2567"}, {0xD1, "\u2564"},
      {0xD3, "\u2559"}, {0xD4, "\u2558"}, {0xD5, "\u2552"}, {0xD6, "\u2553"}, {0xD9, "\u2518"},
      {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xFB, "\u221A"}};
  std::string out;
  for (unsigned char c : cp437) {
    auto it = kGlyphs.find(c);
    if (it != kGlyphs.end()) {
      out += it->second;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Rows top..bottom of a screen text (rows of 80 characters, each followed
// by a newline), columns left..right, as UTF-8, one line each.
inline std::string Area(const std::string& screen, int top, int left, int bottom, int right) {
  std::string out;
  for (int r = top; r <= bottom; ++r) {
    size_t start = static_cast<size_t>(r) * 81 + static_cast<size_t>(left);
    out += Utf8(screen.substr(start, static_cast<size_t>(right - left + 1))) + "\n";
  }
  return out;
}

// Reads one record of a table with /usr/bin/python3 and dbfread, another
// dBase reader than the program's: "FIELD=value;..." for the fields asked.
inline std::string RecordByDbfread(const std::string& path, int recno,
                                   const std::vector<std::string>& fields) {
  std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "t = list(DBF(sys.argv[1], load=True, char_decode_errors='replace'))\n"
      "r = t[int(sys.argv[2]) - 1]\n"
      "print(';'.join(f + '=' + str(r[f]).strip() for f in sys.argv[3:]), end='')\n";
  ::setenv("TWIN_PY", script.c_str(), 1);
  std::string cmd = "/usr/bin/python3 -c \"$TWIN_PY\" '" + path + "' " + std::to_string(recno);
  for (const std::string& f : fields) cmd += " " + f;
  cmd += " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  ::unsetenv("TWIN_PY");
  return out;
}

}  // namespace twin

#endif  // TWIN_TESTS_OPTIONS_OPTION_FIXTURE_H_
