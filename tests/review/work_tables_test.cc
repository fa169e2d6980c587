// The review's work tables: the kept pairs written and read back with
// their binding, the decisions in force, the marks journal; and the groups
// of chained pairs.
#include "review/work_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/crc32.h"
#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "review/keeper.h"
#include "support/mem_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

struct Home {
  MemHost host;
  std::unique_ptr<Clock> clock = NewVirtualClock();
  DbEnv env{&host, clock.get()};
  Home() { host.PutDir("/h"); }
};

KeptPair Pair(uint32_t a, uint32_t b, char cls, int hits, uint32_t group = 0) {
  KeptPair p;
  p.rec_1 = a;
  p.rec_2 = b;
  p.cls = cls;
  p.hits = hits;
  p.group = group;
  p.sum_1 = "0000000A";
  p.sum_2 = "FFFFFFFF";
  return p;
}

TEST(KeptPairs, AreReadBackWithTheirBindingAndReplacedWhole) {
  Home h;
  PairsBinding b{7, 12345, 740000, 740001, "10:11:12"};
  std::vector<KeptPair> pairs = {Pair(1, 2, 'E', 15, 1), Pair(2, 9, 'P', 14, 1),
                                 Pair(4000000000u, 5, 'S', 13, 5)};
  ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", b, pairs));
  PairsBinding got;
  std::vector<KeptPair> back;
  ASSERT_OK(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &got, &back));
  EXPECT_EQ(got, b);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].rec_1, 4000000000u);
  EXPECT_EQ(back[1].cls, 'P');
  EXPECT_EQ(back[1].hits, 14);
  EXPECT_EQ(back[1].pass, 1);
  EXPECT_EQ(back[0].sum_1, "0000000A");
  EXPECT_EQ(back[2].group, 5u);
  // The next run's pairs replace them all; no work file is left beside.
  ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", b, std::vector<KeptPair>{}));
  ASSERT_OK(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &got, &back));
  EXPECT_TRUE(back.empty());
  HostStat st;
  EXPECT_TRUE(!h.host.Stat("/h/TWIN6R.$$$", &st).ok() || !st.exists);
  // The review's writes bring the binding up to date.
  b.header_date += 3;
  b.table_bytes = 99;
  ASSERT_OK(UpdateBinding(h.env, "/h/TWIN6R.DBF", b));
  ASSERT_OK(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &got, &back));
  EXPECT_EQ(got, b);
}

// Many pairs are laid out and written a stretch at a time: at every count
// around a stretch's end each pair comes back as it went, in order, and the
// file ends with one end-of-file byte right after the last record.
TEST(KeptPairs, ManyAreWrittenWholeAtEveryCountAroundAStretch) {
  Home h;
  const PairsBinding b{3, 777, 740000, 740001, "10:11:12"};
  for (const uint32_t n : {8191u, 8192u, 8193u, 16385u}) {
    std::vector<KeptPair> pairs;
    for (uint32_t i = 1; i <= n; ++i) {
      KeptPair p = Pair(i, n + i, "EPS"[i % 3], static_cast<int>(i % 40), i / 2 + 1);
      p.sum_1 = SumText(i);
      p.sum_2 = SumText(~i);
      pairs.push_back(p);
    }
    ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", b, pairs));
    PairsBinding got;
    std::vector<KeptPair> back;
    ASSERT_OK(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &got, &back));
    EXPECT_EQ(got, b);
    ASSERT_EQ(back.size(), pairs.size()) << n;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const KeptPair& w = pairs[i];
      const KeptPair& r = back[i];
      ASSERT_TRUE(r.rec_1 == w.rec_1 && r.rec_2 == w.rec_2 && r.cls == w.cls && r.hits == w.hits &&
                  r.group == w.group && r.sum_1 == w.sum_1 && r.sum_2 == w.sum_2)
          << n << " pair " << i;
    }
    const std::optional<std::string> bytes = h.host.FileBytes("/h/TWIN6R.DBF");
    ASSERT_TRUE(bytes.has_value());
    const size_t header = static_cast<unsigned char>((*bytes)[8]) |
                          static_cast<size_t>(static_cast<unsigned char>((*bytes)[9])) << 8;
    const size_t length = static_cast<unsigned char>((*bytes)[10]) |
                          static_cast<size_t>(static_cast<unsigned char>((*bytes)[11])) << 8;
    EXPECT_EQ(bytes->size(), header + (n + 1) * length + 1) << n;
    EXPECT_EQ(bytes->back(), '\x1A') << n;
  }
}

// A run holds its pairs with the sums as numbers: written, they are the very
// bytes of the same pairs with their sums as text, a sum not known (a record
// the file no longer holds whole) blank, and every hexadecimal digit and
// the widest numbers as they are. Across a stretch's end as well.
TEST(KeptPairs, AsARunHoldsThemAreWrittenAsWithTheirSumsAsText) {
  Home h;
  const PairsBinding b{3, 777, 740000, 740001, "10:11:12"};
  std::vector<KeptPair> as_text;
  std::vector<RunPair> as_run;
  const uint32_t sums[] = {0u, 0xA0B1C2D3u, 0xFFFFFFFFu, 0x0000000Fu, 0x89ABCDEFu};
  for (uint32_t i = 1; i <= 8200; ++i) {
    RunPair r;
    r.rec_1 = i == 1 ? 4294967295u : i;
    r.rec_2 = i + 1;
    r.group = i / 3 + 1;
    r.hits = static_cast<int32_t>(i % 999);
    r.pass = static_cast<int16_t>(i % 7 + 1);
    r.cls = "EPS"[i % 3];
    r.sum_1 = sums[i % 5];
    r.sum_2 = ~sums[i % 5];
    r.summed = static_cast<uint8_t>(i % 4);  // neither, the first, the second, both
    as_run.push_back(r);
    KeptPair k{r.rec_1, r.rec_2, r.cls, r.hits, r.pass, r.group, "", ""};
    if (r.summed & RunPair::kSum1) k.sum_1 = SumText(r.sum_1);
    if (r.summed & RunPair::kSum2) k.sum_2 = SumText(r.sum_2);
    as_text.push_back(k);
  }
  ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", b, as_text));
  const std::optional<std::string> want = h.host.FileBytes("/h/TWIN6R.DBF");
  ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", b, as_run));
  const std::optional<std::string> got = h.host.FileBytes("/h/TWIN6R.DBF");
  ASSERT_TRUE(want.has_value() && got.has_value());
  EXPECT_TRUE(*got == *want);
  PairsBinding binding;
  std::vector<KeptPair> back;
  ASSERT_OK(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &binding, &back));
  ASSERT_EQ(back.size(), as_text.size());
  // The first three: the first sum alone, the second alone, both.
  EXPECT_EQ(back[0].sum_1, "A0B1C2D3");
  EXPECT_EQ(back[0].sum_2, "");
  EXPECT_EQ(back[1].sum_1, "");
  EXPECT_EQ(back[1].sum_2, "00000000");
  EXPECT_EQ(back[2].sum_1, "0000000F");
  EXPECT_EQ(back[2].sum_2, "FFFFFFF0");
  EXPECT_EQ(back[0].rec_1, 4294967295u);
}

TEST(KeptPairs, MissingOrForeignTableIsRefusedWithItsReason) {
  Home h;
  PairsBinding b;
  std::vector<KeptPair> pairs;
  EXPECT_EQ(ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &b, &pairs).code(), StatusCode::kNotFound);
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Create(h.env, "/h/TWIN6R.DBF", {{"NAME", 'C', 10, 0}}, false, &t));
  ASSERT_OK(t->Close());
  Status s = ReadKeptPairs(h.env, "/h/TWIN6R.DBF", &b, &pairs);
  EXPECT_EQ(s.code(), StatusCode::kNotTable) << s.message();
}

// A file under the kept pairs' name that is not a table of kept pairs (the
// user's own table, or no table at all) is never replaced by a run's pairs.
TEST(KeptPairs, AFileOfAnotherKindUnderTheNameIsNotReplaced) {
  Home h;
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Create(h.env, "/h/TWIN6R.DBF", {{"NAME", 'C', 10, 0}}, false, &t));
  ASSERT_OK(t->AppendBlank());
  ASSERT_OK(t->PutField(0, Value::Text("Smith")));
  ASSERT_OK(t->Close());
  t.reset();
  h.host.PutDir("/h/NOTES");
  const std::string text = "not a table at all\n";
  h.host.PutFile("/h/NOTES/TWIN6R.DBF", text);
  const std::optional<std::string> table_bytes = h.host.FileBytes("/h/TWIN6R.DBF");
  ASSERT_TRUE(table_bytes.has_value());
  const std::vector<KeptPair> pairs = {Pair(1, 2, 'E', 15, 1)};
  for (const std::string& path :
       {std::string("/h/TWIN6R.DBF"), std::string("/h/NOTES/TWIN6R.DBF")}) {
    SCOPED_TRACE(path);
    const Status s = WriteKeptPairs(h.env, path, PairsBinding{}, pairs);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("not replaced"), std::string::npos) << s.message();
    HostStat st;
    EXPECT_TRUE(!h.host.Stat(path.substr(0, path.size() - 3) + "$$$", &st).ok() || !st.exists);
  }
  EXPECT_EQ(h.host.FileBytes("/h/TWIN6R.DBF"), table_bytes);
  EXPECT_EQ(h.host.FileBytes("/h/NOTES/TWIN6R.DBF"), text);
}

// A work table another program holds is not written at once by two: each
// opening for writing holds the table's in-use lock, and one refused it
// says the table is held.
TEST(WorkTables, AreHeldWhileOpenAndRefusedWhileAnotherHoldsThem) {
  Home h;
  std::unique_ptr<MarksJournal> j;
  ASSERT_OK(MarksJournal::Open(h.env, "/h/TWIN6M.DBF", true, &j));
  std::unique_ptr<DecisionsTable> d;
  ASSERT_OK(DecisionsTable::Open(h.env, "/h/TWIN6D.DBF", true, &d));
  ASSERT_OK(WriteKeptPairs(h.env, "/h/TWIN6R.DBF", PairsBinding{}, std::vector<KeptPair>{}));
  j.reset();
  d.reset();
  for (const char* path : {"/h/TWIN6M.DBF", "/h/TWIN6D.DBF", "/h/TWIN6R.DBF"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<DbfTable> other;
    ASSERT_OK(DbfTable::Open(h.env, path, DbfOpenOptions{}, &other));
    ASSERT_OK(other->LockOpen(HostLock::kExclusive));
    Status s;
    if (std::string(path) == "/h/TWIN6M.DBF") {
      s = MarksJournal::Open(h.env, path, true, &j);
    } else if (std::string(path) == "/h/TWIN6D.DBF") {
      s = DecisionsTable::Open(h.env, path, true, &d);
    } else {
      s = UpdateBinding(h.env, path, PairsBinding{});
      EXPECT_EQ(s.code(), StatusCode::kLocked) << s.message();
      s = WriteKeptPairs(h.env, path, PairsBinding{}, std::vector<KeptPair>{});
    }
    EXPECT_EQ(s.code(), StatusCode::kLocked) << s.message();
    ASSERT_OK(other->Close());
  }
  // Held while open: a second opening of the same journal is refused.
  ASSERT_OK(MarksJournal::Open(h.env, "/h/TWIN6M.DBF", false, &j));
  std::unique_ptr<MarksJournal> second;
  EXPECT_EQ(MarksJournal::Open(h.env, "/h/TWIN6M.DBF", false, &second).code(), StatusCode::kLocked);
}

// A table with the fields' names and types but narrower fields would cut
// what is written into it: it is refused like a table of another kind.
TEST(WorkTables, ATableWithTheFieldsTooNarrowIsRefused) {
  Home h;
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Create(h.env, "/h/TWIN6M.DBF",
                             {{"FILE_PATH", 'C', 10, 0},
                              {"FILE_NAME", 'C', 10, 0},
                              {"RUN_DATE", 'D', 8, 0},
                              {"RUN_TIME", 'C', 8, 0},
                              {"SOURCE", 'C', 1, 0},
                              {"REC_NO", 'N', 3, 0},
                              {"SUM", 'C', 8, 0},
                              {"RECALLED", 'L', 1, 0}},
                             false, &t));
  ASSERT_OK(t->Close());
  t.reset();
  std::unique_ptr<MarksJournal> j;
  const Status s = MarksJournal::Open(h.env, "/h/TWIN6M.DBF", true, &j);
  EXPECT_EQ(s.code(), StatusCode::kNotTable) << s.message();
  EXPECT_EQ(j, nullptr);
}

TEST(Decisions, TheLatestNonBlankHoldsWhicheverWayThePairIsListed) {
  Home h;
  std::unique_ptr<DecisionsTable> d;
  ASSERT_OK(DecisionsTable::Open(h.env, "/h/TWIN6D.DBF", true, &d));
  const TableName people{"C:\\DATA\\", "PEOPLE.DBF"};
  const TableName other{"C:\\DATA\\", "OTHER.DBF"};
  auto add = [&](const TableName& t, uint32_t a, uint32_t b, Decision dec) {
    DecisionRow r;
    r.table = t;
    r.rec_1 = a;
    r.rec_2 = b;
    r.sum_1 = "11111111";
    r.sum_2 = "22222222";
    r.decision = dec;
    r.date = 740000;
    r.time = "12:00:00";
    uint32_t recno = 0;
    EXPECT_OK(d->Add(r, &recno));
    return recno;
  };
  add(people, 3, 4, Decision::kDuplicate);
  add(people, 4, 3, Decision::kNotSame);  // listed the other way round later
  add(other, 3, 4, Decision::kOriginal);
  const uint32_t undone = add(people, 8, 9, Decision::kOriginal);
  ASSERT_OK(d->Blank(undone));
  std::vector<DecisionRow> rows;
  ASSERT_OK(d->ReadAll(people, &rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].decision, Decision::kNone);  // the undo keeps the record
  const auto in_force = DecisionsInForce(rows);
  ASSERT_EQ(in_force.size(), 1u);
  EXPECT_EQ(in_force.at(KeyOf(4, 3)).decision, Decision::kNotSame);
  EXPECT_EQ(in_force.at(KeyOf(3, 4)).time, "12:00:00");
  // A second opening finds the table as written.
  d.reset();
  ASSERT_OK(DecisionsTable::Open(h.env, "/h/TWIN6D.DBF", false, &d));
  ASSERT_OK(d->ReadAll(other, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].decision, Decision::kOriginal);
}

TEST(MarksJournal, KeepsRowsOfEveryTableAndTheirRecall) {
  Home h;
  std::unique_ptr<MarksJournal> j;
  EXPECT_EQ(MarksJournal::Open(h.env, "/h/TWIN6M.DBF", false, &j).code(), StatusCode::kNotFound);
  ASSERT_OK(MarksJournal::Open(h.env, "/h/TWIN6M.DBF", true, &j));
  const TableName people{"C:\\DATA\\", "PEOPLE.DBF"};
  MarkRow m;
  m.table = people;
  m.run_date = DayFromCivil(2027, 1, 3);
  m.run_time = "09:30:00";
  m.source = MarkSource::kReview;
  std::vector<MarkRow> batch;
  for (uint32_t r : {5u, 6u, 9u}) {
    m.rec_no = r;
    m.sum = "ABCDEF01";
    batch.push_back(m);
  }
  const int syncs = h.host.sync_count();
  ASSERT_OK(j->AddBatch(batch));
  EXPECT_EQ(h.host.sync_count(), syncs + 1);  // the batch is synced once
  const uint32_t second = 2;
  ASSERT_OK(j->SetRecalled(std::span<const uint32_t>(&second, 1)));
  std::vector<MarkRow> rows;
  ASSERT_OK(j->ReadAll(&people, &rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].rec_no, 6u);
  EXPECT_TRUE(rows[1].recalled);
  EXPECT_FALSE(rows[0].recalled);
  EXPECT_EQ(rows[2].source, MarkSource::kReview);
  EXPECT_EQ(rows[2].run_date, DayFromCivil(2027, 1, 3));
  EXPECT_EQ(rows[2].sum, "ABCDEF01");
  const TableName other{"C:\\DATA\\", "OTHER.DBF"};
  ASSERT_OK(j->ReadAll(&other, &rows));
  EXPECT_TRUE(rows.empty());
}

TEST(ChainGroups, GivesEachChainItsSmallestRecordAndLeavesGivenGroups) {
  std::vector<KeptPair> pairs = {Pair(7, 3, 'E', 1),  Pair(3, 9, 'E', 1),     Pair(9, 2, 'P', 1),
                                 Pair(4, 5, 'S', 1),  Pair(5, 6, 'S', 1, 40), Pair(6, 8, 'S', 1),
                                 Pair(10, 11, 'E', 1)};
  ChainGroups(&pairs);
  std::vector<uint32_t> groups;
  for (const KeptPair& p : pairs) groups.push_back(p.group);
  EXPECT_EQ(groups, (std::vector<uint32_t>{2, 2, 2, 4, 40, 6, 10}));
}

}  // namespace
}  // namespace twin
