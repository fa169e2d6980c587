/*
 * Runs the directory picker DIRPIK and the drive picker PICK_DRIVE with queued keys over a small
 * temporary tree mapped as a DOS drive. The fixture builds the tree and the drive mapping, then a
 * ControlSet on top of them; a test queues its keys, calls a picker and checks the result, the
 * current drive or path and the screens seen at the waits. DIRPIK hands back a path and leaves the
 * current directory alone, whereas PICK_DRIVE changes the current drive itself.
 */
#include "selection/pickers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/dos_kit.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// Control tables on C: as ControlSet makes them, plus drive D: over a small
// directory tree and drive E: mapped to a directory that is not there (a
// drive that does not answer).
//   D:\ALPHA\SUB1  D:\ALPHA\SUB2  D:\beta  D:\GAMMA.OLD  D:\X.DBF
class PickersTest : public ::testing::Test {
 protected:
  explicit PickersTest(World world = World::kToday) {
    // The process id keeps test programs that run side by side apart, and the counter does the
    // same for the fixtures within one program.
    static std::atomic<int> serial{0};
    tree_ = fs::temp_directory_path() /
            ("twin_pick_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(tree_);
    for (const char* d : {"ALPHA/SUB1", "ALPHA/SUB2", "beta", "GAMMA.OLD"})
      fs::create_directories(tree_ / d);
    // A plain file in the root, there to show that the directory lines leave files out.
    std::ofstream(tree_ / "X.DBF") << "x";
    // Put into the host's environment before the ControlSet is built on it, so the session has
    // both drives from its start. The directory for E: is never created.
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.string() + ";E=" + tree_.string() + "_missing");
    cs_ = std::make_unique<ControlSet>(true, &host_, world);
  }
  ~PickersTest() override {
    // The session goes first, so that it is no longer using the tree when the tree is deleted.
    cs_.reset();
    fs::remove_all(tree_);
  }
  App& app() { return cs_->app(); }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) cs_->t.keys.Add(k);
  }
  void OnDriveD() {
    // An ASSERT in a helper returns only from the helper, so after a failure here the calling test
    // still runs on.
    app().files->SETDRIVE("D");
    ASSERT_EQ(CURDRIVE(*app().fs), "D:");
  }

  // Declared before cs_, which is given its address, so the host is destroyed after the session.
  FaultHost host_{DiskHost()};
  fs::path tree_;
  std::unique_ptr<ControlSet> cs_;
};

struct LinesCase {
  const char* name;
  const char* currdir;
  std::vector<std::string> lines;
};

class DirLinesTest : public PickersTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(DirLinesTest, NavigationLinesThenSubdirectoriesWithoutExtension) {
  OnDriveD();
  EXPECT_EQ(DirLines(app(), GetParam().currdir), GetParam().lines);
}

// Below the root the first line is the parent and the second the directory itself; the root has
// just the one line for both. GAMMA.OLD is missing because its name has an extension. The last
// case shows that the line repeats the spelling passed in, not the name on disk.
INSTANTIATE_TEST_SUITE_P(
    Dirs, DirLinesTest,
    ::testing::Values(
        LinesCase{"Root", "\\", {"\\", "\\ALPHA", "\\beta"}},
        LinesCase{"BelowRoot", "\\ALPHA\\", {"\\", "\\ALPHA", "\\ALPHA\\SUB1", "\\ALPHA\\SUB2"}},
        LinesCase{"TwoDown", "\\ALPHA\\SUB1\\", {"\\ALPHA", "\\ALPHA\\SUB1"}},
        LinesCase{"OtherSpelling", "\\Beta\\", {"\\", "\\Beta"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WalkCase {
  const char* name;
  std::vector<int> keys;
  const char* result;
};

class DirPikWalkTest : public PickersTest, public ::testing::WithParamInterface<WalkCase> {};

// The result is the directory last opened with Enter, not the one under the bar: Down and F10
// alone give an empty string although the bar is on \ALPHA. Esc gives an empty string even after
// an Enter.
TEST_P(DirPikWalkTest, ReturnsTheDirectoryLastEntered) {
  OnDriveD();
  for (int k : GetParam().keys) cs_->t.keys.Add(k);
  const std::string before = SAVESCREEN(cs_->t.ui);
  EXPECT_EQ(DIRPIK(app()), GetParam().result);
  EXPECT_EQ(SAVESCREEN(cs_->t.ui), before);
  EXPECT_EQ(cs_->t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DirPikWalkTest,
    ::testing::Values(
        WalkCase{"F10BeforeAnyEnter", {key::kDown, key::kF10}, ""},
        WalkCase{"EscAfterEnter", {key::kDown, key::kEnter, key::kEsc}, ""},
        WalkCase{"EnterThenF10", {key::kDown, key::kEnter, key::kF10}, "\\ALPHA"},
        // In \ALPHA the bar stays on line 2 (the directory itself); one down is SUB1.
        WalkCase{"TwoLevels",
                 {key::kDown, key::kEnter, key::kDown, key::kEnter, key::kF10},
                 "\\ALPHA\\SUB1"},
        WalkCase{
            "ParentClimbsOneLevel",
            {key::kDown, key::kEnter, key::kDown, key::kEnter, key::kHome, key::kEnter, key::kF10},
            "\\ALPHA"},
        WalkCase{"ItselfReadsAgain",
                 {key::kDown, key::kEnter, key::kEnter, key::kEnter, key::kF10},
                 "\\ALPHA"},
        WalkCase{"RootLineReadsTheRoot", {key::kEnter, key::kF10}, "\\"},
        // Every line begins with a backslash, so a letter finds none and the bar stays.
        WalkCase{"LetterFindsNoLine", {'b', key::kEnter, key::kF10}, "\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickersTest, DirectoryListStartsAtTheRootWhateverTheCurrentDirectory) {
  OnDriveD();
  ASSERT_TRUE(CHDIR(*app().fs, "\\ALPHA\\SUB1"));
  // The first line at the root is "\" (in a subdirectory it would be the parent).
  Keys({key::kEnter, key::kF10});
  EXPECT_EQ(DIRPIK(app()), "\\");
  // Walking the list and choosing "\" must not move the current directory of the drive.
  EXPECT_EQ(CURPATH(*app().fs), "D:\\ALPHA\\SUB1");
}

TEST_F(PickersTest, DirectoryPickerShowsTheDirectoryEnteredAfterItsPrompt) {
  OnDriveD();
  Keys({key::kDown, key::kEnter, key::kF10});
  DIRPIK(app());
  // The screen at the wait for F10: the entered directory stands after the prompt.
  const std::string& at_f10 = cs_->seen.back();
  const std::string row6 = at_f10.substr(6 * 81, 80);
  EXPECT_EQ(row6.substr(12, 29), "F10 to select this directory:");
  // The path is padded to 23 columns.
  EXPECT_EQ(row6.substr(44, 23), "\\ALPHA                 ");
  // Seen counts the screens that show the text, so equality with the number of screens means the
  // help line was there at each wait.
  EXPECT_EQ(cs_->Seen("[ENTER] to view SUBDIRECTORIES, [ESC] to abort."),
            static_cast<int>(cs_->seen.size()));
  EXPECT_EQ(at_f10.find("GAMMA"), std::string::npos);
}

struct DriveCase {
  const char* name;
  std::vector<int> keys;  // the list keys; a message is closed by one more key
  const char* drive;      // current drive afterwards
  const char* message;    // "" when none
};

class PickDriveTest : public PickersTest, public ::testing::WithParamInterface<DriveCase> {};

// The loop expects the message of the case exactly once and the other one not at all; with an
// empty message both counts must be 0. The drive is C: at the start, so a case that ends on C:
// shows that nothing was changed.
TEST_P(PickDriveTest, ChangesToAReadyDriveOnly) {
  const DriveCase& c = GetParam();
  for (int k : c.keys) cs_->t.keys.Add(k);
  ASSERT_EQ(CURDRIVE(*app().fs), "C:");
  const std::string before = SAVESCREEN(cs_->t.ui);
  PICK_DRIVE(app());
  EXPECT_EQ(CURDRIVE(*app().fs), c.drive);
  for (const char* m : {"Can't change to the current drive!", "Drive E: not ready...."})
    EXPECT_EQ(cs_->Seen(m), std::string(m) == c.message ? 1 : 0) << m;
  EXPECT_EQ(SAVESCREEN(cs_->t.ui), before);
  EXPECT_EQ(cs_->t.keys.starved(), 0);
}

// The list holds C:, D: and E: in that order, so Down reaches D: and End reaches E:. F10 does not
// choose a drive here; like Esc it leaves without a change.
INSTANTIATE_TEST_SUITE_P(
    Drives, PickDriveTest,
    ::testing::Values(
        DriveCase{"ReadyDrive", {key::kDown, key::kEnter}, "D:", ""},
        DriveCase{"CurrentDrive", {key::kEnter, ' '}, "C:", "Can't change to the current drive!"},
        DriveCase{"NotReady", {key::kEnd, key::kEnter, ' '}, "C:", "Drive E: not ready...."},
        DriveCase{"Esc", {key::kDown, key::kEsc}, "C:", ""},
        DriveCase{"F10", {key::kDown, key::kF10}, "C:", ""},
        DriveCase{"LetterJump", {'d', key::kEnter}, "D:", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickersTest, DriveListShowsAsManyLettersAsDosAccepts) {
  Keys({key::kEsc});
  PICK_DRIVE(app());
  // E: counts although its directory does not exist: it is listed like the others and turned down
  // only when chosen. The row after it must be blank.
  ASSERT_EQ(app().files->DRIVES(), 3);
  const std::string& shown = cs_->seen.back();
  auto cell = [&shown](int row, int col, int len) { return shown.substr(row * 81 + col, len); };
  EXPECT_EQ(cell(9, 56, 3), "C: ");
  EXPECT_EQ(cell(10, 56, 3), "D: ");
  EXPECT_EQ(cell(11, 56, 3), "E: ");
  EXPECT_EQ(cell(12, 56, 3), "   ");
  EXPECT_EQ(cell(4, 11, 16), "[ Drive Change ]");
  EXPECT_EQ(cell(8, 11, 41), "or [ESC] to abort and return to the menu.");
}

// The two pickers as whole screens over the pattern (tests/golden).
class PickersGoldenTest : public PickersTest {
 protected:
  PickersGoldenTest() : PickersTest(World::kFixed) {}
};

TEST_F(PickersGoldenTest, DirectoryPicker) {
  OnDriveD();
  // Laid down after the drive change and before the picker, so the golden screen holds the pattern
  // wherever the picker does not draw.
  cs_->t.Pattern();
  Keys({key::kEsc});
  DIRPIK(app());
  ASSERT_FALSE(cs_->screens.empty());
  ExpectGoldenScreen("selection/dirpik", cs_->screens[0]);
}

TEST_F(PickersGoldenTest, DrivePicker) {
  cs_->t.Pattern();
  Keys({key::kEsc});
  PICK_DRIVE(app());
  ASSERT_FALSE(cs_->screens.empty());
  ExpectGoldenScreen("selection/pick_drive", cs_->screens[0]);
}

}  // namespace
}  // namespace twin
