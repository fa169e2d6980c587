/*
 * Runs the field editor on scripted keys and checks the variables, the screen and the last key
 * that come out. The fixture joins a key queue, a keyboard, a screen and a virtual clock in one
 * Ui, and GetEngine::Read takes keys from the queue until a key or a filled last field ends the
 * form. The keys must therefore be queued before Read is called. Fields point at variables of the
 * test, so VALID callbacks and checks see what was stored. Tables cover pictures, display and
 * single-field editing; the tests after them cover moving through forms, refused values, and
 * saving, restoring and redrawing a form from inside a VALID.
 */
#include "platform/ui/getfield.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/date.h"

namespace twin {
namespace {

// Ctrl with a letter gives its place in the alphabet, and W is the 23rd.
constexpr int kCtrlW = 23;

// A screen, a keyboard fed from a list and the Ui around them.
class GetFieldTest : public testing::Test {
 protected:
  // keyboard_ is given the address of keys_ and the pointer held by clock_. Members are built in
  // the order of their declaration, so both must stay declared before it.
  GetFieldTest() : clock_(NewVirtualClock()), keyboard_(&keys_, clock_.get()) {
    ui_.screen = &screen_;
    ui_.keyboard = &keyboard_;
    ui_.clock = clock_.get();
    // The two empty places skip pairs, so that W/R lands on the fifth. GR+ is 6 plus 8 for bright,
    // 0xE, and on B, which is 1, gives 0x1E; W on R is 7 on 4, 0x47.
    ui_.color.Set("W/N,GR+/B,,,W/R");  // standard 0x07, enhanced 0x1E, unselected 0x47
  }
  // Codes go behind those already queued, so calls of Keys and Type can alternate to build one
  // script.
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) keys_.Add(k);
  }
  void Type(std::string_view text) { keys_.AddText(text); }
  std::string Row(int row, int col, int len) const { return screen_.RowText(row).substr(col, len); }

  Screen screen_;
  QueueKeySource keys_;
  std::unique_ptr<Clock> clock_;
  Keyboard keyboard_;
  Ui ui_;
  GetEngine gets_;
};

// What a picture string should split into: clear stands for K, upper for !, and scroll for the
// width after S, with 0 for none. tmpl is the part after the functions.
struct PictureCase {
  const char* name;
  const char* picture;
  bool clear;
  bool upper;
  int scroll;
  const char* tmpl;
};

class GetFieldPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(GetFieldPictureTest, TakesFunctionsAndTemplateApart) {
  const PictureCase& c = GetParam();
  // Functions follow an @ and end at the first space; the rest is the template. In "@K
  // !!!!!!!!!!!!" the exclamation marks come after the space, so they belong to the template and
  // upper stays false. In "@ZK 99" the Z is skipped and the K still counts.
  Picture p = ParsePicture(c.picture);
  EXPECT_EQ(p.clear_on_first_key, c.clear);
  EXPECT_EQ(p.upper, c.upper);
  EXPECT_EQ(p.scroll_width, c.scroll);
  EXPECT_EQ(p.tmpl, c.tmpl);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GetFieldPictureTest,
    testing::Values(PictureCase{"ClearUpperScroll", "@K!S48", true, true, 48, ""},
                    PictureCase{"LowerCaseFunctions", "@k!s56", true, true, 56, ""},
                    PictureCase{"UpperYesNo", "@! Y", false, true, 0, "Y"},
                    PictureCase{"ClearDigits", "@K 999999", true, false, 0, "999999"},
                    PictureCase{"ClearUpperPositions", "@K !!!!!!!!!!!!", true, false, 0,
                                "!!!!!!!!!!!!"},
                    PictureCase{"TemplateOnly", "999", false, false, 0, "999"},
                    PictureCase{"Empty", "", false, false, 0, ""},
                    PictureCase{"ScrollWithoutWidth", "@S", false, false, 0, ""},
                    PictureCase{"UnknownFunctionIgnored", "@ZK 99", true, false, 0, "99"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShowCase {
  const char* name;
  Value value;
  const char* picture;
  const char* shown;
};

class GetFieldShowTest : public testing::TestWithParam<ShowCase> {};

TEST_P(GetFieldShowTest, ShowsTheValue) {
  const ShowCase& c = GetParam();
  // The parameter is const, and GetValue needs the address of a variable it may change.
  Value v = c.value;
  // FieldText gives the text of a field without a Ui, a screen or keys.
  EXPECT_EQ(FieldText(GetValue(0, 0, "V", &v, c.picture)), c.shown);
}

// Numbers without a picture or layout take ten positions, with two decimals if they have a
// fraction. 1234 does not fit "999" and shows as stars instead of losing a digit. 2.25 in "999.9"
// is rounded up to 2.3, although 2.25 is exact in binary and rounding halves to even would give
// 2.2. In "99-99" the literal takes a position of its own, so the x of "12x34" is covered by the
// hyphen and not moved along.
INSTANTIATE_TEST_SUITE_P(
    Values, GetFieldShowTest,
    testing::Values(ShowCase{"NumberRightAligned", Value::Number(10), "@K 999999", "    10"},
                    ShowCase{"NegativeNumber", Value::Number(-1), "@K 999999", "    -1"},
                    ShowCase{"NumberTooWide", Value::Number(1234), "999", "***"},
                    ShowCase{"NumberFieldLayout", Value::Number(12, 6, 2), "", " 12.00"},
                    ShowCase{"WholeNumberNoPicture", Value::Number(42), "", "        42"},
                    ShowCase{"FractionNoPicture", Value::Number(3.5), "", "      3.50"},
                    ShowCase{"NumberTemplateDecimals", Value::Number(2.25), "999.9", "  2.3"},
                    ShowCase{"LogicalYesNo", Value::Logical(true), "@! Y", "Y"},
                    ShowCase{"LogicalNo", Value::Logical(false), "@K Y", "N"},
                    ShowCase{"LogicalTrueFalse", Value::Logical(false), "", "F"},
                    ShowCase{"Date", Value::Date(DayFromCivil(1999, 12, 31)), "", "12/31/99"},
                    ShowCase{"EmptyDate", Value::Date(0), "", "  /  /  "},
                    ShowCase{"TextUpperCased", Value::Text("c:\\data  "), "@!", "C:\\DATA  "},
                    ShowCase{"TextScrollShowsWindow", Value::Text(std::string(10, 'a') + "bc"),
                             "@!S10", "AAAAAAAAAA"},
                    ShowCase{"TextTemplateWidth", Value::Text("*.dbf"), "@K !!!!!!!!", "*.DBF   "},
                    ShowCase{"TemplateLiteralStandsInItsPosition", Value::Text("12x34"), "99-99",
                             "12-34"}),
    [](const auto& info) { return std::string(info.param.name); });

// One field, a script of keys, the value and last key that come out.
struct EditCase {
  const char* name;
  Value start;
  const char* picture;
  std::vector<int> keys;
  // Compared by type and value, and for numbers by width and decimals as well, so an edit that
  // loses the layout fails.
  Value end;
  // The key that should end the READ. It is a typed character where filling the last position ends
  // it.
  int last_key;
};

// GetFieldTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GetFieldEditTest : public GetFieldTest, public testing::WithParamInterface<EditCase> {};

TEST_P(GetFieldEditTest, EditsTheVariable) {
  const EditCase& c = GetParam();
  Value v = c.start;
  for (int k : c.keys) keys_.Add(k);
  // The form has one field, which is thus the first and the last: leaving it forwards ends the
  // READ.
  ReadResult r = gets_.Read(ui_, {GetValue(5, 10, "V", &v, c.picture)});
  EXPECT_EQ(v.type(), c.end.type());
  EXPECT_TRUE(v == c.end) << "text \"" << v.text() << "\" number " << v.number();
  if (v.is_number()) {
    EXPECT_EQ(v.width(), c.end.width());
    EXPECT_EQ(v.decimals(), c.end.decimals());
  }
  EXPECT_EQ(r.last_key, c.last_key);
  // The keyboard must agree with the result, since code that runs after a READ can ask either of
  // them.
  EXPECT_EQ(keyboard_.LastKey(), c.last_key);
  // Zero means that the script's own keys were enough to end the READ.
  EXPECT_EQ(keys_.starved(), 0) << "the READ asked for more keys than the script has";
}

// Builds a script from typed characters followed by key codes. Characters are widened from char,
// which may be signed, so `typed` should stay within ASCII.
std::vector<int> K(std::string_view typed, std::initializer_list<int> then = {}) {
  std::vector<int> v(typed.begin(), typed.end());
  v.insert(v.end(), then);
  return v;
}

// Fills up with blanks to n characters; a longer string would be cut to n.
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Keys that do not fit a position are dropped: "4x2" in "999" gives 42, and "1b2c" in "AA" gives
// "bc". "123" fills "999" and ends the READ without Enter, so the last key is '3'. With K the
// first typed key clears the field, but a move before it cancels that, so Right and x turn "ABC"
// into "AxC". In "99-99" the cursor jumps over the hyphen. "0402" typed over 03/01/05 leaves the
// year alone, and the date stays in 2005 although two digits are shown.
INSTANTIATE_TEST_SUITE_P(
    Keys, GetFieldEditTest,
    testing::Values(
        EditCase{"ClearOnFirstDigit", Value::Number(10), "@K 999999", K("12", {key::kEnter}),
                 Value::Number(12), key::kEnter},
        EditCase{"EnterKeepsNumber",
                 Value::Number(10),
                 "@K 999999",
                 {key::kEnter},
                 Value::Number(10),
                 key::kEnter},
        EditCase{"NegativeNumber", Value::Number(3), "@K 999999", K("-1", {key::kEnter}),
                 Value::Number(-1), key::kEnter},
        EditCase{"DecimalPointJump", Value::Number(0), "@K 999.99", K("12.5", {key::kEnter}),
                 Value::Number(12.5), key::kEnter},
        EditCase{"DigitsOnly", Value::Number(0), "@K 999", K("4x2", {key::kEnter}),
                 Value::Number(42), key::kEnter},
        EditCase{"TypingOutOfTheField", Value::Number(0), "@K 999", K("123"), Value::Number(123),
                 '3'},
        EditCase{"EscKeepsOldNumber", Value::Number(10), "@K 999999", K("55", {key::kEsc}),
                 Value::Number(10), key::kEsc},
        EditCase{"ClearUpperText", Value::Text(Pad("C:\\OLD\\", 200)), "@K!S48",
                 K("c:\\data\\", {key::kEnter}), Value::Text(Pad("C:\\DATA\\", 200)), key::kEnter},
        EditCase{"MovingFirstCancelsClear", Value::Text("ABC"), "@K",
                 K("", {key::kRight, 'x', key::kEnter}), Value::Text("AxC"), key::kEnter},
        EditCase{"Overwrite", Value::Text("ABC  "), "", K("", {key::kRight, 'X', key::kEnter}),
                 Value::Text("AXC  "), key::kEnter},
        EditCase{"InsertShiftsRight", Value::Text("ABC  "), "",
                 K("", {key::kIns, 'X', key::kEnter}), Value::Text("XABC "), key::kEnter},
        EditCase{"EndThenBackspace", Value::Text("ABC  "), "",
                 K("", {key::kEnd, key::kBackspace, key::kEnter}), Value::Text("AB   "),
                 key::kEnter},
        EditCase{"HomeThenDelete", Value::Text("ABC  "), "",
                 K("", {key::kEnd, key::kHome, key::kDel, key::kEnter}), Value::Text("BC   "),
                 key::kEnter},
        EditCase{"LeftAtStartStays", Value::Text("AB"), "", K("", {key::kLeft, 'Z', key::kEnter}),
                 Value::Text("ZB"), key::kEnter},
        EditCase{"TemplateUpperCases", Value::Text("*.DBF       "), "@K !!!!!!!!!!!!",
                 K("*.ndx", {key::kEnter}), Value::Text("*.NDX       "), key::kEnter},
        EditCase{"TemplateLetterPosition", Value::Text("  "), "AA", K("1b2c"), Value::Text("bc"),
                 'c'},
        EditCase{"TemplateKeepsLiteral", Value::Text("     "), "99-99", K("1234"),
                 Value::Text("12-34"), '4'},
        EditCase{"YesNoTakesY", Value::Logical(false), "@! Y", K("y"), Value::Logical(true), 'y'},
        EditCase{"YesNoRefusesT", Value::Logical(true), "@K Y", K("tn"), Value::Logical(false),
                 'n'},
        EditCase{"TrueFalseTakesY", Value::Logical(false), "", K("Y"), Value::Logical(true), 'Y'},
        EditCase{"DateDigits", Value::Date(0), "", K("123199"),
                 Value::Date(DayFromCivil(1999, 12, 31)), '9'},
        EditCase{"DateKeepsItsCentury", Value::Date(DayFromCivil(2005, 3, 1)), "",
                 K("0402", {key::kEnter}), Value::Date(DayFromCivil(2005, 4, 2)), key::kEnter},
        EditCase{"EmptyTextTakesNothing", Value::Text(""), "@K!", K("ab", {key::kEnter}),
                 Value::Text(""), key::kEnter},
        EditCase{"ShortVariableGrowsToTheTemplate", Value::Text("*.DBF"), "@K !!!!!!!!",
                 K("a", {key::kEnter}), Value::Text("A       "), key::kEnter},
        EditCase{"TableNumberKeepsItsLayout", Value::Number(25, 3, 0), "@K", K("7", {key::kEnter}),
                 Value::Number(7, 3, 0), key::kEnter},
        EditCase{"PgDnEnds", Value::Text("A"), "", {key::kPgDn}, Value::Text("A"), key::kPgDn},
        EditCase{"TypingOutOfText", Value::Text("A"), "", K("B"), Value::Text("B"), 'B'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GetFieldTest, InvalidDateKeepsTheCursorUntilCorrected) {
  Value d = Value::Date(DayFromCivil(2000, 1, 1));
  int bells = 0;
  ui_.bell = [&] { ++bells; };
  // 13/32/00 is refused; Home and 12/31 make it valid.
  Type("1332");
  // The first Enter is the refused one. Home goes back to the first position, so the four digits
  // that follow replace month and day and leave the year 00 standing.
  Keys({key::kEnter, key::kHome});
  Type("1231");
  Keys({key::kEnter});
  gets_.Read(ui_, {GetValue(0, 0, "D", &d)});
  // The two-digit year 00 is taken as 2000, the century of the date that was there.
  EXPECT_EQ(d.day(), DayFromCivil(2000, 12, 31));
  // The refused Enter rings once, while typing the impossible month and day rings nothing: the
  // date is checked on leaving the field.
  EXPECT_EQ(bells, 1);
}

TEST_F(GetFieldTest, CtrlWAndPgUpEndTheRead) {
  for (int end : {kCtrlW, static_cast<int>(key::kPgUp)}) {
    std::string a = "A", b = "B";
    Keys({end});
    // The key is pressed in the first of two fields, so it has to end the whole form and not move
    // on to B.
    ReadResult r = gets_.Read(ui_, {GetText(0, 0, "A", &a), GetText(1, 0, "B", &b)});
    EXPECT_EQ(r.last_key, end);
    EXPECT_EQ(keys_.remaining(), 0u);
  }
}

// F10 ends only a READ that names it, and then as PgDn does: the typed
// value is taken and VALID runs; elsewhere it is ignored.
TEST_F(GetFieldTest, FinishKeysEndTheReadAsPgDnDoes) {
  for (bool named : {true, false}) {
    std::string a = "OLD", b = "B";
    int valid_runs = 0;
    Type("NEW");
    // Esc is there for the pass in which F10 is ignored. Where F10 ends the READ, Esc stays in the
    // queue, which the count of remaining keys below confirms.
    Keys({key::kF10, key::kEsc});
    std::vector<int> finish;
    if (named) finish.push_back(key::kF10);
    ReadResult r = gets_.Read(
        ui_,
        {GetText(0, 0, "A", &a, "XXXXX", [&] { return ++valid_runs > 0; }), GetText(1, 0, "B", &b)},
        finish);
    EXPECT_EQ(r.last_key, named ? key::kF10 : key::kEsc) << named;
    // An accepted text is padded to the five positions of the template. Esc leaves the variable
    // untouched, with its old length of three.
    EXPECT_EQ(a, named ? "NEW  " : "OLD") << named;
    EXPECT_EQ(valid_runs, named ? 1 : 0) << named;
    EXPECT_EQ(keys_.remaining(), named ? 1u : 0u) << named;
    // Drops an Esc left over from this pass. The queue is assigned in place because keyboard_
    // holds the address of keys_.
    keys_ = QueueKeySource();
  }
}

TEST_F(GetFieldTest, FormMovesBetweenFieldsAndEndsAfterTheLast) {
  int a = 1, b = 2, c = 3;
  std::vector<std::string> visits;
  auto note = [&](const char* name) {
    // The name is copied into the callback, because the parameter is gone when note returns;
    // visits lives on until the READ has ended.
    return [&visits, name] {
      visits.push_back(name);
      return true;
    };
  };
  // Up on the first field stays there; Down, Enter and Up move; Enter on the
  // last field ends the READ.
  Keys({key::kUp, '7', '8', key::kUp, key::kEnter, key::kEnter, '9', key::kEnter});
  ReadResult r = gets_.Read(
      ui_, {GetInt(1, 0, "A", &a, "@K 9", note("A")), GetInt(2, 0, "B", &b, "@K 99", note("B")),
            GetInt(3, 0, "C", &c, "@K 99", note("C"))});
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(c, 9);
  // At least one variable was changed by typing.
  EXPECT_TRUE(r.updated);
  EXPECT_EQ(r.last_key, key::kEnter);
  // '7' filled the one-position field A and moved on by itself.
  EXPECT_EQ(visits, (std::vector<std::string>{"A", "A", "B", "A", "B", "C"}));
  EXPECT_EQ(Row(1, 0, 1), "7");
  // The digit was typed at the left, and the field is redrawn right-aligned once its value is
  // taken.
  EXPECT_EQ(Row(2, 0, 2), " 8");
  EXPECT_EQ(Row(3, 0, 2), " 9");
  EXPECT_EQ(keys_.remaining(), 0u);
}

TEST_F(GetFieldTest, DownOnTheLastFieldEndsTheRead) {
  std::string a = "A";
  // Down past the end leaves the form, whereas Up on the first field stays in it.
  Keys({key::kDown});
  EXPECT_EQ(gets_.Read(ui_, {GetText(0, 0, "A", &a)}).last_key, key::kDown);
}

TEST_F(GetFieldTest, ValidSeesTheTypedValueAndFalseKeepsTheCursor) {
  int start = 1, len = 4;
  std::vector<int> seen;
  // Reads the variable itself, so the typed number must be stored before the VALID runs.
  auto vchkstrt = [&] {
    seen.push_back(start);
    return start != 0;
  };
  // 0 is refused and the cursor stays, so '5' goes into the same field. The next Enter accepts it,
  // and the last one leaves CHKLEN unchanged and ends the form.
  Keys({'0', key::kEnter, '5', key::kEnter, key::kEnter});
  gets_.Read(ui_, {GetInt(14, 52, "CHKSTRT", &start, "@K 999", vchkstrt),
                   GetInt(16, 52, "CHKLEN", &len, "@K 999")});
  EXPECT_EQ(seen, (std::vector<int>{0, 5}));
  EXPECT_EQ(start, 5);
  EXPECT_EQ(len, 4);
}

TEST_F(GetFieldTest, EscAfterARefusedValueBringsBackTheValueAtEntry) {
  int start = 3, len = 4;
  Keys({key::kEnter, '6', key::kEnter});  // start accepted as 3; len 6 refused
  Keys({key::kEsc});
  // The 6 is already in len when the VALID refuses it. Esc must therefore put back the 4 that len
  // held when the cursor entered the field, on the screen too.
  ReadResult r = gets_.Read(ui_, {GetInt(14, 52, "S", &start, "@K 999"),
                                  GetInt(16, 52, "L", &len, "@K 999", [&] { return len <= 5; })});
  EXPECT_EQ(start, 3);
  EXPECT_EQ(len, 4) << "the field being edited keeps its earlier value";
  EXPECT_EQ(r.last_key, key::kEsc);
  EXPECT_EQ(Row(16, 52, 3), "  4");
}

TEST_F(GetFieldTest, EscKeepsValuesAcceptedInOtherFields) {
  int a = 1, b = 2;
  // The 9 is accepted by Enter before the cursor moves to B. Esc then drops the 8 being typed and
  // leaves A alone.
  Keys({'9', key::kEnter, '8', key::kEsc});
  gets_.Read(ui_, {GetInt(0, 0, "A", &a, "@K 99"), GetInt(1, 0, "B", &b, "@K 99")});
  EXPECT_EQ(a, 9);
  EXPECT_EQ(b, 2);
}

TEST_F(GetFieldTest, LastKeyIsTheKeyThatEndedTheRead) {
  std::string a = "A";
  // The VALID waits for a key of its own (a message box).
  auto valid = [&] {
    // Takes the 'q' from the queue and so becomes the keyboard's last key for a moment.
    keyboard_.WaitKey();
    return true;
  };
  Keys({key::kEnter, 'q'});
  gets_.Read(ui_, {GetText(0, 0, "A", &a, "", valid)});
  // The READ has to set the last key again after the VALID; otherwise 'q' would be found here.
  EXPECT_EQ(keyboard_.LastKey(), key::kEnter);
}

TEST_F(GetFieldTest, ColoursCursorAndHotKeysWhileEditing) {
  std::string a = "ABC", b = "XYZ";
  std::vector<uint8_t> a_attr, b_attr;
  std::vector<CursorShape> shapes;
  std::vector<int> cursor_cols;
  // A hot key's action runs while the READ waits and the key does not reach the field, so F2 can
  // look at the screen in the middle of an edit.
  keyboard_.SetHotKey(key::kF2, [&] {
    a_attr.push_back(screen_.Get(3, 10).attr);
    b_attr.push_back(screen_.Get(4, 10).attr);
    shapes.push_back(screen_.cursor_shape());
    cursor_cols.push_back(screen_.cursor_col());
  });
  ui_.insert_shape = CursorShape::kFullBlock;
  screen_.SetCursorShape(CursorShape::kHalfBlock);
  // F2 looks three times: at the start of A in column 10, after Right and Ins in column 11, and at
  // the start of B in column 10 again. The second look finds the insert shape, and the third finds
  // the two fields' colours exchanged.
  Keys({key::kF2, key::kRight, key::kIns, key::kF2, key::kEnter, key::kF2, key::kEnter});
  ReadResult r = gets_.Read(ui_, {GetText(3, 10, "A", &a), GetText(4, 10, "B", &b)});
  EXPECT_EQ(r.last_key, key::kEnter);
  EXPECT_EQ(a_attr, (std::vector<uint8_t>{0x1E, 0x1E, 0x47}));
  EXPECT_EQ(b_attr, (std::vector<uint8_t>{0x47, 0x47, 0x1E}));
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::kHalfBlock, CursorShape::kFullBlock,
                                              CursorShape::kFullBlock}));
  EXPECT_EQ(cursor_cols, (std::vector<int>{10, 11, 10}));
  EXPECT_EQ(screen_.cursor_shape(), CursorShape::kHalfBlock) << "the READ gives the shape back";
  EXPECT_TRUE(gets_.insert_mode()) << "insert mode outlives the READ";
  // No field is being edited any more, so both are back in the unselected colour.
  EXPECT_EQ(screen_.Get(3, 10).attr, 0x47);
  EXPECT_EQ(screen_.Get(4, 10).attr, 0x47);
}

TEST_F(GetFieldTest, ScrollingFieldKeepsTheCursorInItsWindow) {
  std::string path(200, ' ');
  std::string typed;
  for (int i = 0; i < 50; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  std::string window;
  int cursor_col = -1;
  // Looks at the window while the cursor is still in the field, since the field is drawn from its
  // start again when the READ ends.
  keyboard_.SetHotKey(key::kF2, [&] {
    window = Row(16, 6, 48);
    cursor_col = screen_.cursor_col();
  });
  Type(typed);
  Keys({key::kF2, key::kEnter});
  gets_.Read(ui_, {GetText(16, 6, "TMPPATH", &path, "@K!S48")});
  std::string upper = typed;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // 50 characters typed, the cursor on the 51st position: the window shows
  // positions 4 to 51.
  EXPECT_EQ(window, upper.substr(3) + " ");
  // The window starts in column 6, and its 48th and last position is 47 further on.
  EXPECT_EQ(cursor_col, 6 + 47);
  // Typing overwrites blanks, so the variable keeps its length although 48 positions are in view.
  EXPECT_EQ(path.size(), 200u);
  EXPECT_EQ(path.substr(0, 50), upper);
  // Reads one cell more than the window has, to show that nothing was drawn to the right of it.
  EXPECT_EQ(Row(16, 6, 49), upper.substr(0, 48) + " ")
      << "after the READ the field shows its start";
}

// The duplicate-level form: a VALID that lowers the levels below the one
// just typed, keeping the form across the adjustment and redrawing it.
class GetFieldLevelsTest : public GetFieldTest {
 protected:
  // The order matters: save the form, adjust the variables, restore the form and redraw it. Reget
  // works on the READ in force, so calling it before RestGets would leave the old numbers on the
  // screen.
  bool ValDSets() {
    SavedGets saved = gets_.SaveGets();
    names_.push_back(gets_.GetVar());  // nothing in force while saved
    // The limits are applied from the top down, as each depends on the one before. With 7 typed, 9
    // is not below 7, so prob_hi_ becomes 6; prob_lo_ is then above 6 and becomes 6 as well.
    if (exact_lo_ > total_) exact_lo_ = total_;
    if (prob_hi_ >= exact_lo_) prob_hi_ = exact_lo_ - 1;
    if (prob_lo_ > prob_hi_) prob_lo_ = prob_hi_;
    EXPECT_TRUE(gets_.RestGets(saved));
    names_.push_back(gets_.GetVar());
    gets_.Reget();
    return true;
  }
  // The three fields share one VALID, so leaving whichever of them adjusts the whole set. Keys
  // must be queued before the call.
  ReadResult Form() {
    auto valid = [this] { return ValDSets(); };
    return gets_.Read(ui_, {GetInt(7, 43, "OEXACT_LO", &exact_lo_, "@K 999999", valid),
                            GetInt(8, 43, "OPROB_LO", &prob_lo_, "@K 999999", valid),
                            GetInt(8, 52, "OPROB_HI", &prob_hi_, "@K 999999", valid)});
  }
  // The starting values already satisfy the limits in ValDSets, so a change seen afterwards comes
  // from the typed value.
  int total_ = 10, exact_lo_ = 10, prob_lo_ = 9, prob_hi_ = 9;
  std::vector<std::string> names_;
};

TEST_F(GetFieldLevelsTest, TypedValueAboveTheTotalShowsTheTotalAgain) {
  std::string shown_in_field;
  keyboard_.SetHotKey(key::kF2, [&] { shown_in_field = Row(7, 43, 6); });
  Type("12");
  // Enter stores 12, and the VALID lowers it to 10. F2 then reads the first field while the cursor
  // is in the second, and Esc ends the form.
  Keys({key::kEnter, key::kF2, key::kEsc});
  Form();
  EXPECT_EQ(exact_lo_, 10);
  EXPECT_EQ(shown_in_field, "    10");
  // Two names mean one run of the VALID, so Esc ended the READ without running it again.
  EXPECT_EQ(names_, (std::vector<std::string>{"", "OEXACT_LO"}));
}

TEST_F(GetFieldLevelsTest, LoweringExactCarriesTheLevelsBelowAndRedrawsThem) {
  Type("7");
  Keys({key::kEnter, key::kEsc});
  Form();
  EXPECT_EQ(exact_lo_, 7);
  EXPECT_EQ(prob_hi_, 6);
  // Esc was pressed in this field, which the cursor entered after the VALID had lowered it, so the
  // value at entry is 6 and not 9.
  EXPECT_EQ(prob_lo_, 6);
  EXPECT_EQ(Row(8, 43, 6), "     6");
  EXPECT_EQ(Row(8, 52, 6), "     6");
}

TEST_F(GetFieldLevelsTest, RegetPutsTheCorrectedValueIntoTheFieldBeingEdited) {
  // A VALID that corrects and refuses: the cursor stays, the field holds the
  // corrected value, and Enter then takes it.
  bool refused = false;
  auto valid = [&] {
    if (exact_lo_ > total_) exact_lo_ = total_;
    // Called while the field is still being edited, so it must replace the typed 99 in the field
    // as well as on the screen.
    gets_.Reget();
    if (!refused) {
      refused = true;
      return false;
    }
    return true;
  };
  Type("99");
  // The first Enter hands 99 to the VALID, which makes it 10 and refuses. The second hands over
  // the field as Reget left it and is accepted.
  Keys({key::kEnter, key::kEnter});
  ReadResult r = gets_.Read(ui_, {GetInt(7, 43, "OEXACT_LO", &exact_lo_, "@K 999999", valid)});
  EXPECT_EQ(exact_lo_, 10);
  EXPECT_EQ(r.last_key, key::kEnter);
  EXPECT_EQ(Row(7, 43, 6), "    10");
}

TEST_F(GetFieldTest, NestedReadFromAValidAfterSaveGets) {
  int outer = 1, inner = 2;
  std::string outer_shown;
  std::vector<std::string> names;
  auto valid = [&] {
    names.push_back(gets_.GetVar());
    // Takes the outer form out of force, so that the same engine can run another READ before this
    // VALID returns.
    SavedGets saved = gets_.SaveGets();
    EXPECT_FALSE(gets_.reading());
    // The inner field has one position, so the '4' fills it and ends the inner READ without Enter.
    gets_.Read(ui_, {GetInt(10, 0, "INNER", &inner, "@K 9", [&] {
                 names.push_back(gets_.GetVar());
                 return true;
               })});
    // Brings the outer form back after the inner READ has ended, so that GetVar and Reget refer to
    // it again.
    EXPECT_TRUE(gets_.RestGets(saved));
    names.push_back(gets_.GetVar());
    outer = 5;  // changed under the form, then redrawn
    gets_.Reget();
    outer_shown = Row(0, 0, 2);
    return true;
  };
  // Enter leaves the outer field and starts its VALID; the '4' is then taken by the inner READ.
  Keys({key::kEnter, '4'});
  GetField f = GetInt(0, 0, "CHKSTRT", &outer, "@K 99", valid);
  // The index is added to the name that GetVar returns, giving "CHKSTRT[3]".
  f.index = 3;
  gets_.Read(ui_, {f});
  EXPECT_EQ(names, (std::vector<std::string>{"CHKSTRT[3]", "INNER", "CHKSTRT[3]"}));
  EXPECT_EQ(inner, 4);
  // The value set inside the VALID stands: the outer READ does not store the field's earlier 1
  // over it when it ends.
  EXPECT_EQ(outer, 5);
  EXPECT_EQ(outer_shown, " 5");
  EXPECT_FALSE(gets_.reading());
  EXPECT_EQ(gets_.GetVar(), "");
}

TEST_F(GetFieldTest, RestGetsOfAReadThatEndedChangesNothing) {
  // Declared outside the VALID so that it is still there after the READ it belongs to.
  SavedGets saved;
  std::string a = "A";
  Keys({key::kEnter});
  gets_.Read(ui_, {GetText(0, 0, "A", &a, "", [&] {
               saved = gets_.SaveGets();
               // The form is restored before the VALID returns, so the READ can go on and end
               // normally.
               EXPECT_TRUE(gets_.RestGets(saved));
               return true;
             })});
  // The same saved form was accepted a moment ago. Now its READ has ended, so the call reports
  // false and puts nothing in force.
  EXPECT_FALSE(gets_.RestGets(saved));
  EXPECT_FALSE(gets_.reading());
  gets_.Reget();  // no READ in force: nothing to redraw
}

TEST_F(GetFieldTest, EmptyFormReturnsAtOnce) {
  // With no field there is no key to report, so the result carries the last key the keyboard
  // already had.
  keyboard_.SetLastKey('x');
  ReadResult r = gets_.Read(ui_, {});
  EXPECT_EQ(r.last_key, 'x');
  // A form without fields must not wait for a key.
  EXPECT_EQ(keys_.starved(), 0);
}

TEST_F(GetFieldTest, DrawFieldShowsTheValueInTheUnselectedColour) {
  bool yes = true;
  // Draws a field outside a READ: no engine and no keys take part, and the field gets the colour
  // of one that is not being edited.
  DrawField(ui_, GetBool(16, 35, "ANSWER", &yes, "@! Y"));
  EXPECT_EQ(Row(16, 35, 1), "Y");
  EXPECT_EQ(screen_.Get(16, 35).attr, 0x47);
}

}  // namespace
}  // namespace twin
