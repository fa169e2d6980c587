/*
 * Turns the pairs a walk finds into rows of the pairs file and passes each pair on to the next
 * sink, if there is one. Start opens the file and sizes values_, on which every later row depends;
 * OnPair then writes the selected pairs, using a row from MakeRow when the pair brings one and
 * building it otherwise. Pairs joined across passes go through MakeMergedRow and AddMergedRow
 * instead. Finish closes the file and sums up the outcome from given_up_ and quit_.
 */
#include "engine/pairs_out.h"

#include <string>
#include <vector>

#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The views point at string literals, so they stay valid for as long as a row needs them.
std::string_view LevelName(DupeLevel level) {
  switch (level) {
    case DupeLevel::kExact:
      return "exact";
    case DupeLevel::kProbable:
      return "probable";
    case DupeLevel::kPossible:
      return "possible";
    case DupeLevel::kNone:
      break;
  }
  return "";
}

}  // namespace

// Only references to run and table are kept, so both must outlive this object.
PairsOut::PairsOut(App& app, const CheckRun& run, const DbfTable& table, PairSink* next)
    : app_(app),
      run_(run),
      table_(table),
      next_(next),
      page_(CodePageOfDriver(table.language_driver())) {}

PairsFile::Outcome PairsOut::Start() {
  file_.reset();
  // With no path file_ stays null and given_up_ false, so Finish reports kWhole.
  if (app_.pairs_path.empty()) return PairsFile::Outcome::kGoOn;
  std::vector<std::string> names;
  for (const ReportColumn& c : run_.plan.listed) {
    names.emplace_back();
    AppendUtf8(page_, c.name, &names.back());
  }
  // Two values per listed field: 3 fields give 6 strings. This size is also what tells ValuesOf
  // how many columns to fill.
  values_.assign(2 * names.size(), std::string());
  // The run's other outputs, as this run will write them.
  std::vector<OtherOutput> others;
  if (run_.opt.ORPT_2_FIL)
    others.push_back({app_.fs->HostPath(TRIM(run_.opt.ORPT_FNAME)), "the report file"});
  if ((run_.opt.OPRINT_RPT || run_.opt.OPRINT_STA) && app_.printer != nullptr)
    others.push_back({app_.printer->FilePath(), "the printer file"});
  const PairsFile::Outcome o =
      PairsFile::Start(app_, app_.pairs_path, names, &file_, size_t{8} << 20, others,
                       /*with_pass=*/run_.plan.passes.PassCount() > 1, run_.decisions_known);
  // No file although one was named: even if the run goes on, its pairs will be lacking, so Finish
  // must not report kWhole.
  if (file_ == nullptr) given_up_ = true;
  if (o == PairsFile::Outcome::kQuit) quit_ = true;
  return o;
}

void PairsOut::ValuesOf(const WalkPair& pair, std::vector<std::string>* values,
                        Value* memo) const {
  for (size_t c = 0; c * 2 < values->size(); ++c) {
    // A listed field that the pair's design doesn't have gives -1. Its two values are left empty
    // rather than dropped, so the columns still match the header.
    const int k =
        pair.design != nullptr && c < pair.design->listed.size() ? pair.design->listed[c] : -1;
    for (int which = 0; which < 2; ++which) {
      // Original and duplicate alternate: field 1 fills values 2 and 3.
      std::string& out = (*values)[2 * c + static_cast<size_t>(which)];
      out.clear();
      if (k < 0) continue;
      const int field = pair.design->kept[static_cast<size_t>(k)].field;
      const std::string_view bytes = pair.ListedBytes(which == 1, c);
      const char type = table_.field(field).type;
      // A memo's text has to be fetched through the table, with the caller's memo as scratch;
      // other types are formatted straight from the kept bytes.
      if (type == 'M') {
        table_.DecodeField(field, bytes, memo);
        AppendFieldValue('M', memo->text(), page_, &out);
      } else {
        AppendFieldValue(type, bytes, page_, &out);
      }
    }
  }
}

PairRow PairsOut::RowOf(const WalkPair& pair) const {
  PairRow row;
  row.original = pair.orig_recno;
  row.duplicate = pair.dupe_recno;
  row.level = LevelName(pair.level);
  row.hits = pair.hits;
  row.checks = run_.plan.tot_chks;
  row.marked = pair.marked_now;
  return row;
}

bool PairsOut::MakesRows() const {
  return file_ != nullptr && !file_->given_up() && (next_ == nullptr || !next_->WantsTexts());
}

// Works in thread-local scratch rather than values_ and memo_, so that rows can be made on several
// threads at once.
void PairsOut::MakeRow(const WalkPair& pair, std::string* out, size_t* head_len) const {
  thread_local std::vector<std::string> values;
  thread_local Value memo;
  values.resize(values_.size());
  ValuesOf(pair, &values, &memo);
  // The row is appended, and out may already hold others, so the head's length is measured from
  // here.
  const size_t start = out->size();
  AppendPairRowHead(RowOf(pair), out);
  *head_len = out->size() - start;
  AppendPairRowValues(values, out);
}

bool PairsOut::OnPair(const WalkPair& pair) {
  bool go_on = true;
  if (pair.selected && file_ != nullptr && !file_->given_up() && run_.decisions_known) {
    // The decision column comes last, after the listed fields' values.
    std::string_view head = pair.row_head, values = pair.row_values;
    // When no row was made ahead, it is built in the member buffers; the views point into them and
    // hold until the next pair.
    if (!pair.row_made) {
      ValuesOf(pair, &values_, &memo_);
      made_head_.clear();
      AppendPairRowHead(RowOf(pair), &made_head_);
      made_values_.clear();
      AppendPairRowValues(values_, &made_values_);
      head = made_head_;
      values = made_values_;
    }
    // The values must end with kCsvLineEnd, which is cut off and put back after the decision:
    // values A,B with decision Y become A,B,Y and with decision 0 become A,B, with an empty last
    // column.
    with_decision_.assign(values.substr(0, values.size() - kCsvLineEnd.size()));
    with_decision_ += ',';
    if (pair.decision != 0) with_decision_ += pair.decision;
    with_decision_ += kCsvLineEnd;
    go_on = file_->Add(pair.orig_recno, pair.dupe_recno, pair.marked_now, head, with_decision_) !=
            PairsFile::Outcome::kQuit;
  } else if (pair.selected && file_ != nullptr && !file_->given_up()) {
    PairsFile::Outcome o;
    if (pair.row_made) {
      o = file_->Add(pair.orig_recno, pair.dupe_recno, pair.marked_now, pair.row_head,
                     pair.row_values);
    } else {
      ValuesOf(pair, &values_, &memo_);
      PairRow row = RowOf(pair);
      row.values = values_;
      o = file_->Add(row);
    }
    if (o == PairsFile::Outcome::kQuit) {
      quit_ = true;
      go_on = false;
    }
  }
  // The next sink gets the pair even when it isn't selected or the file has been given up, and can
  // end the walk itself.
  if (next_ != nullptr && !next_->OnPair(pair)) go_on = false;
  return go_on;
}

void PairsOut::MakeMergedRow(const WalkPair& pair, int pass, int64_t checks, uint32_t group,
                             uint64_t group_size, std::string* out) const {
  thread_local std::vector<std::string> values;
  thread_local Value memo;
  // Also drops the decision column that the last call on this thread added: with 3 listed fields,
  // 7 values go back to 6.
  values.resize(values_.size());
  ValuesOf(pair, &values, &memo);
  PairRow row = RowOf(pair);
  // Replaces the plan's total set by RowOf with that of the pass that found the pair.
  row.checks = checks;
  row.pass = pass;
  // The decision column comes last, after the listed fields' values.
  if (run_.decisions_known) values.emplace_back(pair.decision != 0 ? 1 : 0, pair.decision);
  row.values = values;
  AppendGroupedRow(row, group, group_size, out);
}

bool PairsOut::AddMergedRow(std::string_view made) {
  // A file given up doesn't stop the caller: the row is dropped and true returned.
  if (file_ == nullptr || file_->given_up()) return true;
  if (file_->AddGroupedRow(made) != PairsFile::Outcome::kQuit) return true;
  quit_ = true;
  return false;
}

PairsOut::End PairsOut::Finish() {
  if (file_ != nullptr) {
    if (file_->Finish() == PairsFile::Outcome::kQuit) quit_ = true;
    // Read after the file's own Finish, which may still give up, and before reset destroys it.
    if (file_->given_up()) given_up_ = true;
    file_.reset();
  }
  // Quit outranks a short file. Both flags outlast the file, so a second call gives the same
  // answer.
  if (quit_) return End::kQuit;
  return given_up_ ? End::kShort : End::kWhole;
}

}  // namespace twin
