/*
 * Checks how a work area builds, opens, walks, searches and updates an index file over a small
 * table of names. The fixture writes a seven-record table to disk and opens it exclusively, and
 * the tests then drive the current work area and compare record numbers, mostly through one helper
 * that walks from top to end. Equal keys are expected in record-number order, which makes each
 * expected walk unique. A second, parameterised fixture builds a good index, alters its bytes on
 * disk and expects the open to be refused.
 */
#include "platform/db/index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/db_test_util.h"
#include "platform/db/workarea.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::DbEnvHolder;
using testing::ReadAll;
using testing::WriteAll;

// Names in record order; the index orders them.
const std::vector<std::string> kNames = {"SMITH", "ADAMS", "JONES", "ADAMS",
                                         "BROWN", "SMITH", "ADAMS"};

// The base DbEnvHolder is constructed before the members, so env is ready when areas is built from
// it.
class IndexTest : public ::testing::Test, protected DbEnvHolder {
 protected:
  IndexTest() : areas(env) {}

  void SetUp() override {
    path = dir.File("DATA.DBF");
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(
        DbfTable::Create(env, path, {{"NAME", 'C', 10, 0}, {"N", 'N', 3, 0}}, false, &t).ok());
    // N gets the record number (1 to 7), so a key function can tell records apart by field value.
    for (size_t i = 0; i < kNames.size(); ++i) {
      ASSERT_TRUE(t->AppendBlank().ok());
      ASSERT_TRUE(t->PutField(0, Value::Text(kNames[i])).ok());
      ASSERT_TRUE(t->PutField(1, Value::Number(static_cast<double>(i + 1))).ok());
    }
    // The table is closed here because the work area opens the same file exclusively on the next
    // line.
    ASSERT_TRUE(t->Close().ok());
    ASSERT_TRUE(areas.Use(path, "CHK_FILE", UseMode::kExclusive).ok());
  }

  // The key of the current record: the name field as stored.
  IndexKeyFn NameKey() {
    // The key is read from whatever record is current at the time of the call, so the caller must
    // position the area first. FieldBytes gives the full ten-byte field, so ADAMS carries its
    // padding.
    return [this](std::string* key) {
      WorkArea& a = areas.Current();
      key->assign(a.table()->FieldBytes(0));
      return Status::Ok();
    };
  }

  std::vector<uint32_t> WalkOrder() {
    std::vector<uint32_t> order;
    WorkArea& a = areas.Current();
    EXPECT_TRUE(a.GoTop().ok());
    while (!a.Eof()) {
      order.push_back(a.RecNo());
      EXPECT_TRUE(a.Skip().ok());
      // Stops a walk that never reaches the end; the longest expected order here has eight
      // records.
      if (order.size() > 100) break;
    }
    return order;
  }

  WorkAreas areas;
  std::string path;
};

// ADAMS is in records 2, 4 and 7, BROWN in 5, JONES in 3, SMITH in 1 and 6.
const std::vector<uint32_t> kNameOrder = {2, 4, 7, 5, 3, 1, 6};

TEST_F(IndexTest, ControllingIndexOrdersTheWalkWithTiesByRecordNumber) {
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.IndexOn(dir.File("T_W_I_N_.NTX"), "NAME", 10, NameKey()).ok());
  EXPECT_EQ(a.RecNo(), 2u);  // at the top in key order
  EXPECT_EQ(WalkOrder(), kNameOrder);
  EXPECT_TRUE(std::filesystem::exists(dir.File("T_W_I_N_.NTX")));
}

TEST_F(IndexTest, GoToSkipAndEndsFollowKeyOrder) {
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "NAME", 10, NameKey()).ok());
  ASSERT_TRUE(a.GoTo(5).ok());  // BROWN
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_EQ(a.RecNo(), 3u);  // JONES
  // Back two from JONES (3): first BROWN (5), then the last ADAMS (7).
  ASSERT_TRUE(a.Skip(-2).ok());
  EXPECT_EQ(a.RecNo(), 7u);
  ASSERT_TRUE(a.GoBottom().ok());
  EXPECT_EQ(a.RecNo(), 6u);
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_TRUE(a.Eof());
  // Past the end the record number is one more than the record count, 7 + 1, whatever the key
  // order.
  EXPECT_EQ(a.RecNo(), 8u);
  // Stepping back from the end lands on the last record in key order, 6, not on physical record 7.
  ASSERT_TRUE(a.Skip(-1).ok());
  EXPECT_EQ(a.RecNo(), 6u);
  ASSERT_TRUE(a.GoTop().ok());
  ASSERT_TRUE(a.Skip(-1).ok());
  // Skipping above the top sets Bof but stays on the first record in key order.
  EXPECT_TRUE(a.Bof());
  EXPECT_EQ(a.RecNo(), 2u);
  // Physical order again.
  ASSERT_TRUE(a.SetOrder(0).ok());
  EXPECT_EQ(WalkOrder(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(IndexTest, DeletedRecordsStayInTheOrder) {
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.GoTo(4).ok());
  ASSERT_TRUE(a.Delete().ok());
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "NAME", 10, NameKey()).ok());
  EXPECT_EQ(WalkOrder(), kNameOrder);
}

TEST_F(IndexTest, ReopenedByNameKeepsTheOrder) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  ASSERT_TRUE(a.GoTo(3).ok());
  EXPECT_OK(a.CloseIndexes());
  EXPECT_EQ(a.IndexCount(), 0);
  // Only the path is passed, so the expression and key length checked below have to come from the
  // file.
  ASSERT_TRUE(a.OpenIndex(ix).ok());
  ASSERT_EQ(a.IndexCount(), 1);
  EXPECT_EQ(a.Index(0)->key_expression(), "NAME");
  EXPECT_EQ(a.Index(0)->key_length(), 10);
  EXPECT_EQ(a.Order(), 1);
  // Still on record 3, and a skip goes on in key order.
  EXPECT_EQ(a.RecNo(), 3u);
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_EQ(WalkOrder(), kNameOrder);
  // A closed and reopened table as well.
  ASSERT_TRUE(areas.CloseAll().ok());
  ASSERT_TRUE(areas.Use(path, "CHK_FILE", UseMode::kExclusive).ok());
  // The area is fetched again after CloseAll instead of going through the earlier reference.
  ASSERT_TRUE(areas.Current().OpenIndex(ix).ok());
  EXPECT_EQ(WalkOrder(), kNameOrder);
}

TEST_F(IndexTest, EraseRemovesTheFile) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  EXPECT_OK(a.CloseIndexes());
  ASSERT_TRUE(IndexFile::Erase(env.host, ix).ok());
  EXPECT_FALSE(std::filesystem::exists(ix));
  EXPECT_EQ(IndexFile::Erase(env.host, ix).code(), StatusCode::kNotFound);
  EXPECT_EQ(a.OpenIndex(ix).code(), StatusCode::kNotFound);
}

TEST_F(IndexTest, KeysAreCutOrPaddedToTheKeyLength) {
  WorkArea& a = areas.Current();
  // A key of the first three letters, then of a 20-character padded form.
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "LEFT(NAME,3)", 3, NameKey()).ok());
  EXPECT_EQ(a.Index(0)->KeyAt(0), "ADA");
  // GetField counts from 1 here, so 2 is N, while FieldBytes and the table's PutField count from
  // 0. Records 1 to 4 get "A" and 5 to 7 get "Z", so the key order equals the physical order.
  auto short_key = [this](std::string* key) {
    key->assign(areas.Current().GetField(2).number() > 4 ? "Z" : "A");
    return Status::Ok();
  };
  ASSERT_TRUE(a.IndexOn(dir.File("I2.NTX"), "X", 4, short_key).ok());
  EXPECT_EQ(a.Index(0)->KeyAt(0), "A   ");
  EXPECT_EQ(WalkOrder(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(a.IndexCount(), 1);  // the earlier index was closed
}

TEST_F(IndexTest, KeyLengthFromTheFirstRecord) {
  WorkArea& a = areas.Current();
  // A length of 0 means the length is taken from the key itself, here the ten bytes of NAME.
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "NAME", 0, NameKey()).ok());
  EXPECT_EQ(a.Index(0)->key_length(), 10);
}

TEST_F(IndexTest, KeyErrorStopsTheBuildAndLeavesNoFile) {
  WorkArea& a = areas.Current();
  // Fails midway, on record 4, after which no file, no open index and no moved record pointer may
  // remain.
  auto failing = [this](std::string* key) {
    if (areas.Current().RecNo() == 4) return Status::Error(StatusCode::kInvalid, "Type mismatch");
    key->assign("K");
    return Status::Ok();
  };
  Status s = a.IndexOn(dir.File("I.NTX"), "BAD", 1, failing);
  EXPECT_EQ(s.message(), "Type mismatch");
  EXPECT_FALSE(std::filesystem::exists(dir.File("I.NTX")));
  EXPECT_EQ(a.IndexCount(), 0);
  EXPECT_EQ(a.RecNo(), 1u);
}

TEST_F(IndexTest, OverlongKeyIsRefused) {
  WorkArea& a = areas.Current();
  EXPECT_EQ(a.IndexOn(dir.File("I.NTX"), "NAME", 70000, NameKey()).code(), StatusCode::kInvalid);
  auto huge = [](std::string* key) {
    key->assign(70000, 'k');
    return Status::Ok();
  };
  // With length 0 the limit must also catch a length that comes from the key function.
  EXPECT_EQ(a.IndexOn(dir.File("I.NTX"), "HUGE", 0, huge).code(), StatusCode::kInvalid);
  EXPECT_FALSE(std::filesystem::exists(dir.File("I.NTX")));
  EXPECT_EQ(a.IndexCount(), 0);
}

TEST_F(IndexTest, SeekFindsTheFirstMatchingKey) {
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "NAME", 10, NameKey()).ok());
  EXPECT_TRUE(a.Seek("SMITH"));
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_TRUE(a.Found());
  // A shorter search key matches as a prefix: "J" finds JONES.
  EXPECT_TRUE(a.Seek("J"));
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_FALSE(a.Seek("CLARK"));
  EXPECT_TRUE(a.Eof());
}

TEST_F(IndexTest, PackAndZapKeepOpenIndexesRight) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  for (uint32_t r : {2u, 5u}) {
    ASSERT_TRUE(a.GoTo(r).ok());
    ASSERT_TRUE(a.Delete().ok());
  }
  // Packing drops 2 and 5, so old records 1, 3, 4, 6, 7 become 1 to 5 and the index entries must
  // be renumbered to match.
  ASSERT_TRUE(a.Pack().ok());
  // Records now: 1 SMITH, 2 JONES, 3 ADAMS, 4 SMITH, 5 ADAMS.
  EXPECT_EQ(WalkOrder(), (std::vector<uint32_t>{3, 5, 2, 1, 4}));
  // Reopening proves that the file was updated too, not just the index in memory.
  EXPECT_OK(a.CloseIndexes());
  ASSERT_TRUE(a.OpenIndex(ix).ok());
  EXPECT_EQ(WalkOrder(), (std::vector<uint32_t>{3, 5, 2, 1, 4}));
  ASSERT_TRUE(a.Zap().ok());
  EXPECT_TRUE(WalkOrder().empty());
  EXPECT_EQ(a.Index(0)->size(), 0u);
}

TEST_F(IndexTest, EmptyTableGivesAnEmptyIndex) {
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.Zap().ok());
  ASSERT_TRUE(a.IndexOn(dir.File("I.NTX"), "NAME", 10, NameKey()).ok());
  EXPECT_TRUE(a.Eof());
  // With no records, both end flags are set at once.
  EXPECT_TRUE(a.Bof());
  EXPECT_OK(a.CloseIndexes());
  EXPECT_TRUE(a.OpenIndex(dir.File("I.NTX")).ok());
}

TEST_F(IndexTest, IndexWithKnownKeyFollowsChangesAndAppends) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  // The index keeps the key function it was built with, so later field changes can move its
  // entries.
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  ASSERT_TRUE(a.GoTo(3).ok());  // JONES becomes AARON, first in the order
  ASSERT_TRUE(a.PutField("NAME", Value::Text("AARON")).ok());
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_EQ(a.RecNo(), 2u);  // the skip went on from its new place
  ASSERT_TRUE(a.AppendBlank().ok());
  EXPECT_EQ(a.RecNo(), 8u);
  ASSERT_TRUE(a.PutField("NAME", Value::Text("BAKER")).ok());
  // AARON (3), ADAMS (2, 4, 7), BAKER (8), BROWN (5), SMITH (1, 6).
  const std::vector<uint32_t> order = {3, 2, 4, 7, 8, 5, 1, 6};
  EXPECT_EQ(WalkOrder(), order);
  // The file holds the changes once the indexes are closed.
  ASSERT_TRUE(a.CloseIndexes().ok());
  ASSERT_TRUE(a.OpenIndex(ix).ok());
  EXPECT_EQ(WalkOrder(), order);
}

TEST_F(IndexTest, IndexWithoutKeyKeepsItsOrderAndLeavesAppendsOut) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  ASSERT_TRUE(a.CloseIndexes().ok());
  // Opened by name, the index has no key function, so it can't compute a key for the new record;
  // AAA would otherwise come first.
  ASSERT_TRUE(a.OpenIndex(ix).ok());
  ASSERT_TRUE(a.AppendBlank().ok());
  ASSERT_TRUE(a.PutField("NAME", Value::Text("AAA")).ok());
  EXPECT_EQ(WalkOrder(), kNameOrder);
  // Record 8 can still be reached by number, but it has no place in the order, so a skip from it
  // goes to the end.
  ASSERT_TRUE(a.GoTo(8).ok());
  EXPECT_FALSE(a.Eof());
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_TRUE(a.Eof());
  // It still opens after a pack renumbered it.
  ASSERT_TRUE(a.Pack().ok());
  ASSERT_TRUE(a.CloseIndexes().ok());
  EXPECT_TRUE(a.OpenIndex(ix).ok());
}

// A good index file of the seven names, and what to do to it.
struct BadIndexCase {
  // Becomes the test name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::function<void(std::string&)> damage;
};

class BadIndexTest : public IndexTest, public ::testing::WithParamInterface<BadIndexCase> {};

// Layout: 24-byte header, 4-byte expression "NAME", then 7 entries of 14 bytes.
constexpr size_t kFirstEntry = 24 + 4;
// Ten key bytes followed by a four-byte record number.
constexpr size_t kEntry = 14;

TEST_P(BadIndexTest, IsRefusedAsDamaged) {
  WorkArea& a = areas.Current();
  std::string ix = dir.File("I.NTX");
  ASSERT_TRUE(a.IndexOn(ix, "NAME", 10, NameKey()).ok());
  EXPECT_OK(a.CloseIndexes());
  std::string bytes = ReadAll(ix);
  // The damage functions use fixed offsets, so the layout is confirmed first: 28 + 7 * 14 = 126
  // bytes.
  ASSERT_EQ(bytes.size(), kFirstEntry + 7 * kEntry);
  GetParam().damage(bytes);
  WriteAll(ix, bytes);
  Status s = a.OpenIndex(ix);
  EXPECT_EQ(s.code(), StatusCode::kCorrupt) << s.message();
  EXPECT_EQ(a.IndexCount(), 0);
}

// Each case breaks one thing in an otherwise good file. RecordTwice copies the record number byte
// at offset 38 to offset 52, so the first two entries, both ADAMS, name record 2 and only the
// duplicate is wrong. KeysOutOfOrder turns the first key into ZDAMS, which then stands before
// ADAMS.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadIndexTest,
    ::testing::Values(
        BadIndexCase{"Empty", [](std::string& b) { b.clear(); }},
        BadIndexCase{"ATable", [](std::string& b) { b[0] = 0x03; }},
        BadIndexCase{"Truncated", [](std::string& b) { b.resize(b.size() - 3); }},
        BadIndexCase{"TrailingBytes", [](std::string& b) { b += "xx"; }},
        BadIndexCase{"CountTooLarge", [](std::string& b) { b[12] = 8; }},
        BadIndexCase{"HugeKeyLength", [](std::string& b) { b[10] = 0x7F; }},
        BadIndexCase{"RecordNumberZero",
                     [](std::string& b) { b.replace(kFirstEntry + 10, 4, std::string(4, '\0')); }},
        BadIndexCase{"RecordNumberOutOfRange", [](std::string& b) { b[kFirstEntry + 10] = 99; }},
        BadIndexCase{"RecordTwice",
                     [](std::string& b) { b[kFirstEntry + kEntry + 10] = b[kFirstEntry + 10]; }},
        BadIndexCase{"KeysOutOfOrder", [](std::string& b) { b[kFirstEntry] = 'Z'; }}),
    [](const ::testing::TestParamInfo<BadIndexCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace twin
