/*
 * Keeps the pairs a check run classifies so that they can be reviewed later, and journals marks
 * together with a sum of each record's content. Start loads the decisions in force, which
 * DecisionOn then looks up for a pair. Begin must come before Keep, JournalMarks and End, because
 * it empties the pair list and sets the origin and history record they work with; End completes
 * the collected pairs with groups and sums and writes them out. SumsOf serves all of this:
 * DecisionOn compares its sums with the stored ones, the journal stores them, and End falls back
 * on it when the run brings none.
 */
#include "review/keeper.h"

#include <algorithm>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "dialogs/messages.h"
#include "engine/check_run.h"
#include "engine/chk_sec.h"
#include "engine/core/crc32.h"
#include "platform/core/trim.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/ui/timefn.h"

namespace twin {
namespace {

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }

// Every level other than exact and probable gets 'S', so a level added to DupeLevel would be kept
// as 'S' too unless it gets its own case.
char ClassLetter(DupeLevel level) {
  switch (level) {
    case DupeLevel::kExact:
      return 'E';
    case DupeLevel::kProbable:
      return 'P';
    default:
      return 'S';
  }
}

}  // namespace

ReviewPaths PathsOf(const App& app) {
  const std::string home = app.session.home();
  ReviewPaths p;
  p.kept = app.fs->HostPath(home + std::string(kKeptPairsName));
  p.decisions = app.fs->HostPath(home + std::string(kDecisionsName));
  p.marks = app.fs->HostPath(home + std::string(kMarksName));
  return p;
}

DbEnv EnvOf(const App& app) { return DbEnv{app.host, app.ui->clock}; }

// The names are trimmed just as Start and Begin trim the run's, so that a table is named the same
// way on both sides.
TableName CurrentTable(App& app) {
  TableName t;
  app.areas->InArea("CONFIG", [&](WorkArea& cfg) {
    t.path = Trim(cfg.GetField("DBFPATH").text());
    t.name = Trim(cfg.GetField("DBFNAME").text());
  });
  return t;
}

Status SumsOf(const DbfTable& data, std::span<const uint32_t> recnos,
              std::vector<std::string>* sums) {
  sums->assign(recnos.size(), std::string());
  if (recnos.empty()) return Status::Ok();
  // The records in ascending order, each with its place in recnos.
  std::vector<uint64_t> order(recnos.size());
  // The record number fills the upper 32 bits and the place the lower 32, so a plain sort orders
  // by record and still tells where each sum belongs. Records {7, 3} become (7,0) and (3,1); after
  // the sort, record 3 comes first and its sum goes to place 1.
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint64_t{recnos[i]} << 32 | i;
  tbb::parallel_sort(order.begin(), order.end());
  const size_t len = static_cast<size_t>(data.record_length());
  // The records the file still holds whole (another program may have cut
  // it): those beyond get no sum, and show as changed.
  int64_t bytes = 0;
  Status s = data.FileLength(&bytes);
  if (!s.ok()) return s;
  // The division drops a record cut in the middle: with a 100-byte header, 50-byte records and 275
  // bytes in the file, 175 / 50 leaves 3 whole records. The clamp below turns a file shorter than
  // its header into 0 and never goes beyond the table's own record count.
  const int64_t whole = (bytes - data.header_length()) / static_cast<int64_t>(len);
  const uint32_t held = static_cast<uint32_t>(
      std::clamp<int64_t>(whole, 0, static_cast<int64_t>(data.RecordCount())));
  // Stretches of the order on every core, each reading its records a block
  // at a time (reads of disjoint records may run at once).
  constexpr uint32_t kBlock = 4096;
  std::mutex failed_lock;
  Status failed;
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, order.size(), 16384), [&](const tbb::blocked_range<size_t>& r) {
        std::string block;
        uint32_t first = 0, count = 0;
        uint32_t last = 0;  // a record in two pairs is summed once
        const std::string* last_sum = nullptr;
        for (size_t k = r.begin(); k != r.end(); ++k) {
          const size_t i = static_cast<size_t>(order[k] & 0xFFFFFFFFu);
          const uint32_t rec = recnos[i];
          // Skipping record 0 here also keeps it from matching the starting value of last, when
          // last_sum is still null.
          if (rec == 0 || rec > held) continue;
          if (rec == last) {
            (*sums)[i] = *last_sum;
            continue;
          }
          // Records come in ascending order, so a new block starts at the record wanted and
          // reaches forward. With 5000 records held and record 4500 wanted, it takes min(4096,
          // 501) = 501 records and ends exactly at the last one.
          if (count == 0 || rec < first || rec >= first + count) {
            first = rec;
            count = std::min(kBlock, held - rec + 1);
            block.resize(static_cast<size_t>(count) * len);
            Status read = data.ReadRecordsAt(first, count, block.data());
            if (!read.ok()) {
              // Several stretches can fail at once, hence the lock. The return ends only this
              // stretch; others carry on, so after a failure sums may be partly filled and must
              // not be used.
              std::lock_guard<std::mutex> hold(failed_lock);
              failed.Update(read);
              return;
            }
          }
          (*sums)[i] = RecordSum(std::string_view(block).substr((rec - first) * len, len));
          last = rec;
          // The pointer stays valid because sums got its full size before the loop and is not
          // resized; each stretch writes only the places in its own part of the order.
          last_sum = &(*sums)[i];
        }
      });
  return failed;
}

Status JournalMarks(App& app, const DbfTable& data, const MarkOrigin& origin,
                    std::span<const uint32_t> recnos) {
  std::vector<std::string> sums;
  // The sums come before the journal is opened, so a table that cannot be read leaves no rows
  // behind.
  Status s = SumsOf(data, recnos, &sums);
  if (!s.ok()) return s;
  std::vector<MarkRow> rows(recnos.size());
  for (size_t i = 0; i < recnos.size(); ++i) {
    rows[i].table = origin.table;
    rows[i].run_date = origin.run_date;
    rows[i].run_time = origin.run_time;
    rows[i].source = origin.source;
    rows[i].rec_no = recnos[i];
    rows[i].sum = sums[i];
  }
  std::unique_ptr<MarksJournal> journal;
  s = MarksJournal::Open(EnvOf(app), PathsOf(app).marks, true, &journal);
  if (s.ok()) s = journal->AddBatch(rows);
  return s;
}

void CheckKeeper::Start(App& app, const CheckRun& run) {
  // Cleared first, so that a decisions table that cannot be opened does not leave an earlier run's
  // decisions in force.
  in_force_.clear();
  std::unique_ptr<DecisionsTable> d;
  if (!DecisionsTable::Open(EnvOf(app), PathsOf(app).decisions, false, &d).ok()) return;
  std::vector<DecisionRow> rows;
  // Decisions that cannot be read are as none: the run goes as without.
  if (d->ReadAll({Trim(run.plan.dbfpath), Trim(run.plan.dbfname)}, &rows).ok())
    in_force_ = DecisionsInForce(rows);
}

// Returns 0 when no decision applies, which includes a closed data table and sums that cannot be
// read; the pair is then treated as undecided.
char CheckKeeper::DecisionOn(App& app, uint32_t rec_1, uint32_t rec_2) {
  auto it = in_force_.find(KeyOf(rec_1, rec_2));
  if (it == in_force_.end()) return 0;
  WorkArea* data = app.areas->Area(kCheckDataArea);
  if (data == nullptr || !data->used()) return 0;
  const DecisionRow& d = it->second;
  // The record order of the stored row is used, not the caller's, so that each sum is compared
  // with the one saved for the same record.
  const uint32_t both[2] = {d.rec_1, d.rec_2};
  std::vector<std::string> sums;
  if (!SumsOf(*data->table(), both, &sums).ok()) return 0;
  // Only on the records it was made on.
  if (sums[0] != d.sum_1 || sums[1] != d.sum_2) return 0;
  return static_cast<char>(d.decision);
}

void CheckKeeper::Begin(App& app, const CheckRun& run) {
  pairs_.clear();
  // Room for the pairs of a table with many duplicates at once: the pages
  // are touched only as pairs come, and the walk never moves the pairs
  // kept so far until a quarter of the records are in pairs.
  pairs_.reserve(static_cast<size_t>(std::max<int64_t>(0, run.nbr_recs / 4)));
  hist_recno_ = run.hist_recno;
  origin_.table = {Trim(run.plan.dbfpath), Trim(run.plan.dbfname)};
  origin_.source = MarkSource::kCheck;
  // The run's date and time as its history record holds them.
  origin_.run_date = DATE(*app.ui->clock);
  origin_.run_time = TIME(*app.ui->clock);
  if (hist_recno_ != 0) {
    app.areas->InArea("HIST_DAT", [&](WorkArea& h) {
      if (h.RecNo() != hist_recno_) IgnoreError(h.GoTo(hist_recno_), "the clock's time serves");
      // The position is tested again because GoTo may have failed; the clock's date and time set
      // above then stay.
      if (h.RecNo() == hist_recno_) {
        origin_.run_date = h.GetField("DATE_CHKD").day();
        origin_.run_time = Trim(h.GetField("TIME_CHKD").text());
      }
    });
  }
}

// The sums are not taken here but for all pairs together in End.
void CheckKeeper::Keep(const ClassifiedPair& pair) {
  RunPair& k = pairs_.emplace_back();
  k.rec_1 = pair.rec_1;
  k.rec_2 = pair.rec_2;
  k.cls = ClassLetter(pair.level);
  k.hits = static_cast<int32_t>(pair.hits);
  k.pass = static_cast<int16_t>(pair.pass);
  k.group = pair.group;
}

bool CheckKeeper::JournalMarks(App& app, std::span<const uint32_t> recnos, std::string* why) {
  WorkArea* data = app.areas->Area(kCheckDataArea);
  if (data == nullptr || !data->used()) {
    *why = "The data table is not open.";
    return false;
  }
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  Status s = twin::JournalMarks(app, *data->table(), origin_, recnos);
  if (!s.ok()) {
    *why = std::string(kMarksName) + ": " + s.message();
    return false;
  }
  return true;
}

void CheckKeeper::End(App& app, const CheckRun& run) {
  WorkArea* data = app.areas->Area(kCheckDataArea);
  if (data == nullptr || !data->used()) return;
  const DbfTable& table = *data->table();
  // Relies on the pairs still standing in the order they were kept, since a chain is found from
  // neighbours: (5,9), (9,12), (20,21) without groups get 5, 5 and 20.
  ChainGroups(&pairs_);
  Status s;
  if (!run.record_sums.empty()) {
    // The sums the pass took of every record.
    const size_t n = run.record_sums.size();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, pairs_.size(), 8192),
                      [&](const tbb::blocked_range<size_t>& r) {
                        for (size_t i = r.begin(); i != r.end(); ++i) {
                          RunPair& p = pairs_[i];
                          // Record numbers start at 1 and record_sums at 0, so record 1 has its
                          // sum at index 0. A number outside the range leaves its summed bit
                          // unset.
                          if (p.rec_1 >= 1 && p.rec_1 <= n) {
                            p.sum_1 = run.record_sums[p.rec_1 - 1];
                            p.summed |= RunPair::kSum1;
                          }
                          if (p.rec_2 >= 1 && p.rec_2 <= n) {
                            p.sum_2 = run.record_sums[p.rec_2 - 1];
                            p.summed |= RunPair::kSum2;
                          }
                        }
                      });
  } else {
    std::vector<uint32_t> recnos;
    recnos.reserve(pairs_.size() * 2);
    for (const RunPair& p : pairs_) {
      recnos.push_back(p.rec_1);
      recnos.push_back(p.rec_2);
    }
    std::vector<std::string> sums;
    s = SumsOf(table, recnos, &sums);
    // Back to numbers: every sum SumsOf gives is eight hexadecimal digits
    // or, for a record the file no longer holds whole, empty.
    auto number = [](const std::string& text, uint32_t* c) {
      // An empty text leaves the summed bit unset, which tells a missing sum from a sum that
      // happens to be 0.
      if (text.size() != 8) return false;
      *c = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
      return true;
    };
    for (size_t i = 0; s.ok() && i < pairs_.size(); ++i) {
      // Each pair put two numbers into recnos, so pair 3 finds its sums at 6 and 7.
      if (number(sums[2 * i], &pairs_[i].sum_1)) pairs_[i].summed |= RunPair::kSum1;
      if (number(sums[2 * i + 1], &pairs_[i].sum_2)) pairs_[i].summed |= RunPair::kSum2;
    }
  }
  PairsBinding b;
  b.hist_recno = hist_recno_;
  IgnoreError(table.FileLength(&b.table_bytes), "a size not known binds to 0 and warns");
  b.header_date = table.LastUpdate();
  b.run_date = origin_.run_date;
  b.run_time = origin_.run_time;
  // A failure while summing skips the write and reaches the same message as a failed write.
  if (s.ok()) s = WriteKeptPairs(EnvOf(app), PathsOf(app).kept, b, pairs_);
  if (!s.ok()) {
    MSG(app, {"The pairs of this run could not be kept for review:", s.message().substr(0, 75)});
  }
  pairs_.clear();
  // clear alone would keep the room Begin reserved, which can be large for a big table.
  pairs_.shrink_to_fit();
}

}  // namespace twin
