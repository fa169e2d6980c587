/*
 * Checks the DOS-style helper functions for drives, directories, listings and file specifications
 * against a real temporary tree. The fixture maps D: to an existing directory and E: to a missing
 * one, then hands a DosFs to the helpers, which act on its current drive and directories. Tests
 * that need other mappings change the environment and build a DosFs of their own. The file
 * specification checks work on text alone and need no tree.
 */
#include "platform/fs/dos_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::TempTree;

// The settings are put in the host before the DosFs is built, so it starts on D: at the root.
// host_ is declared before fs_ because fs_ is given its address and must be destroyed first.
class DosKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("d/DATA/OLD");
    tree_.Dir("d/DATA/NEW");
    tree_.Dir("d/DATA/ARC.DIR");
    tree_.Dir("d/DATA/.cache");
    tree_.File("d/DATA/PEOPLE.DBF", "p");
    tree_.File("d/DATA/people2.dbf", "q");
    tree_.File("d/DATA/NOTES", "n");
    tree_.File("d/DATA/.hidden.dbf", "h");
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";E=" + tree_.Path("missing"));
    host_.SetWorkingDirectory(tree_.Path("d"));
    fs_ = std::make_unique<DosFs>(&host_);
  }

  TempTree tree_;
  FaultHost host_{DiskHost()};
  std::unique_ptr<DosFs> fs_;
};

// The path is typed in lower case and reported in the spelling found on disk.
TEST_F(DosKitTest, CurPathEndsInBackslashOnlyAtTheRoot) {
  EXPECT_EQ(CURDRIVE(*fs_), "D:");
  EXPECT_EQ(CURPATH(*fs_), "D:\\");
  ASSERT_TRUE(CHDIR(*fs_, "data\\old"));
  EXPECT_EQ(CURPATH(*fs_), "D:\\DATA\\OLD");
}

TEST_F(DosKitTest, ChdirToMissingDirectoryChangesNothing) {
  ASSERT_TRUE(CHDIR(*fs_, "\\DATA"));
  EXPECT_FALSE(CHDIR(*fs_, "\\NOWHERE"));
  // PEOPLE.DBF does exist in the current directory, so this fails because it is a file.
  EXPECT_FALSE(CHDIR(*fs_, "PEOPLE.DBF"));
  EXPECT_EQ(CURPATH(*fs_), "D:\\DATA");
}

// F: is rooted at d/DATA, so F:\OLD is d/DATA/OLD. Only the directory remembered for F: moves.
TEST_F(DosKitTest, ChdirWithAnotherDriveLeavesTheCurrentDrive) {
  host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";F=" + tree_.Path("d/DATA"));
  DosFs fs(&host_);
  ASSERT_TRUE(CHDIR(fs, "F:\\OLD"));
  EXPECT_EQ(CURDRIVE(fs), "D:");
  EXPECT_EQ(fs.CurrentDir('F'), "OLD");
}

TEST_F(DosKitTest, AllDrivesListsAcceptedLettersOnly) {
  // C is listed though the setting does not name it, and E though its directory is missing. Being
  // listed says nothing about being reachable.
  EXPECT_EQ(ALLDRIVES(*fs_), "CDE");
  host_.SetEnv("TWIN_DRIVES", "A=" + tree_.Path("d") + ";Z=" + tree_.Path("d"));
  DosFs fs(&host_);
  EXPECT_EQ(ALLDRIVES(fs), "ACZ");
}

TEST_F(DosKitTest, IsDriveNeedsAReachableDirectory) {
  EXPECT_TRUE(ISDRIVE(*fs_, "D:"));
  EXPECT_TRUE(ISDRIVE(*fs_, " c"));
  EXPECT_FALSE(ISDRIVE(*fs_, "E:"));  // mapped, but its directory is missing
  EXPECT_FALSE(ISDRIVE(*fs_, "Q"));
  EXPECT_FALSE(ISDRIVE(*fs_, ""));
}

TEST_F(DosKitTest, SdirCountsFilesOrSubdirectories) {
  // PEOPLE.DBF and people2.dbf count, since case is ignored; .hidden.dbf does not. The next
  // pattern adds NOTES, which has no extension, and still leaves directories out.
  EXPECT_EQ(SDIR(*fs_, "\\DATA\\*.DBF", "count"), 2);
  EXPECT_EQ(SDIR(*fs_, "\\DATA\\*.*", "count"), 3);
  // OLD, NEW and ARC.DIR, plus "." and ".."; the hidden one is not seen.
  EXPECT_EQ(SDIR(*fs_, "\\DATA\\*.*", "COUNT", "sub"), 5);
  // The root has no "." and "..".
  EXPECT_EQ(SDIR(*fs_, "\\*.*", "count", "sub"), 1);
  EXPECT_EQ(SDIR(*fs_, "\\NOPE\\*.*", "count"), 0);
  // An option other than "count" gives 0 even though files match.
  EXPECT_EQ(SDIR(*fs_, "\\DATA\\*.*", "list"), 0);
}

TEST_F(DosKitTest, AdirGivesNamesAndAttributesInDirectoryOrder) {
  std::vector<DirEntryInfo> files = ADIR(*fs_, "\\DATA\\*.DBF", false);
  ASSERT_EQ(files.size(), 2u);
  for (const DirEntryInfo& f : files) {
    EXPECT_EQ(f.attributes, "");
    EXPECT_EQ(f.size, 1);
  }

  // The directory picker reads "*." with attributes: names without extension.
  std::vector<DirEntryInfo> noext = ADIR(*fs_, "\\DATA\\*.", true);
  std::vector<std::string> names;
  for (const DirEntryInfo& e : noext) names.push_back(e.name + "/" + e.attributes);
  // The order of a directory is up to the file system, so the expected list is built from the
  // host's own listing. The two dot entries come first. ARC.DIR drops out because it has an
  // extension, and .cache because it is hidden.
  std::vector<HostDirEntry> host_order;
  ASSERT_OK(host_.ListDir(tree_.Path("d/DATA"), &host_order));
  std::vector<std::string> expected = {"./D", "../D"};
  for (const HostDirEntry& h : host_order) {
    if (h.name == "OLD" || h.name == "NEW") expected.push_back(h.name + "/D");
    if (h.name == "NOTES") expected.push_back("NOTES/");
  }
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(ADIR(*fs_, "\\NOPE\\*.*", true).empty());
}

struct SpecCase {
  const char* name;
  std::string text;
  bool ok;
};

class IsFileSpecTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(IsFileSpecTest, Rule) {
  EXPECT_EQ(ISFILESPEC(GetParam().text), GetParam().ok) << GetParam().text;
}

// What follows the first dot decides several cases: "A.B.C" has three characters there and passes,
// "PEOPLE.DBFX" has four and "C:\DATA.OLD\X" five, and both fail. The high byte is a separate
// literal because a hex escape would otherwise take in the B and C after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, IsFileSpecTest,
    ::testing::Values(SpecCase{"Pattern", "*.DBF", true}, SpecCase{"Name", "PEOPLE.DBF", true},
                      SpecCase{"NoExtension", "PEOPLE", true},
                      SpecCase{"OneCharExtension", "A.B", true},
                      SpecCase{"Wildcards", "P?OPLE*.D?F", true},
                      SpecCase{"DriveAndPath", "C:\\DATA\\*.DBF", true},
                      SpecCase{"Empty", "", false}, SpecCase{"Blank", "A B.DBF", false},
                      SpecCase{"Control", "A\tB", false}, SpecCase{"Quote", "A\".DBF", false},
                      SpecCase{"Slash", "C:/X.DBF", false}, SpecCase{"Bracket", "A[1].DBF", false},
                      SpecCase{"CloseBracket", "A].DBF", false}, SpecCase{"Pipe", "A|B", false},
                      SpecCase{"Less", "A<B", false}, SpecCase{"Greater", "A>B", false},
                      SpecCase{"Plus", "A+B", false}, SpecCase{"Equals", "A=B", false},
                      SpecCase{"Semicolon", "A;B", false}, SpecCase{"Comma", "A,B", false},
                      SpecCase{"TrailingDot", "PEOPLE.", false},
                      SpecCase{"LongExtension", "PEOPLE.DBFX", false},
                      SpecCase{"DotInDirectory", "C:\\DATA.OLD\\X", false},
                      SpecCase{"TwoDotsNearTheEnd", "A.B.C", true},
                      SpecCase{"HighByte",
                               "\x8E"
                               "BC.DBF",
                               true}),
    [](const ::testing::TestParamInfo<SpecCase>& i) { return std::string(i.param.name); });

TEST(KitQueriesTest, IsCommit) { EXPECT_TRUE(ISCOMMIT()); }

}  // namespace
}  // namespace twin
