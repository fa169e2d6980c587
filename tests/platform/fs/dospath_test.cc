/*
 * Checks how DOS paths are turned into host paths and back, using a temporary tree with two mapped
 * drives. Each test arranges files and settings first and then builds a DosFs, through which drive
 * selection, current directories, name resolution and searches are exercised. Names are matched
 * without regard to case on a host that tells case apart, so many tests are about which of several
 * candidates is taken. Further groups cover wildcard matching, code page 437 names, file identity
 * and the mapping of host errors to DOS numbers. The last test limits the number of host look-ups.
 */
#include "platform/fs/dospath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::TempTree;

// Drive D: is <tmp>/d and E: is <tmp>/e; the program starts in D:\SALES.
class DosFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("d/SALES/2024");
    tree_.Dir("e/Tables");
    tree_.File("d/SALES/Report.txt", "r");
    tree_.File("d/README", "x");
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";E=" + tree_.Path("e"));
    host_.SetWorkingDirectory(tree_.Path("d/SALES"));
  }
  // Called after a test has changed the drive setting or working directory, so that the new object
  // starts from them. The object is given the address of host_, so it must not outlive the
  // fixture.
  std::unique_ptr<DosFs> MakeFs() { return std::make_unique<DosFs>(&host_); }

  TempTree tree_;
  FaultHost host_{DiskHost()};
};

// C: needs no entry in TWIN_DRIVES, and drive letters may be given in either case. Refusing F:
// leaves D: selected.
TEST_F(DosFsTest, CIsTheHostRootAndOnlyMappedLettersAreAccepted) {
  auto fs = MakeFs();
  EXPECT_EQ(fs->DriveRoot('C'), "/");
  EXPECT_EQ(fs->DriveRoot('d'), tree_.Path("d"));
  EXPECT_TRUE(fs->DriveAccepted('E'));
  EXPECT_FALSE(fs->DriveAccepted('A'));
  EXPECT_FALSE(fs->DriveAccepted('F'));
  EXPECT_FALSE(fs->DriveAccepted('1'));
  EXPECT_FALSE(fs->SelectDrive('F'));
  EXPECT_EQ(fs->current_drive(), 'D');
  EXPECT_TRUE(fs->setting_problems().empty());
}

TEST_F(DosFsTest, BadDriveEntriesAreReportedAndSkipped) {
  host_.SetEnv("TWIN_DRIVES", " g = " + tree_.Path("e") + " ;XY=/tmp;H=relative;;I");
  auto fs = MakeFs();
  EXPECT_EQ(fs->DriveRoot('G'), tree_.Path("e"));
  EXPECT_FALSE(fs->DriveAccepted('H'));
  EXPECT_FALSE(fs->DriveAccepted('I'));
  // The three problems are XY, which is not a single letter, H, whose path is relative, and I,
  // which has no path. The empty piece between the two semicolons is not counted, and the blanks
  // around the G entry are accepted.
  EXPECT_EQ(fs->setting_problems().size(), 3u);
}

TEST_F(DosFsTest, StartsInTheWorkingDirectoryOnItsDrive) {
  auto fs = MakeFs();
  EXPECT_EQ(fs->current_drive(), 'D');
  EXPECT_EQ(fs->CurrentDir('D'), "SALES");
  // An empty string means the root of an accepted drive, while no value at all means the drive is
  // not accepted.
  EXPECT_EQ(fs->CurrentDir('E'), "");
  EXPECT_EQ(fs->CurrentDir('F'), std::nullopt);
}

// The working directory lies below both mappings. S: has the longer one and becomes the current
// drive, with the rest of the path, 2024, as its directory; D: then starts at its root.
TEST_F(DosFsTest, LongestMappingHoldingTheWorkingDirectoryWins) {
  host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";S=" + tree_.Path("d/SALES"));
  host_.SetWorkingDirectory(tree_.Path("d/SALES/2024"));
  auto fs = MakeFs();
  EXPECT_EQ(fs->current_drive(), 'S');
  EXPECT_EQ(fs->CurrentDir('S'), "2024");
  EXPECT_EQ(fs->CurrentDir('D'), "");
}

TEST_F(DosFsTest, WorkingDirectoryOutsideEveryMappingIsOnC) {
  host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d"));
  host_.SetWorkingDirectory(tree_.Path("e/Tables"));
  auto fs = MakeFs();
  EXPECT_EQ(fs->current_drive(), 'C');
  // A current directory is given without a leading backslash, so the first slash of the host path
  // is dropped before the others are turned round.
  std::string expected = tree_.Path("e/Tables").substr(1);
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(fs->CurrentDir('C'), expected);
}

struct ResolveCase {
  std::string name;
  std::string dos_path;
  // 0 is success. In these cases 3 means the path cannot be followed and 15 that the drive is not
  // accepted.
  int error;
  std::string host_rel;  // below the tree; "" when error
  // A missing last component is not an error: Resolve returns 0 with a usable host path, so that a
  // file can be created there. Callers have to look at this flag to know whether the file is
  // there.
  bool exists;
};

class ResolveTest : public DosFsTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, Resolves) {
  const ResolveCase& c = GetParam();
  auto fs = MakeFs();
  DosResolved r;
  ASSERT_EQ(fs->Resolve(c.dos_path, &r), c.error);
  // After an error the result is not examined, so the cases promise nothing about its contents.
  if (c.error != 0) return;
  EXPECT_EQ(r.host_path, tree_.Path(c.host_rel));
  EXPECT_EQ(r.stat.exists, c.exists);
}

// Relative cases start from D:\SALES. With "..\..\..\..\README" the first step reaches the root
// and the other three stay there, which leaves D:\README. "E:TABLES" is found because the current
// directory of E: is still its root. The ControlByte text gives its length explicitly, since a
// plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    ::testing::Values(
        ResolveCase{"RelativeToCurrentDir", "REPORT.TXT", 0, "d/SALES/Report.txt", true},
        ResolveCase{"AbsoluteOnCurrentDrive", "\\README", 0, "d/README", true},
        ResolveCase{"OtherDrive", "e:\\tables", 0, "e/Tables", true},
        ResolveCase{"DriveRelative", "E:TABLES", 0, "e/Tables", true},
        ResolveCase{"ForwardSlashIsBackslash", "D:/sales/report.txt", 0, "d/SALES/Report.txt",
                    true},
        ResolveCase{"DotAndDotDot", "..\\SALES\\.\\2024", 0, "d/SALES/2024", true},
        ResolveCase{"DotDotStopsAtRoot", "..\\..\\..\\..\\README", 0, "d/README", true},
        ResolveCase{"TrailingDotIsNoExtension", "\\README.", 0, "d/README", true},
        ResolveCase{"MissingLastKeepsSpelling", "New.Dbf", 0, "d/SALES/New.Dbf", false},
        ResolveCase{"MissingDirectoryOnTheWay", "\\NOPE\\X.DBF", 3, "", false},
        ResolveCase{"FileUsedAsDirectory", "\\README\\X", 3, "", false},
        ResolveCase{"DriveDosDoesNotAccept", "Q:\\X", 15, "", false},
        ResolveCase{"NotADriveLetter", "1:\\X", 15, "", false},
        ResolveCase{"EmptyPath", "", 3, "", false},
        ResolveCase{"ControlByte", std::string("A\0B", 3), 3, "", false},
        ResolveCase{"WildcardInDirectory", "\\S*\\X", 3, "", false}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });

// Both files can exist side by side only on a host that tells letter case apart. Each spelling
// must reach its own file, whichever the directory lists first.
TEST_F(DosFsTest, ExactSpellingWinsOverCaseVariant) {
  tree_.File("e/data.dbf", "lower");
  tree_.File("e/DATA.DBF", "upper");
  auto fs = MakeFs();
  DosResolved r;
  ASSERT_EQ(fs->Resolve("E:\\DATA.DBF", &r), 0);
  EXPECT_EQ(r.host_path, tree_.Path("e/DATA.DBF"));
  ASSERT_EQ(fs->Resolve("E:\\data.dbf", &r), 0);
  EXPECT_EQ(r.host_path, tree_.Path("e/data.dbf"));
}

TEST_F(DosFsTest, WithoutExactSpellingTheFirstVariantInDirectoryOrderWins) {
  tree_.File("e/data.dbf", "lower");
  tree_.File("e/DATA.DBF", "upper");
  auto fs = MakeFs();
  std::vector<HostDirEntry> entries;
  ASSERT_OK(host_.ListDir(tree_.Path("e"), &entries));
  // The listing order belongs to the file system, so the test finds out which twin comes first
  // instead of assuming one.
  std::string first;
  for (const HostDirEntry& e : entries) {
    if (e.name == "data.dbf" || e.name == "DATA.DBF") {
      first = e.name;
      break;
    }
  }
  DosResolved r;
  ASSERT_EQ(fs->Resolve("E:\\Data.Dbf", &r), 0);
  EXPECT_EQ(r.host_path, tree_.Path("e/" + first));
}

// The entries a name stands for alike, for a caller that must not take
// the lookup's choice: only where two or more differ just in letter case,
// at the first component where they do (a directory as much as a name).
TEST_F(DosFsTest, CaseTwinsAreTheEntriesOfTheFirstComponentThatSeveralMatch) {
  tree_.File("e/data.dbf", "lower");
  tree_.File("e/DATA.DBF", "upper");
  tree_.File("e/Tables/ONE.DBF", "one");
  tree_.File("e/TABLES/ONE.DBF", "other");
  tree_.File("e/Tables/only.dbf", "only");
  auto fs = MakeFs();
  using Paths = std::set<std::string>;
  // Results are compared as sets because their order is not part of what is checked.
  auto twins = [&](const char* dos) {
    const std::vector<std::string> v = fs->CaseTwins(dos);
    return Paths(v.begin(), v.end());
  };
  const Paths data = {tree_.Path("e/data.dbf"), tree_.Path("e/DATA.DBF")};
  const Paths dirs = {tree_.Path("e/Tables"), tree_.Path("e/TABLES")};
  EXPECT_EQ(twins("E:\\DATA.DBF"), data);  // spelled as one of them
  EXPECT_EQ(twins("E:\\Data.Dbf"), data);
  // Both directories hold a ONE.DBF, but the answer stops at the directories, the first component
  // that is ambiguous.
  EXPECT_EQ(twins("E:\\TABLES\\ONE.DBF"), dirs);
  // only.dbf exists in just one of the two directories, yet both are still reported: a later
  // component does not settle an earlier doubt.
  EXPECT_EQ(twins("E:/tables/only.dbf"), dirs);
  EXPECT_EQ(twins("E:\\Tables"), dirs);
  EXPECT_TRUE(twins("D:\\SALES\\REPORT.TXT").empty());  // one entry in any case
  EXPECT_TRUE(twins("E:\\MISSING.DBF").empty());
  EXPECT_TRUE(twins("E:\\NO_DIR\\DATA.DBF").empty());
  EXPECT_TRUE(twins("Q:\\DATA.DBF").empty());
  EXPECT_TRUE(twins("").empty());
}

// Two host paths are one file by identity, links and spellings of the
// directory included; a file not made yet is the same name in the same
// directory.
TEST_F(DosFsTest, SameHostFileKnowsAFileByItsIdentity) {
  tree_.File("e/a.txt", "a");
  tree_.File("e/b.txt", "b");
  // The hard link is a second name for the same file, the first symbolic link leads to that file,
  // and the second makes d/to_e another way into directory e.
  ASSERT_EQ(::link(tree_.Path("e/a.txt").c_str(), tree_.Path("e/hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink(tree_.Path("e/a.txt").c_str(), tree_.Path("e/soft.txt").c_str()), 0);
  ASSERT_EQ(::symlink(tree_.Path("e").c_str(), tree_.Path("d/to_e").c_str()), 0);
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // For files not made yet the directory is compared by identity and the name letter by letter:
  // e/new.txt equals d/to_e/new.txt but not e/NEW.TXT. An existing file is never the same as a
  // missing one in these cases.
  for (const Case& c : {Case{"e/a.txt", "e/a.txt", true}, Case{"e/a.txt", "e/hard.txt", true},
                        Case{"e/a.txt", "e/soft.txt", true},
                        Case{"e/a.txt", "e/Tables/../a.txt", true},
                        Case{"e/a.txt", "d/to_e/a.txt", true}, Case{"e/a.txt", "e/b.txt", false},
                        Case{"e/new.txt", "d/to_e/new.txt", true},
                        Case{"e/new.txt", "e/NEW.TXT", false}, Case{"e/new.txt", "d/new.txt", false},
                        Case{"e/a.txt", "e/new.txt", false}}) {
    EXPECT_EQ(SameHostFile(host_, tree_.Path(c.a), tree_.Path(c.b)), c.same) << c.a << " " << c.b;
    // The answer must not depend on which path is given first.
    EXPECT_EQ(SameHostFile(host_, tree_.Path(c.b), tree_.Path(c.a)), c.same) << c.b << " " << c.a;
  }
  EXPECT_FALSE(SameHostFile(host_, "", tree_.Path("e/a.txt")));
}

TEST_F(DosFsTest, EachDriveKeepsItsOwnCurrentDirectory) {
  auto fs = MakeFs();
  // Changing the directory of E: leaves D: current, as in DOS; it takes SelectDrive to move there.
  ASSERT_EQ(fs->ChangeDir("E:\\TABLES"), 0);
  EXPECT_EQ(fs->current_drive(), 'D');
  EXPECT_EQ(fs->CurrentDir('E'), "Tables");  // the host's spelling
  EXPECT_EQ(fs->CurrentDir('D'), "SALES");
  ASSERT_TRUE(fs->SelectDrive('e'));
  DosResolved r;
  ASSERT_EQ(fs->Resolve("X.DBF", &r), 0);
  EXPECT_EQ(r.host_path, tree_.Path("e/Tables/X.DBF"));
  // These paths are now looked up on E:, the selected drive, which has neither name. A failed
  // change keeps the directory that was set before.
  EXPECT_EQ(fs->ChangeDir("\\NOPE"), 3);
  EXPECT_EQ(fs->ChangeDir("\\README"), 3);
  EXPECT_EQ(fs->CurrentDir('E'), "Tables");
  EXPECT_EQ(fs->ChangeDir("Z:\\"), 15);
}

// The root of C: holds every absolute host path, so a path on D: or E: fits two mappings and the
// longer one must win. Only the path outside both falls to C:. A relative host path has no DOS
// form.
TEST_F(DosFsTest, DosPathOfHostUsesTheLongestMapping) {
  auto fs = MakeFs();
  EXPECT_EQ(fs->DosPathOfHost(tree_.Path("d/SALES/Report.txt")), "D:\\SALES\\Report.txt");
  EXPECT_EQ(fs->DosPathOfHost(tree_.Path("e")), "E:\\");
  EXPECT_EQ(fs->DosPathOfHost("/usr/bin/ls"), "C:\\usr\\bin\\ls");
  EXPECT_EQ(fs->DosPathOfHost("relative/path"), std::nullopt);
}

struct WildCase {
  std::string name;
  std::string pattern;
  std::string file;
  bool match;
};

class WildTest : public ::testing::TestWithParam<WildCase> {};

TEST_P(WildTest, Matches) {
  EXPECT_EQ(DosWildMatch(GetParam().pattern, GetParam().file), GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, WildTest,
    ::testing::Values(WildCase{"StarDotDbf", "*.DBF", "people.dbf", true},
                      WildCase{"StarDotDbfOtherExt", "*.DBF", "people.ntx", false},
                      WildCase{"StarDotDbfNoExt", "*.DBF", "people", false},
                      WildCase{"StarDotStarAll", "*.*", "people.dbf", true},
                      WildCase{"StarDotStarNoExt", "*.*", "README", true},
                      WildCase{"StarDotNoExtOnly", "*.", "README", true},
                      WildCase{"StarDotRejectsExt", "*.", "people.dbf", false},
                      WildCase{"NoDotMeansNoExt", "*", "people.dbf", false},
                      WildCase{"QuestionOne", "T?ST.*", "TEST.TXT", true},
                      WildCase{"QuestionNotNone", "T?ST.*", "TST.TXT", false},
                      WildCase{"TrailingQuestionMatchesEnd", "AB??.*", "AB.TXT", true},
                      WildCase{"CaseIgnored", "t?st.D*", "TEST.dbf", true},
                      WildCase{"StarEndsItsPart", "A*Z.DBF", "ABC.DBF", true},
                      WildCase{"ExactName", "PEOPLE.DBF", "People.Dbf", true},
                      WildCase{"LongNames", "*.GZ", "archive.tar.gz", true},
                      WildCase{"DotEntryStarDotStar", "*.*", "..", true},
                      WildCase{"DotEntryStarDot", "*.", ".", true},
                      WildCase{"DotEntryNotDbf", "*.DBF", "..", false}),
    [](const ::testing::TestParamInfo<WildCase>& info) { return info.param.name; });

TEST_F(DosFsTest, FindListsNormalFilesInDirectoryOrder) {
  tree_.File("e/b.dbf");
  tree_.File("e/A.DBF");
  tree_.File("e/.hidden.dbf");
  tree_.Dir("e/DIR.DBF");
  tree_.File("e/c.ntx");
  auto fs = MakeFs();
  std::vector<DosEntry> found;
  // Of the five entries added, the hidden file, the directory DIR.DBF and c.ntx must be left out,
  // although the first two end in the right extension.
  ASSERT_EQ(fs->Find("E:\\*.DBF", false, &found), 0);
  std::vector<HostDirEntry> host_order;
  ASSERT_OK(host_.ListDir(tree_.Path("e"), &host_order));
  std::vector<std::string> expected, got;
  for (const HostDirEntry& h : host_order) {
    if (h.name == "b.dbf" || h.name == "A.DBF") expected.push_back(h.name);
  }
  for (const DosEntry& e : found) got.push_back(e.name);
  EXPECT_EQ(got, expected);
}

TEST_F(DosFsTest, FindWithDirectoriesShowsDotEntriesBelowRootOnly) {
  tree_.Dir("e/Tables/OLD");
  tree_.Dir("e/Tables/.git");
  tree_.File("e/Tables/T.DBF");
  auto fs = MakeFs();
  std::vector<DosEntry> found;
  ASSERT_EQ(fs->Find("E:\\TABLES\\*.*", true, &found), 0);
  // The four are ".", "..", OLD and T.DBF; .git is hidden.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, ".");
  EXPECT_EQ(found[1].name, "..");
  EXPECT_TRUE(found[0].is_dir);
  ASSERT_EQ(fs->Find("E:\\*.*", true, &found), 0);
  // One entry after a search that gave four shows that Find replaces the contents of the vector.
  // The root has no dot entries.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Tables");
  EXPECT_EQ(fs->Find("E:\\NOPE\\*.*", true, &found), 3);
  EXPECT_EQ(fs->Find("Q:*.*", true, &found), 15);
}

// A bare pattern and one with just the drive letter both search D:\SALES, the directory the
// program starts in.
TEST_F(DosFsTest, FindWithoutDirectoryUsesTheDrivesCurrentDirectory) {
  auto fs = MakeFs();
  std::vector<DosEntry> found;
  ASSERT_EQ(fs->Find("*.TXT", false, &found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Report.txt");
  ASSERT_EQ(fs->Find("D:*.TXT", false, &found), 0);
  EXPECT_EQ(found.size(), 1u);
}

// Host names in UTF-8 are shown in code page 437, "?" for what it lacks,
// and each shown or typed (code page 437) name finds its own file.
TEST_F(DosFsTest, Utf8HostNamesAreSeenInCodePage437AndFindTheirFiles) {
  tree_.Dir("d/CAF\xC3\xA9S");                         // "CAFéS"
  tree_.File("d/CAF\xC3\xA9S/caf\xC3\xA9.dbf", "1");   // "café.dbf"
  tree_.File("d/CAF\xC3\xA9S/na\xC5\x91ve.dbf", "2");  // "naőve.dbf": ő is not in code page 437
  tree_.File("d/CAF\xC3\xA9S/MY FILE.DBF", "3");
  auto fs = MakeFs();
  std::vector<DosEntry> found;
  // Byte 82 hex is the code page 437 form of é, which the host stores as two UTF-8 bytes. The
  // directory part of a search pattern has to be converted as well as the names it returns.
  ASSERT_EQ(fs->Find("D:\\CAF\x82S\\*.DBF", false, &found), 0);
  std::set<std::string> names;
  for (const DosEntry& e : found) names.insert(e.name);
  EXPECT_EQ(names, (std::set<std::string>{"caf\x82.dbf", "na?ve.dbf", "MY FILE.DBF"}));
  // In "na?ve.dbf" the question mark stands for a character that could not be shown. Because the
  // text equals the shown name of a file, it resolves to that file and is not treated as a
  // pattern.
  for (const auto& [dos, host] : std::vector<std::pair<std::string, std::string>>{
           {"D:\\CAF\x82S\\CAF\x82.DBF", "caf\xC3\xA9.dbf"},
           {"D:\\caf\x82s\\na?ve.dbf", "na\xC5\x91ve.dbf"},
           {"D:\\CAF\x82S\\my file.dbf", "MY FILE.DBF"}}) {
    DosResolved r;
    ASSERT_EQ(fs->Resolve(dos, &r), 0) << dos;
    EXPECT_FALSE(r.wild) << dos;
    EXPECT_TRUE(r.stat.exists) << dos;
    EXPECT_EQ(r.host_path, tree_.Path("d/CAF\xC3\xA9S/" + host)) << dos;
  }
  // The current directory and DOS paths of host paths show the same names.
  ASSERT_EQ(fs->ChangeDir("D:\\CAF\x82S"), 0);
  EXPECT_EQ(fs->CurrentDir('D'), "CAF\x82S");
  EXPECT_EQ(fs->DosPathOfHost(tree_.Path("d/CAF\xC3\xA9S/caf\xC3\xA9.dbf")),
            "D:\\CAF\x82S\\caf\x82.dbf");
  // A real pattern still matches as a pattern.
  DosResolved wild;
  // "N?VE" has four characters and the shown name "na?ve" has five, so no file is shown under this
  // name and the question mark keeps its wildcard meaning.
  ASSERT_EQ(fs->Resolve("D:\\CAF\x82S\\N?VE.DBF", &wild), 0);
  EXPECT_TRUE(wild.wild);
}

// Names that differ only in characters code page 437 lacks look the same;
// each search entry keeps its host path, and the one last chosen is found.
TEST_F(DosFsTest, NamesThatLookTheSameFindTheOneChosenAndNeverAGuess) {
  // Cyrillic Zhe and Shcha are not in code page 437.
  tree_.File("d/\xD0\x96z.dbf", "1");
  tree_.File("d/\xD0\xA9z.dbf", "2");
  tree_.Dir("d/SUB");
  tree_.File("d/SUB/\xD0\x96z.dbf", "3");
  auto fs = MakeFs();
  std::vector<DosEntry> found;
  ASSERT_EQ(fs->Find("D:\\*.DBF", false, &found), 0);
  // Both files are shown as "?z.dbf", so the count and the host paths are what tell them apart.
  ASSERT_EQ(found.size(), 2u);
  std::set<std::string> hosts;
  for (const DosEntry& e : found) {
    EXPECT_EQ(e.name, "?z.dbf");
    hosts.insert(e.host_path);
  }
  EXPECT_EQ(hosts,
            (std::set<std::string>{tree_.Path("d/\xD0\x96z.dbf"), tree_.Path("d/\xD0\xA9z.dbf")}));
  auto found_for = [&fs](const std::string& dos) {
    DosResolved r;
    EXPECT_EQ(fs->Resolve(dos, &r), 0) << dos;
    return r.host_path;
  };
  // Nothing chosen (a name saved by an earlier run): a name two files share
  // finds neither, so it cannot open the other table; one alone is found.
  {
    // Resolve still returns 0 here, so the return value alone does not show that no file was
    // found; wild and stat.exists do.
    DosResolved r;
    EXPECT_EQ(fs->Resolve("D:\\?Z.DBF", &r), 0);
    EXPECT_TRUE(r.wild);  // taken as the pattern it looks like, no file
    EXPECT_FALSE(r.stat.exists);
  }
  EXPECT_EQ(found_for("D:\\SUB\\?Z.DBF"), tree_.Path("d/SUB/\xD0\x96z.dbf"));
  // Going back to the first choice after the second shows that each KeepChosen replaces the one
  // before it for that shown name.
  for (const DosEntry& chosen : {found[1], found[0], found[1]}) {
    fs->KeepChosen(chosen.host_path);
    EXPECT_EQ(found_for("D:\\?Z.DBF"), chosen.host_path);
    // The choice also holds when the name is typed in another letter case.
    EXPECT_EQ(found_for("D:\\?z.dbf"), chosen.host_path);
    // A choice holds for its own directory only.
    EXPECT_EQ(found_for("D:\\SUB\\?Z.DBF"), tree_.Path("d/SUB/\xD0\x96z.dbf"));
  }
}

TEST_F(DosFsTest, FreeSpaceIsTheHostsForTheMappedDirectory) {
  host_.SetFreeSpace(123456789);
  auto fs = MakeFs();
  EXPECT_EQ(fs->FreeSpace('D'), 123456789);
  EXPECT_EQ(fs->FreeSpace('Q'), -1);
  // The host reports failure as a negative errno, which must come out as plain -1, the same answer
  // as for a drive that is not accepted.
  host_.SetFreeSpace(-ENOENT);
  EXPECT_EQ(fs->FreeSpace('D'), -1);
}

TEST_F(DosFsTest, MappedDriveWithoutItsDirectoryIsAcceptedButNotReady) {
  host_.SetEnv("TWIN_DRIVES", "M=" + tree_.Path("missing"));
  auto fs = MakeFs();
  EXPECT_TRUE(fs->DriveAccepted('M'));
  EXPECT_FALSE(fs->DriveReady('M'));
  EXPECT_TRUE(fs->DriveReady('C'));
  DosResolved r;
  // The mapping exists, so the error is 21 and not the 15 of an unknown drive. Resolve and Find
  // must agree on this.
  EXPECT_EQ(fs->Resolve("M:\\X.DBF", &r), 21);
  std::vector<DosEntry> found;
  EXPECT_EQ(fs->Find("M:*.*", false, &found), 21);
}

struct ErrnoCase {
  std::string name;
  int err;
  int dos;
};

class ErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

// An errno as the host gives it back, then as the DOS file functions report it.
TEST_P(ErrnoTest, Maps) {
  // Zero is no errno, so success is built as an Ok status instead of going through the errno
  // conversion.
  const Status host = GetParam().err == 0 ? Status::Ok() : HostErrnoStatus(GetParam().err);
  EXPECT_EQ(DosErrorOf(host), GetParam().dos);
}

// Several errnos may share a DOS number, as EACCES and EISDIR share 5. EPROTO stands for those
// without a number of their own and gives 31.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoTest,
    ::testing::Values(ErrnoCase{"None", 0, 0}, ErrnoCase{"NoEntry", ENOENT, 2},
                      ErrnoCase{"NotDir", ENOTDIR, 3}, ErrnoCase{"TooMany", EMFILE, 4},
                      ErrnoCase{"Access", EACCES, 5}, ErrnoCase{"IsDir", EISDIR, 5},
                      ErrnoCase{"ReadOnlyFs", EROFS, 19}, ErrnoCase{"NoDevice", ENXIO, 21},
                      ErrnoCase{"DiskFull", ENOSPC, 29}, ErrnoCase{"Busy", EBUSY, 32},
                      ErrnoCase{"LockRefused", EAGAIN, 33}, ErrnoCase{"Exists", EEXIST, 80},
                      ErrnoCase{"Other", EPROTO, 31}),
    [](const ::testing::TestParamInfo<ErrnoCase>& info) { return info.param.name; });

}  // namespace
}  // namespace twin

namespace twin {
namespace {

// A directory of many files: a name found without regard to case costs no
// look-up per file, and a listing looks each file up once.
TEST_F(DosFsTest, EachFileOfADirectoryIsLookedUpAtMostOnce) {
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) tree_.File("e/Tables/T" + std::to_string(i) + ".dbf", "x");
  auto fs = MakeFs();
  // The counts are cleared after the DosFs is built, so that look-ups made while it starts up are
  // not charged to Resolve.
  host_.ResetCounts();
  DosResolved r;
  ASSERT_EQ(fs->Resolve("E:\\TABLES\\t7.DBF", &r), 0);
  EXPECT_EQ(r.host_path, tree_.Path("e/Tables/T7.dbf"));
  // The typed t7 differs in case from T7, so the directory has to be read. A look-up for each of
  // the 40 files would go well past this limit.
  EXPECT_LT(host_.lookups(), 10);
  host_.ResetCounts();
  std::vector<DosEntry> found;
  ASSERT_EQ(fs->Find("E:\\TABLES\\*.DBF", false, &found), 0);
  EXPECT_EQ(found.size(), static_cast<size_t>(kFiles));
  // The limit is 46: one look-up for each file and a few for the path itself. Looking up each file
  // twice would take 80 and fail.
  EXPECT_LE(host_.lookups(), kFiles + 6);
}

}  // namespace
}  // namespace twin
