/*
 * Drives the DOS-style file functions of FileFns against real temporary directories mapped as
 * drives D: and E:. Calls go from FileFns through DosFs to a FaultHost, which passes them on to
 * the disk or makes them fail on demand and counts what it sees. Most tests make a call, then
 * check its result, the DOS error number kept for FERROR, and what is left on disk. FERROR has to
 * be read straight after the call of interest, because many functions set it again, on success to
 * 0. Two parameterized groups near the end pin down which functions clear that number and which
 * leave it alone.
 */
#include "util/file_fn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::TempTree;

// D: is <tmp>/d (current, at D:\WORK), E: is <tmp>/e.
class FileFnTest : public ::testing::Test {
 protected:
  // Directories, drive mapping and working directory are all in place before DosFs is built on the
  // host, and FileFns comes last because it works through DosFs.
  void SetUp() override {
    tree_.Dir("d/WORK");
    tree_.Dir("e/ARCHIVE");
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";E=" + tree_.Path("e"));
    host_.SetWorkingDirectory(tree_.Path("d/WORK"));
    fs_ = std::make_unique<DosFs>(&host_);
    fn_ = std::make_unique<FileFns>(fs_.get());
  }
  // Leaves a non-zero last error behind.
  void MakeError() {
    ASSERT_EQ(fn_->FOPEN("NOSUCH.TXT"), -1);
    ASSERT_EQ(fn_->FERROR(), 2);
  }

  // Members are destroyed in reverse order: fn_ closes its open handles first, while fs_ and host_
  // still exist, and the directory tree goes last. Keep this order when adding members.
  TempTree tree_;
  FaultHost host_{DiskHost()};
  std::unique_ptr<DosFs> fs_;
  std::unique_ptr<FileFns> fn_;
};

TEST_F(FileFnTest, CreateWriteLineCloseWritesTextAndCrLf) {
  int h = fn_->FCREATE("Report.Txt");
  // Handles start at 5, as DOS keeps 0 to 4 for its standard devices.
  ASSERT_GE(h, 5);
  EXPECT_TRUE(fn_->FWRITELINE(h, "line one"));
  EXPECT_TRUE(fn_->FWRITELINE(h, ""));
  EXPECT_TRUE(fn_->FCLOSE(h));
  EXPECT_EQ(fn_->FERROR(), 0);
  // The file has the name as typed, in mixed case, and the empty line adds just its CR LF.
  EXPECT_EQ(tree_.Read("d/WORK/Report.Txt"), "line one\r\n\r\n");
}

TEST_F(FileFnTest, WriteLineOfEmptyTextIsOneWriteOfTwoBytes) {
  int h = fn_->FCREATE("E.TXT");
  // Clears what FCREATE has added to the counts, so that only the write below is seen.
  host_.ResetCounts();
  ASSERT_TRUE(fn_->FWRITELINE(h, ""));
  EXPECT_EQ(host_.write_sizes(), (std::vector<size_t>{2}));
  fn_->FCLOSE(h);
  EXPECT_EQ(tree_.Read("d/WORK/E.TXT"), "\r\n");
}

TEST_F(FileFnTest, OpenWithoutModeReadsAndWrites) {
  tree_.File("d/WORK/DATA.TXT", "0123456789");
  // The lower-case name finds DATA.TXT, since names are matched without regard to case.
  int h = fn_->FOPEN("data.txt");
  ASSERT_GE(h, 5);
  char buf[4] = {};
  size_t got = 0;
  EXPECT_OK(host_.Read(fn_->HostFd(h), buf, 3, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_TRUE(fn_->FWRITELINE(h, "X"));
  fn_->FCLOSE(h);
  // Reading and writing share one file position. Three bytes were read, so "X" with its CR LF
  // replaces bytes 3 to 5, the digits 345, and the rest stays.
  EXPECT_EQ(tree_.Read("d/WORK/DATA.TXT"), "012X\r\n6789");
}

TEST_F(FileFnTest, OpenForWritingOverwritesFromTheStart) {
  tree_.File("d/WORK/OLD.RPT", "old report that is longer");
  int h = fn_->FOPEN("OLD.RPT", 1);
  ASSERT_GE(h, 5);
  EXPECT_TRUE(fn_->FWRITELINE(h, "new"));
  fn_->FCLOSE(h);
  // Mode 1 opens for writing without cutting the file: the five bytes "new\r\n" replace "old r"
  // and the old tail remains. Only FCREATE empties a file.
  EXPECT_EQ(tree_.Read("d/WORK/OLD.RPT"), "new\r\neport that is longer");
}

TEST_F(FileFnTest, HandleOpenedForReadingCannotWrite) {
  tree_.File("d/WORK/R.TXT", "r");
  int h = fn_->FOPEN("R.TXT", 0);
  ASSERT_GE(h, 5);
  EXPECT_FALSE(fn_->FWRITELINE(h, "x"));
  // Error 5 is access denied, and the file keeps its contents.
  EXPECT_EQ(fn_->FERROR(), 5);
  fn_->FCLOSE(h);
  EXPECT_EQ(tree_.Read("d/WORK/R.TXT"), "r");
}

// One FOPEN call that must fail, with the DOS error it must leave. The name becomes part of the
// test name, so it has to be unique and may not contain blanks or punctuation.
struct OpenFailCase {
  std::string name;
  std::string path;
  int mode;
  int error;
};

class FopenFailTest : public FileFnTest, public ::testing::WithParamInterface<OpenFailCase> {};

TEST_P(FopenFailTest, GivesMinusOneAndTheError) {
  // Needed by the case that opens a directory; the other cases do not use it.
  tree_.Dir("d/WORK/SUB");
  EXPECT_EQ(fn_->FOPEN(GetParam().path, GetParam().mode), -1);
  EXPECT_EQ(fn_->FERROR(), GetParam().error);
}

// The errors are 2 file not found, 3 path not found, 5 access denied, 12 invalid access mode and
// 15 invalid drive. A.TXT does not exist either, yet mode 3 gives 12 and not 2, so a bad mode
// outranks a missing file. Wildcards are not expanded by FOPEN and count as a name that is not
// there.
INSTANTIATE_TEST_SUITE_P(Failures, FopenFailTest,
                         ::testing::Values(OpenFailCase{"MissingFile", "NONE.TXT", 2, 2},
                                           OpenFailCase{"MissingDirectory", "\\NODIR\\A.TXT", 2, 3},
                                           OpenFailCase{"InvalidDrive", "Q:\\A.TXT", 2, 15},
                                           OpenFailCase{"Directory", "SUB", 0, 5},
                                           OpenFailCase{"Wildcards", "*.TXT", 2, 2},
                                           OpenFailCase{"InvalidAccess", "A.TXT", 3, 12}),
                         [](const ::testing::TestParamInfo<OpenFailCase>& info) {
                           return info.param.name;
                         });

TEST_F(FileFnTest, DriveWhoseDirectoryIsGoneIsNotReady) {
  host_.SetEnv("TWIN_DRIVES", "D=" + tree_.Path("d") + ";M=" + tree_.Path("unplugged"));
  // A second DosFs is built after the mapping has changed, instead of using the one from SetUp.
  DosFs fs(&host_);
  FileFns fn(&fs);
  // A mapped letter counts as a disk even when its directory is missing. Using it gives 21, drive
  // not ready, whereas a letter with no mapping gives FOPEN error 15.
  EXPECT_TRUE(fn.ISDISK("M"));
  EXPECT_EQ(fn.FOPEN("M:\\DATA.DBF"), -1);
  EXPECT_EQ(fn.FERROR(), 21);
  EXPECT_EQ(fn.DISKSPACE("M"), -1);
  EXPECT_EQ(fn.FERROR(), 21);
}

TEST_F(FileFnTest, HostOpenFailureIsMappedToTheDosError) {
  std::string path = tree_.File("d/WORK/A.TXT", "a");
  // EMFILE becomes 4, too many open files, and EAGAIN below becomes 33, lock violation.
  host_.FailOpen(path, EMFILE);
  EXPECT_EQ(fn_->FOPEN("A.TXT"), -1);
  EXPECT_EQ(fn_->FERROR(), 4);
  host_.FailOpen(path, EAGAIN);
  EXPECT_EQ(fn_->FOPEN("A.TXT"), -1);
  EXPECT_EQ(fn_->FERROR(), 33);
}

TEST_F(FileFnTest, CreateEmptiesTheExistingFileWhateverItsCase) {
  tree_.File("d/WORK/report.txt", "old contents");
  int h = fn_->FCREATE("REPORT.TXT");
  ASSERT_GE(h, 5);
  fn_->FCLOSE(h);
  EXPECT_EQ(tree_.Read("d/WORK/report.txt"), "");
  // The old file was emptied under its old name; a second file that differs only in case would
  // leave two candidates for one DOS name.
  EXPECT_FALSE(tree_.Exists("d/WORK/REPORT.TXT"));
}

TEST_F(FileFnTest, CreateInReadOnlyDirectoryIsAccessDenied) {
  host_.SetReadOnlyDir(tree_.Path("d/WORK"));
  EXPECT_EQ(fn_->FCREATE("NEW.TXT"), -1);
  EXPECT_EQ(fn_->FERROR(), 5);
  EXPECT_FALSE(tree_.Exists("d/WORK/NEW.TXT"));
}

TEST_F(FileFnTest, CreateWithReadOnlyAttributeStillWritesThroughItsHandle) {
  // Attribute 1 is read-only. It must not hinder the handle that created the file, only later
  // opens, so the write below has to succeed.
  int h = fn_->FCREATE("RO.TXT", 1);
  ASSERT_GE(h, 5);
  EXPECT_TRUE(fn_->FWRITELINE(h, "x"));
  fn_->FCLOSE(h);
  HostStat st;
  ASSERT_OK(host_.Stat(tree_.Path("d/WORK/RO.TXT"), &st));
  auto perms = std::filesystem::status(tree_.Path("d/WORK/RO.TXT")).permissions();
  // After the close, the owner's write permission is gone from the host file.
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(FileFnTest, ShortWriteOnAFullDiskIsAWriteFault) {
  int h = fn_->FCREATE("FULL.TXT");
  // The line is 8 bytes with its CR LF and only 4 fit. The host reports a short count here rather
  // than an error, and FWRITELINE must turn that into 29, write fault, as well.
  host_.FailWritesAfter(4);
  EXPECT_FALSE(fn_->FWRITELINE(h, "abcdef"));
  EXPECT_EQ(fn_->FERROR(), 29);
  EXPECT_FALSE(fn_->FWRITELINE(h, "x"));  // nothing fits any more: the host's ENOSPC
  EXPECT_EQ(fn_->FERROR(), 29);
  fn_->FCLOSE(h);
}

TEST_F(FileFnTest, HandlesAreSmallNumbersFromFiveAndReused) {
  tree_.File("d/WORK/A", "a");
  int a = fn_->FOPEN("A");
  int b = fn_->FOPEN("A");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_TRUE(fn_->FCLOSE(a));
  // The lowest free number is handed out again, although 6 is still open.
  EXPECT_EQ(fn_->FOPEN("A"), 5);
  // 105 was never handed out; error 6 is invalid handle.
  EXPECT_FALSE(fn_->FCLOSE(a + 100));
  EXPECT_EQ(fn_->FERROR(), 6);
  EXPECT_FALSE(fn_->FCLOSE(-1));
  EXPECT_FALSE(fn_->FWRITELINE(-1, "x"));
  EXPECT_EQ(fn_->FERROR(), 6);
}

TEST_F(FileFnTest, TooManyOpenFiles) {
  tree_.File("d/WORK/A", "a");
  int last = 0;
  // The 250 files stay open on purpose. The last of these opens still succeeds, and the next one
  // meets the limit with error 4.
  for (int i = 0; i < 250; ++i) last = fn_->FOPEN("A", 0);
  EXPECT_GE(last, 5);
  EXPECT_EQ(fn_->FOPEN("A", 0), -1);
  EXPECT_EQ(fn_->FERROR(), 4);
}

TEST_F(FileFnTest, EraseDeletesFilesOnly) {
  tree_.File("d/WORK/T_W_I_N_.NTX", "i");
  tree_.Dir("d/WORK/SUB");
  EXPECT_TRUE(fn_->FERASE("t_w_i_n_.ntx"));
  EXPECT_FALSE(tree_.Exists("d/WORK/T_W_I_N_.NTX"));
  EXPECT_FALSE(fn_->FERASE("T_W_I_N_.NTX"));
  EXPECT_EQ(fn_->FERROR(), 2);
  // A directory is refused with 5, access denied, and not removed.
  EXPECT_FALSE(fn_->FERASE("SUB"));
  EXPECT_EQ(fn_->FERROR(), 5);
  tree_.File("d/WORK/X.TXT", "x");
  // A pattern is not expanded, so one call cannot delete several files; it fails as a missing file
  // and X.TXT stays.
  EXPECT_FALSE(fn_->FERASE("*.TXT"));
  EXPECT_EQ(fn_->FERROR(), 2);
  EXPECT_TRUE(tree_.Exists("d/WORK/X.TXT"));
}

TEST_F(FileFnTest, EraseInReadOnlyDirectoryIsAccessDenied) {
  tree_.File("d/WORK/KEEP.TXT", "k");
  host_.SetReadOnlyDir(tree_.Path("d/WORK"));
  EXPECT_FALSE(fn_->FERASE("KEEP.TXT"));
  EXPECT_EQ(fn_->FERROR(), 5);
  EXPECT_TRUE(tree_.Exists("d/WORK/KEEP.TXT"));
}

TEST_F(FileFnTest, CopyGoesInChunksOf4096) {
  std::string data(10000, '\0');
  // Multiplying by 7 runs through all 256 byte values, among them NUL, CR, LF and 0x1A, so a copy
  // that treats the data as text would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  tree_.File("d/WORK/T6W1I0N0.TTP", data);
  host_.ResetCounts();
  EXPECT_EQ(fn_->FCOPY("T6W1I0N0.TTP", "E:\\ARCHIVE\\T6W1I0N0.TTP"), 10000);
  EXPECT_EQ(fn_->FERROR(), 0);
  // 4096 + 4096 + 1808 = 10000: two full chunks and the rest, with no empty write at the end.
  EXPECT_EQ(host_.write_sizes(), (std::vector<size_t>{4096, 4096, 1808}));
  EXPECT_EQ(tree_.Read("e/ARCHIVE/T6W1I0N0.TTP"), data);
}

TEST_F(FileFnTest, CopyOfEmptyFileMakesEmptyTarget) {
  tree_.File("d/WORK/EMPTY", "");
  tree_.File("d/WORK/TARGET", "old");
  // FCOPY returns the number of bytes copied, so 0 is a success here and failure is -1. The old
  // target is still emptied.
  EXPECT_EQ(fn_->FCOPY("EMPTY", "TARGET"), 0);
  EXPECT_EQ(tree_.Read("d/WORK/TARGET"), "");
}

TEST_F(FileFnTest, CopyOfMissingSourceCreatesNoTarget) {
  EXPECT_EQ(fn_->FCOPY("MISSING.TTP", "COPY.TTP"), -1);
  EXPECT_EQ(fn_->FERROR(), 2);
  // The source must be opened before the target is created, or a mistyped source name would leave
  // an empty file behind.
  EXPECT_FALSE(tree_.Exists("d/WORK/COPY.TTP"));
}

TEST_F(FileFnTest, CopyOntoItselfIsRefusedAndKeepsTheData) {
  tree_.File("d/WORK/SAVE.TTP", "precious");
  // Both names lead to the same file in spite of drive, path and case. This has to be noticed
  // before the target is emptied, since that would destroy the source.
  EXPECT_EQ(fn_->FCOPY("SAVE.TTP", "d:\\work\\save.ttp"), -1);
  EXPECT_EQ(fn_->FERROR(), 5);
  EXPECT_EQ(tree_.Read("d/WORK/SAVE.TTP"), "precious");
}

TEST_F(FileFnTest, CopyThatRunsOutOfDiskDeletesThePartialTarget) {
  tree_.File("d/WORK/BIG", std::string(10000, 'b'));
  // The first chunk of 4096 fits and the second breaks off after 904 bytes, so there is a partial
  // target to delete.
  host_.FailWritesAfter(5000);
  EXPECT_EQ(fn_->FCOPY("BIG", "E:\\BIG"), -1);
  EXPECT_EQ(fn_->FERROR(), 29);
  EXPECT_FALSE(tree_.Exists("e/BIG"));
  EXPECT_EQ(tree_.Read("d/WORK/BIG"), std::string(10000, 'b'));
}

TEST_F(FileFnTest, CopyWithShortReadFailsAndDeletesTheTarget) {
  tree_.File("d/WORK/BIG", std::string(10000, 'b'));
  // The limit falls 1904 bytes into the second chunk. Running dry before the source's 10000 bytes
  // is error 30, read fault, and must not pass for the normal end of the file.
  host_.FailReadsAfter(6000);
  EXPECT_EQ(fn_->FCOPY("BIG", "E:\\BIG"), -1);
  EXPECT_EQ(fn_->FERROR(), 30);
  EXPECT_FALSE(tree_.Exists("e/BIG"));
}

TEST_F(FileFnTest, CopyToMissingDirectoryLeavesNothingOpen) {
  tree_.File("d/WORK/A", "a");
  EXPECT_EQ(fn_->FCOPY("A", "E:\\NODIR\\A"), -1);
  EXPECT_EQ(fn_->FERROR(), 3);
  // The source was already open when creating the target failed, so this shows that it is closed
  // on the error path too.
  EXPECT_EQ(host_.open_count(), 0);
}

TEST_F(FileFnTest, GeteUpperCasesTheName) {
  host_.SetEnv("TWNFLT", "STATE = 'NY'");
  EXPECT_EQ(fn_->GETE("twnflt"), "STATE = 'NY'");
  EXPECT_EQ(fn_->GETE("TWNFLT"), "STATE = 'NY'");
  EXPECT_EQ(fn_->GETE("NOTSET"), "");
  EXPECT_EQ(fn_->GETE(""), "");
  // The environment entry reads "TWNFLT=STATE = 'NY'", so a plain prefix comparison would match
  // this name. A name with an equals sign must find nothing.
  EXPECT_EQ(fn_->GETE("TWNFLT=STATE"), "");
}

TEST_F(FileFnTest, GeteDoesNotFindALowerCaseOnlyVariable) {
  host_.SetEnv("lower", "x");
  // The name is turned into LOWER before the lookup, and the host tells the two spellings apart.
  EXPECT_EQ(fn_->GETE("lower"), "");
}

TEST_F(FileFnTest, IsfileCountsNormalFilesOnly) {
  tree_.Dir("d/WORK/DIR.DBF");
  tree_.File("d/WORK/.HIDDEN.DBF", "h");
  // Neither the directory nor the file whose name starts with a dot counts, although both end in
  // .DBF.
  EXPECT_FALSE(fn_->ISFILE("*.DBF"));
  EXPECT_EQ(fn_->FERROR(), 2);
  tree_.File("d/WORK/people.dbf", "p");
  EXPECT_TRUE(fn_->ISFILE("*.DBF"));
  EXPECT_EQ(fn_->FERROR(), 0);
  EXPECT_TRUE(fn_->ISFILE("PEOPLE.DBF"));
  // Unlike FOPEN and FERASE, ISFILE does expand wildcards.
  EXPECT_TRUE(fn_->ISFILE("D:\\WORK\\P?OPLE.*"));
  EXPECT_FALSE(fn_->ISFILE("\\NODIR\\*.DBF"));
  EXPECT_EQ(fn_->FERROR(), 3);
  EXPECT_FALSE(fn_->ISFILE("Q:*.DBF"));
  EXPECT_EQ(fn_->FERROR(), 15);
  EXPECT_FALSE(fn_->ISFILE(""));
}

TEST_F(FileFnTest, IsdirOnAnotherDriveLeavesCurrentDriveAndDirectories) {
  // Sets the directory remembered for E: while D: stays the current drive. ISDIR must change
  // neither, which the last three checks confirm.
  ASSERT_EQ(fs_->ChangeDir("E:\\ARCHIVE"), 0);
  tree_.Dir("e/OTHER");
  EXPECT_TRUE(fn_->ISDIR("E:\\OTHER"));
  // Leading blanks are skipped and the path ends at the next blank, so the words after it are
  // ignored.
  EXPECT_TRUE(fn_->ISDIR("  e:\\other   trailing words"));
  EXPECT_FALSE(fn_->ISDIR("E:\\NOPE"));
  EXPECT_EQ(fn_->FERROR(), 3);
  EXPECT_EQ(fs_->current_drive(), 'D');
  EXPECT_EQ(fs_->CurrentDir('E'), "ARCHIVE");
  EXPECT_EQ(fs_->CurrentDir('D'), "WORK");
}

TEST_F(FileFnTest, IsdirFailures) {
  tree_.File("d/WORK/FILE", "f");
  // An existing file is not a directory, and gives 3, path not found, just like blank text.
  EXPECT_FALSE(fn_->ISDIR("FILE"));
  EXPECT_EQ(fn_->FERROR(), 3);
  EXPECT_FALSE(fn_->ISDIR("   "));
  EXPECT_EQ(fn_->FERROR(), 3);
  EXPECT_FALSE(fn_->ISDIR("Q:\\"));
  EXPECT_EQ(fn_->FERROR(), 15);
  EXPECT_TRUE(fn_->ISDIR("\\"));
  // The working directory is D:\WORK, so its parent is the root, which counts as a directory.
  EXPECT_TRUE(fn_->ISDIR(".."));
}

TEST_F(FileFnTest, DrivesAndSetdrive) {
  EXPECT_EQ(fn_->DRIVES(), 3);  // C, D and E
  EXPECT_TRUE(fn_->ISDISK(" e:"));
  EXPECT_FALSE(fn_->ISDISK("Q"));
  EXPECT_FALSE(fn_->ISDISK(""));
  fn_->SETDRIVE("  e");
  EXPECT_EQ(fs_->current_drive(), 'E');
  // SETDRIVE gives no result. A digit, empty text or an unmapped letter just leaves the current
  // drive as it was.
  fn_->SETDRIVE("1:");
  fn_->SETDRIVE("");
  fn_->SETDRIVE("Q");
  EXPECT_EQ(fs_->current_drive(), 'E');
}

TEST_F(FileFnTest, CurdirGivesDriveColonBackslashAndPath) {
  EXPECT_EQ(fn_->CURDIR(), "D:\\WORK");
  EXPECT_EQ(fn_->CURDIR(" d"), "D:\\WORK");
  // The root keeps its backslash, while other directories have none at the end.
  EXPECT_EQ(fn_->CURDIR("e"), "E:\\");
  EXPECT_EQ(fn_->FERROR(), 0);
  EXPECT_EQ(fn_->CURDIR("Q"), "");
  EXPECT_EQ(fn_->FERROR(), 15);
  EXPECT_EQ(fn_->CURDIR("?"), "");
}

TEST_F(FileFnTest, DiskspaceByNumberLetterOrCurrentDrive) {
  host_.SetFreeSpace(987654321);
  EXPECT_EQ(fn_->DISKSPACE(), 987654321);
  // The braces select the form that takes a drive number: 0 is the current drive and 1 is A, which
  // makes D number 4.
  EXPECT_EQ(fn_->DISKSPACE(int64_t{0}), 987654321);
  EXPECT_EQ(fn_->DISKSPACE(int64_t{4}), 987654321);  // D
  EXPECT_EQ(fn_->DISKSPACE("e:"), 987654321);
  EXPECT_EQ(fn_->FERROR(), 0);
}

// Holds a call instead of an argument, because DISKSPACE is tested with both numbers and text.
struct SpaceFailCase {
  std::string name;
  std::function<int64_t(FileFns&)> call;
};

class DiskspaceFailTest : public FileFnTest, public ::testing::WithParamInterface<SpaceFailCase> {};

// An unmapped drive gives 21 here, while FOPEN and CURDIR answer 15 for the same letter.
TEST_P(DiskspaceFailTest, IsMinusOneWithDriveNotReady) {
  EXPECT_EQ(GetParam().call(*fn_), -1);
  EXPECT_EQ(fn_->FERROR(), 21);
}

// Number 1 is drive A, which is not mapped, and 27 is one past Z. DISKSPACE does not skip leading
// blanks as ISDISK and CURDIR do, so " D" fails.
INSTANTIATE_TEST_SUITE_P(
    Drives, DiskspaceFailTest,
    ::testing::Values(
        SpaceFailCase{"UnmappedLetter", [](FileFns& f) { return f.DISKSPACE("Q"); }},
        SpaceFailCase{"UnmappedNumber", [](FileFns& f) { return f.DISKSPACE(int64_t{1}); }},
        SpaceFailCase{"NumberPastZ", [](FileFns& f) { return f.DISKSPACE(int64_t{27}); }},
        SpaceFailCase{"Negative", [](FileFns& f) { return f.DISKSPACE(int64_t{-1}); }},
        SpaceFailCase{"NotALetter", [](FileFns& f) { return f.DISKSPACE(" D"); }},
        SpaceFailCase{"EmptyText", [](FileFns& f) { return f.DISKSPACE(""); }}),
    [](const ::testing::TestParamInfo<SpaceFailCase>& info) { return info.param.name; });

TEST_F(FileFnTest, DiskspaceWhenTheHostCannotTell) {
  // A negative value stands for a host error, here EIO, in place of a byte count.
  host_.SetFreeSpace(-EIO);
  EXPECT_EQ(fn_->DISKSPACE(), -1);
  EXPECT_EQ(fn_->FERROR(), 21);
}

// Used by two groups with opposite expectations: one demands that the call clears the last error,
// the other that it keeps it.
struct ResetCase {
  std::string name;
  std::function<void(FileFns&)> call;
};

class ResetsErrorTest : public FileFnTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetsErrorTest, SuccessLeavesZero) {
  tree_.File("d/WORK/A.DBF", "a");
  // Comes after the setup and right before the call, so a 0 afterwards can only be the work of the
  // call.
  MakeError();
  GetParam().call(*fn_);
  EXPECT_EQ(fn_->FERROR(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, ResetsErrorTest,
    ::testing::Values(ResetCase{"Fopen", [](FileFns& f) { f.FCLOSE(f.FOPEN("A.DBF")); }},
                      ResetCase{"Fcreate", [](FileFns& f) { f.FCREATE("B.DBF"); }},
                      ResetCase{"Fclose",
                                [](FileFns& f) {
                                  int h = f.FOPEN("A.DBF");
                                  // The successful FOPEN has just cleared the error, so a failing
                                  // one sets it again; otherwise FCLOSE would pass without
                                  // clearing anything.
                                  f.FOPEN("NONE");
                                  f.FCLOSE(h);
                                }},
                      ResetCase{"Fwriteline",
                                [](FileFns& f) {
                                  int h = f.FOPEN("A.DBF");
                                  // Sets the error again for the same reason as in the case
                                  // before.
                                  f.FOPEN("NONE");
                                  f.FWRITELINE(h, "x");
                                }},
                      ResetCase{"Ferase", [](FileFns& f) { f.FERASE("A.DBF"); }},
                      ResetCase{"Fcopy", [](FileFns& f) { f.FCOPY("A.DBF", "C.DBF"); }},
                      ResetCase{"Isfile", [](FileFns& f) { f.ISFILE("*.DBF"); }},
                      ResetCase{"Isdir", [](FileFns& f) { f.ISDIR("\\WORK"); }},
                      ResetCase{"Curdir", [](FileFns& f) { f.CURDIR(); }},
                      ResetCase{"Diskspace", [](FileFns& f) { f.DISKSPACE(); }}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

class KeepsErrorTest : public FileFnTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(KeepsErrorTest, LastErrorStays) {
  // Lets the GETE case find a value, so a successful lookup is what leaves the error alone.
  host_.SetEnv("TWNFLT", "x");
  MakeError();
  GetParam().call(*fn_);
  EXPECT_EQ(fn_->FERROR(), 2);
}

// These calls succeed and still do not touch the error; reading it with FERROR does not clear it
// either.
INSTANTIATE_TEST_SUITE_P(
    Functions, KeepsErrorTest,
    ::testing::Values(ResetCase{"Gete", [](FileFns& f) { f.GETE("TWNFLT"); }},
                      ResetCase{"Isdisk", [](FileFns& f) { f.ISDISK("D"); }},
                      ResetCase{"Drives", [](FileFns& f) { f.DRIVES(); }},
                      ResetCase{"Setdrive", [](FileFns& f) { f.SETDRIVE("E"); }},
                      ResetCase{"Ferror", [](FileFns& f) { f.FERROR(); }}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

TEST_F(FileFnTest, OpenHandlesAreClosedAtTheEnd) {
  tree_.File("d/WORK/A", "a");
  int fd;
  {
    // A FileFns of its own on the shared DosFs, so that leaving the block destroys it while the
    // host lives on.
    FileFns fns(fs_.get());
    fd = fns.HostFd(fns.FOPEN("A"));
    ASSERT_GE(fd, 0);
  }
  // Closing the descriptor again must fail as a bad handle, which shows that the destructor had
  // already closed it.
  EXPECT_EQ(host_.Close(fd).host_error(), HostError::kBadHandle);
}

}  // namespace
}  // namespace twin
