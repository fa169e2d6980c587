/*
 * Drives RPT_NAME, which asks for a report file name, creates the file and leaves its handle in
 * session.rpt_handle. The tests queue the answers first, call it once, then check the returned
 * flag, the name passed by reference, the handle and the directory itself. Typed paths start with
 * cs.dos_dir, while File() reaches the same directory through the host's own path. On success the
 * name and handle are set; on Esc, an empty name or a failed create the result is false and the
 * handle 0.
 */
#include "options/rpt_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/keyboard.h"
#include "session/control_set.h"

namespace twin {
namespace {

// Brings a name to the fixed 225 characters that RPT_NAME's caller passes in; a longer one would
// be cut.
std::string Padded(std::string s) {
  s.resize(225, ' ');
  return s;
}

std::string RTrim(std::string s) {
  // For an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct RptNameTest : ::testing::Test {
  ControlSet cs{false};
  // The directory as the upper-casing input field gives it back.
  std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  App& app() { return cs.app(); }
  QueueKeySource& keys() { return cs.t.keys; }
  std::filesystem::path File(const char* name) { return cs.dir / name; }
  void Type(const std::string& text) {
    keys().AddText(text);
    keys().Add(key::kEnter);
  }
};

TEST_F(RptNameTest, CreatesTheNamedFileAndKeepsItOpen) {
  std::string name = Padded("OLD.TXT");
  cs.t.Pattern();
  const std::string screen = cs.ScreenText();
  Type(cs.dos_dir + "new.txt");
  EXPECT_TRUE(RPT_NAME(app(), name));
  // Nothing of the OLD.TXT passed in may remain, and the name keeps its full padded length.
  EXPECT_EQ(RTrim(name), Upper(cs.dos_dir) + "NEW.TXT");  // upper-cased by the picture
  EXPECT_EQ(name.size(), 225u);
  EXPECT_NE(app().session.rpt_handle, 0);
  EXPECT_TRUE(std::filesystem::exists(File("NEW.TXT")));
  EXPECT_EQ(std::filesystem::file_size(File("NEW.TXT")), 0u);
  EXPECT_GE(cs.Seen("Enter name of file to write report to:"), 1);
  EXPECT_EQ(cs.ScreenText(), screen);
  EXPECT_EQ(keys().starved(), 0);
}

TEST_F(RptNameTest, EscReturnsFalseKeepsTheNameAndHidesTheEsc) {
  std::string name = Padded("KEEP.TXT");
  // A character is typed before Esc to show that the edit is dropped and not copied into name.
  keys().AddText("X");
  keys().Add(key::kEsc);
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(RTrim(name), "KEEP.TXT");
  EXPECT_EQ(app().session.rpt_handle, 0);
  // The Esc is hidden behind a blank, so the caller does not act on it a second time.
  EXPECT_EQ(cs.t.keyboard.LastKey(), ' ');
  EXPECT_EQ(cs.t.keyboard.NextKey(), 0);
  EXPECT_FALSE(std::filesystem::exists(File("KEEP.TXT")));
}

TEST_F(RptNameTest, EnterOnAnEmptyNameCreatesNothing) {
  std::string name = Padded("");
  keys().Add(key::kEnter);
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(app().session.rpt_handle, 0);
  // Checks the whole directory, so a file created under any name would be noticed.
  EXPECT_TRUE(std::filesystem::is_empty(cs.dir));
}

TEST_F(RptNameTest, ExistingFileCanBeOverwritten) {
  { std::ofstream(File("R.TXT")) << "old report"; }
  std::string name = Padded("");
  Type(cs.dos_dir + "R.TXT");
  keys().Add(key::kEnter);  // "Overwrite"
  EXPECT_TRUE(RPT_NAME(app(), name));
  const std::string full = Upper(cs.dos_dir) + "R.TXT";
  // A path over 54 characters is shown as "..." and its last 51, again 54 in all; one of 60 loses
  // its first 9.
  const std::string shown = full.size() <= 54 ? full : "..." + full.substr(full.size() - 51);
  EXPECT_GE(cs.Seen(shown + " Already exists."), 1);
  EXPECT_EQ(std::filesystem::file_size(File("R.TXT")), 0u);
  EXPECT_NE(app().session.rpt_handle, 0);
}

TEST_F(RptNameTest, ChangeNameAsksAgainWithTheNameFilledIn) {
  { std::ofstream(File("R.TXT")) << "old report"; }
  std::string name = Padded("");
  Type(cs.dos_dir + "R.TXT");
  keys().Add(key::kRight);  // "Change name"
  keys().Add(key::kEnter);
  // End moves behind the typed name, three backspaces take off "TXT", and "LST" turns R.TXT into
  // R.LST.
  keys().Add(key::kEnd);  // the name as typed is still there
  keys().Add(key::kBackspace);
  keys().Add(key::kBackspace);
  keys().Add(key::kBackspace);
  keys().AddText("LST");
  keys().Add(key::kEnter);
  EXPECT_TRUE(RPT_NAME(app(), name));
  EXPECT_EQ(RTrim(name), Upper(cs.dos_dir) + "R.LST");
  // Ten bytes is the length of "old report", so the existing file was not truncated when the name
  // was changed.
  EXPECT_EQ(std::filesystem::file_size(File("R.TXT")), 10u);
  EXPECT_TRUE(std::filesystem::exists(File("R.LST")));
  EXPECT_EQ(keys().starved(), 0);
}

TEST_F(RptNameTest, FailedCreateReturnsFalseWithoutAHandle) {
  std::string name = Padded("");
  app().session.rpt_handle = 0;
  // The directory NO_DIR does not exist, so the create fails; no key is queued beyond the Enter
  // that ends the name.
  Type(cs.dos_dir + "NO_DIR\\R.TXT");
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_EQ(keys().starved(), 0);
}

}  // namespace
}  // namespace twin
