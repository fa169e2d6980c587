/*
 * Runs the screen on which the pairs kept by a check are decided one at a time, the recall of
 * deletion marks by run, and the repair of marks after an interrupted session. Review loads the
 * pairs and the decisions in force in Open, and Run may follow only when Open succeeds; it then
 * loops over draw, key and action. A decision is written as decision row, journal row, then mark;
 * taking one back goes decision, mark, journal row. RepairMarks relies on that order to finish
 * what a stop between two steps left undone.
 */
#include "review/review.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/messages.h"
#include "engine/check_plan.h"
#include "engine/chk_sec.h"
#include "engine/core/crc32.h"
#include "platform/core/date.h"
#include "platform/core/keyboard.h"
#include "platform/core/trim.h"
#include "platform/db/workarea.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/menu.h"
#include "platform/ui/timefn.h"
#include "review/keeper.h"
#include "review/work_tables.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr int kShadowLowerRight = 3;
constexpr int kShadowAttr = 8;

// The screen's rows and columns.
constexpr int kFieldTop = 6, kFieldRows = 15;  // rows 6 to 20
// The first value fills columns 15 to 45 and the second 47 to 77, which leaves one blank column
// between them and one before the frame at 79. A wider value column would break both gaps.
constexpr int kNameCol = 2, kSignCol = 13, kValue1Col = 15, kValue2Col = 47, kValueWidth = 31;

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }

// 3402 as "3,402".
std::string Grouped(uint64_t n) {
  // A comma goes in wherever the count of digits still to come is a multiple of three. For 3402
  // that is before the digit at i = 1, with three left; i = 0 is left out so that 340 does not
  // become ",340".
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Any letter but E and P reads as possible here, whereas the filter in Review::Show takes only S
// for that class.
std::string ClassName(char cls) {
  switch (cls) {
    case 'E':
      return "exact";
    case 'P':
      return "probable";
    default:
      return "possible";
  }
}

std::string DecisionText(Decision d) {
  switch (d) {
    case Decision::kDuplicate:
      return "same, the second marked deleted (D)";
    case Decision::kOriginal:
      return "same, the first marked deleted (O)";
    case Decision::kNotSame:
      return "not the same (N)";
    case Decision::kNone:
      break;
  }
  return "undecided";
}

// Null covers three cases: no areas at all, no such area, and an area with no table in use.
// Callers dereference table() without a further test, so they must stop on null.
WorkArea* DataArea(App& app) {
  WorkArea* data = app.areas != nullptr ? app.areas->Area(kCheckDataArea) : nullptr;
  return data != nullptr && data->used() ? data : nullptr;
}

// The raw bytes of a record, deletion mark first; false when the file does
// not hold it whole.
bool RecordOf(const DbfTable& t, uint32_t recno, std::string* bytes) {
  // Record numbers count from 1, so 0 names no record. The content of bytes is to be used only
  // when the result is true: the string is resized before the read is known to work.
  if (recno == 0 || recno > t.RecordCount()) return false;
  bytes->resize(static_cast<size_t>(t.record_length()));
  return t.ReadRecordsAt(recno, 1, bytes->data()).ok();
}

// A record that cannot be read counts as not marked, the same as one whose first byte is anything
// but an asterisk.
bool IsMarked(const DbfTable& t, uint32_t recno) {
  std::string bytes;
  return RecordOf(t, recno, &bytes) && bytes[0] == '*';
}

std::string SumNow(const DbfTable& t, uint32_t recno) {
  std::string bytes;
  return RecordOf(t, recno, &bytes) ? RecordSum(bytes) : std::string();
}

// Sets or clears the mark of record recno and puts it on the disk with the
// header date; only the mark byte and the date change in the file.
Status SetMark(WorkArea& data, uint32_t recno, bool on) {
  Status s;
  if (on) {
    s = data.DeleteAt(recno);
  } else {
    // Recall works on the current record, so the pointer is moved there and then back to where the
    // caller had it. A pointer of 0 means there is no place to return to.
    const uint32_t back = data.RecNo();
    s = data.GoTo(recno);
    if (s.ok()) s = data.Recall();
    if (back != 0) IgnoreError(data.GoTo(back), "the pointer only stands where it stood");
  }
  // The flush is part of the result: callers write their journal rows as RECALLED only after this
  // has succeeded, so a row is not closed while its mark may still be on the disk.
  if (s.ok()) s = data.Flush();
  return s;
}

// The binding of the kept pairs follows the review's own writes, so that
// only a change made elsewhere counts as one.
void FollowBinding(App& app, const DbfTable& t, PairsBinding* binding) {
  // Call this after the mark has been flushed, since it takes the size and header date as they
  // stand now. The caller's binding is changed along with the stored one, so that both agree.
  IgnoreError(t.FileLength(&binding->table_bytes), "the size stays as it was");
  binding->header_date = t.LastUpdate();
  IgnoreError(UpdateBinding(EnvOf(app), PathsOf(app).kept, *binding),
              "a binding left behind only warns at the next review");
}

// Sets RECALLED on the journal rows of the table whose mark on record recno
// is taken back (every source when only_review is false).
Status RecallRowsOf(App& app, const TableName& table, uint32_t recno) {
  std::unique_ptr<MarksJournal> j;
  Status s = MarksJournal::Open(EnvOf(app), PathsOf(app).marks, false, &j);
  // With no journal there is no row to set, so this is a success and not a failure.
  if (s.code() == StatusCode::kNotFound) return Status::Ok();
  std::vector<MarkRow> rows;
  if (s.ok()) s = j->ReadAll(&table, &rows);
  // Two numbers are in play: rec_no is the record in the data table, recno the journal's own row.
  // The match is on the first, the list holds the second. The source of a row is not looked at, so
  // marks set by a check and by a review are both closed.
  std::vector<uint32_t> done;
  for (const MarkRow& m : rows)
    if (m.rec_no == recno && !m.recalled) done.push_back(m.recno);
  if (s.ok() && !done.empty()) s = j->SetRecalled(done);
  return s;
}

// Blanks every D or O decision in force whose mark is on record recno.
Status BlankDecisionsMarking(App& app, const TableName& table, uint32_t recno,
                             std::map<PairKey, DecisionRow>* in_force) {
  // Several pairs may share a record, so more than one decision can rest on the same mark; each of
  // them is blanked. For record 7, a D on the pair 3 and 7 and an O on the pair 7 and 9 both go,
  // while an N on either pair would stay.
  std::unique_ptr<DecisionsTable> d;
  Status s = DecisionsTable::Open(EnvOf(app), PathsOf(app).decisions, false, &d);
  if (s.code() == StatusCode::kNotFound) return Status::Ok();
  std::vector<DecisionRow> rows;
  if (s.ok()) s = d->ReadAll(table, &rows);
  if (!s.ok()) return s;
  std::map<PairKey, DecisionRow> now = DecisionsInForce(rows);
  for (auto& [key, row] : now) {
    const bool marks = (row.decision == Decision::kDuplicate && row.rec_2 == recno) ||
                       (row.decision == Decision::kOriginal && row.rec_1 == recno);
    if (!marks) continue;
    s = d->Blank(row.recno);
    if (!s.ok()) return s;
  }
  // The decisions are read again from the table instead of being edited in the map, so the
  // caller's view is what DecisionsInForce makes of the rows as they now stand. Without a
  // decisions table, or after an error, the caller's map is left alone.
  if (in_force != nullptr) {
    s = d->ReadAll(table, &rows);
    if (s.ok()) *in_force = DecisionsInForce(rows);
  }
  return s;
}

// A key from a small box over the screen: one of the keys asked for (in
// either case) or Esc.
int AskKey(App& app, const std::vector<std::string>& lines, const std::string& keys) {
  // The letters in keys must be upper case, because the typed key is raised before it is looked
  // up; the raised key is also what is returned. Other keys are ignored and the box stays up.
  Ui& ui = *app.ui;
  size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, l.size());
  const int w = static_cast<int>(width) + 4;
  const int h = static_cast<int>(lines.size()) + 2;
  const int top = 9, left = (80 - w) / 2;
  // The saved area is one row and one column larger than the box, to take in its shadow.
  // RESTSCREEN must be given the same corners.
  const std::string saved = SAVESCREEN(ui, top, left, top + h, left + w);
  BOX(ui, top, left, top + h - 1, left + w - 1, kFrameDouble, app.session.active_box,
      kShadowLowerRight, kShadowAttr);
  for (size_t i = 0; i < lines.size(); ++i)
    SPRINT(ui, top + 1 + static_cast<int>(i), left + 2, lines[i]);
  int k = 0;
  for (;;) {
    k = ui.keyboard->WaitKey();
    if (k == key::kEsc) break;
    if (k > 0 && k < 256 && keys.find(static_cast<char>(std::toupper(k))) != std::string::npos) {
      k = std::toupper(k);
      break;
    }
  }
  RESTSCREEN(ui, top, left, top + h, left + w, saved);
  return k;
}

// A pair number typed in a small box; 0 when Esc or nothing was typed.
uint64_t AskNumber(App& app, const std::string& prompt) {
  Ui& ui = *app.ui;
  const int top = 10, left = 20, right = 60;
  const std::string saved = SAVESCREEN(ui, top, left, top + 3, right + 1);
  BOX(ui, top, left, top + 2, right, kFrameDouble, app.session.active_box, kShadowLowerRight,
      kShadowAttr);
  std::string typed;
  int k = 0;
  for (;;) {
    SPRINT(ui, top + 1, left + 2, FitWidth(prompt + typed, static_cast<size_t>(right - left - 3)));
    k = ui.keyboard->WaitKey();
    if (k == key::kEsc || k == key::kEnter) break;
    // Ten digits at most keeps the number below 10,000,000,000, which fits 64 bits, so the
    // conversion at the end cannot overflow. As only digits are taken in, it cannot fail on a bad
    // character either.
    if (k >= '0' && k <= '9' && typed.size() < 10) typed += static_cast<char>(k);
    if (k == key::kBackspace && !typed.empty()) typed.pop_back();
  }
  RESTSCREEN(ui, top, left, top + 3, right + 1, saved);
  // A typed 0 gives the same result as Esc, so callers must count from 1.
  if (k == key::kEsc || typed.empty()) return 0;
  return std::stoull(typed);
}

// Tab steps through these values by number, modulo 5, in this order. A value added here needs that
// 5 changed in Run, a name in ShownName and a condition in Show.
enum class Shown { kAll, kExact, kProbable, kPossible, kUndecided };

const char* ShownName(Shown s) {
  switch (s) {
    case Shown::kAll:
      return "all";
    case Shown::kExact:
      return "exact";
    case Shown::kProbable:
      return "probable";
    case Shown::kPossible:
      return "possible";
    case Shown::kUndecided:
      return "undecided";
  }
  return "";
}

// Built once, at the first call, and shared after that. The text describes the keys that Run
// handles, so a change to Run's switch has to be made here as well.
const ScreenGuide& ReviewGuide() {
  static const ScreenGuide g{
      "Review of Pairs",
      {{"D", "Dupe"},
       {"O", "Orig"},
       {"N", "Differ"},
       {"S", "Skip"},
       {"U", "Undo"},
       {"M", "Unmark"},
       {"PgDn", "Next"},
       {"Tab", "Show"},
       {"Esc", "Leave"}},
      {
          "One pair of the last check run at a time, in the listing's order,",
          "every field of both records side by side. The compared part of a",
          "picked field is bright; a position where the two differ is marked,",
          "and the column between them shows = for fields that agree and # for",
          "fields that do not.",
          "",
          "D           same records: mark the second (the duplicate) deleted",
          "O           same records: mark the first (the original) deleted",
          "N           not the same: a later check never marks this pair",
          "S           skip the pair, deciding nothing",
          "U           take back the last decision, its mark included",
          "M           unmark a marked record of the pair",
          "PgDn, PgUp  next, previous pair;  Home, End  first, last pair",
          "G           go to a pair by its number",
          "Tab         show all pairs, exact, probable, possible or undecided",
          "Up, Down    scroll the fields of a table with many",
          "F4          recall the marks of a check run or a review",
          "Esc         leave; every decision is kept as it is made",
      },
      /*hot_keys=*/false};
  return g;
}

const ScreenGuide& RecallGuide() {
  static const ScreenGuide g{
      "Recall Marks",
      {{"\x18\x19", "Move"}, {"Enter", "Recall"}, {"Esc", "Leave"}},
      {
          "The check runs and reviews of this table that set deletion marks,",
          "with the marks of each still to recall. Enter asks, then clears",
          "every mark of the chosen one whose record is still marked and",
          "unchanged apart from its mark; a record changed since keeps it.",
      },
      /*hot_keys=*/false};
  return g;
}

// Pairs are named by their index in pairs_ throughout. shown_ holds such indexes and pos_ is a
// place in shown_, so the pair number on the screen is pos_ + 1 and changes with the filter. The
// area passed in must have a table in use and must outlive the object, as only a reference to it
// is kept.
class Review {
 public:
  Review(App& app, WorkArea& data) : app_(app), data_(data), table_(CurrentTable(app)) {}

  bool Open();
  void Run();

 private:
  const DbfTable& T() const { return *data_.table(); }
  const KeptPair& P(size_t i) const { return pairs_[i]; }
  const std::pair<std::string, std::string>& Now(size_t i);
  bool Changed(size_t i) { return Now(i).first != P(i).sum_1 || Now(i).second != P(i).sum_2; }
  Decision DecidedOf(size_t i);
  void ReadDecisions();
  void Show(Shown s, std::optional<size_t> keep);
  void Draw();
  void DrawFields(size_t i);
  void Decide(Decision d);
  void Undo();
  void Unmark();
  // Moves on to the next pair shown; false at the last.
  bool Next();

  App& app_;
  WorkArea& data_;
  TableName table_;
  PairsBinding binding_;
  // Filled once in Open and not changed afterwards, which is why indexes into it and references
  // from P stay good for the whole review.
  std::vector<KeptPair> pairs_;
  // The pairs' numbers by group, in their order within a group: the
  // records of a pair's group are found without a look at every pair.
  std::vector<uint32_t> by_group_;
  // The decisions as last read or made, by pair. Being in here is not enough for a decision to
  // count: DecidedOf also compares the records' sums.
  std::map<PairKey, DecisionRow> in_force_;
  // Sums of both records by pair index, worked out at first need. They are not refreshed when a
  // mark is set or cleared, so the code counts on RecordSum not depending on the mark byte.
  std::unordered_map<size_t, std::pair<std::string, std::string>> now_;
  Shown shown_as_ = Shown::kAll;
  // In ascending order, which the search in Show depends on. It is built only by Show: a pair
  // decided under the "undecided" filter stays in the list until the filter is set again.
  std::vector<size_t> shown_;
  size_t pos_ = 0;
  int field_top_ = 0;
  std::string warning_, message_;
  // Filled once in Open, so all marks set through Decide carry the same source, date and time.
  // RecallMarks groups by exactly these and can therefore offer one review as one entry.
  MarkOrigin origin_;
  std::vector<PartSpan> parts_;  // compared part of each picked field
  std::vector<int> part_of_;     // the picked field index of each table field, or -1
  // What Undo needs to reverse one decision. The list lives as long as the Review object, so U
  // reaches back only to decisions made since the screen was opened.
  struct Undone {
    size_t pair = 0;
    uint32_t decision_recno = 0;
    // Stays 0 when the record was marked already, so that Undo does not clear a mark this decision
    // did not set. Unmark also puts it back to 0 once the mark is gone.
    uint32_t marked = 0;  // the record this decision marked; 0 none
    // The decision in force on the pair before this one, if there was one; Undo puts it back into
    // in_force_.
    std::optional<DecisionRow> before;
  };
  std::vector<Undone> undo_;
};

const std::pair<std::string, std::string>& Review::Now(size_t i) {
  // The records are read only at the first call for a pair. The returned reference survives later
  // insertions, since an unordered_map does not move its elements when it grows.
  auto it = now_.find(i);
  if (it == now_.end())
    it = now_.emplace(i, std::make_pair(SumNow(T(), P(i).rec_1), SumNow(T(), P(i).rec_2))).first;
  return it->second;
}

Decision Review::DecidedOf(size_t i) {
  auto it = in_force_.find(KeyOf(P(i).rec_1, P(i).rec_2));
  // Leaving here before Now is called means that records are read only for pairs with a decision.
  // That keeps the "undecided" filter, which asks this of every pair, from reading the whole
  // table.
  if (it == in_force_.end()) return Decision::kNone;
  const DecisionRow& d = it->second;
  const auto& now = Now(i);
  // The decision holds on the records it was made on, in either order.
  const bool same_way = d.rec_1 == P(i).rec_1;
  const std::string& s1 = same_way ? now.first : now.second;
  const std::string& s2 = same_way ? now.second : now.first;
  if (d.sum_1 != s1 || d.sum_2 != s2) return Decision::kNone;
  return d.decision;
}

void Review::ReadDecisions() {
  // The map is emptied first, so when the table is missing or cannot be read every pair shows as
  // undecided.
  in_force_.clear();
  std::unique_ptr<DecisionsTable> d;
  Status s = DecisionsTable::Open(EnvOf(app_), PathsOf(app_).decisions, false, &d);
  std::vector<DecisionRow> rows;
  if (s.ok()) s = d->ReadAll(table_, &rows);
  if (s.ok()) in_force_ = DecisionsInForce(rows);
}

bool Review::Open() {
  const std::string name = Trim(table_.name);
  Status s = ReadKeptPairs(EnvOf(app_), PathsOf(app_).kept, &binding_, &pairs_);
  if (s.code() == StatusCode::kNotFound) {
    MSG(app_, {"No pairs are kept for review.", "A check run keeps its pairs: run one first."});
    return false;
  }
  if (!s.ok()) {
    MSG(app_, {"The kept pairs cannot be read:", FitEnd(s.message(), 75)});
    return false;
  }
  // The run the pairs belong to must be a run of this table.
  bool ours = false;
  if (binding_.hist_recno != 0) {
    app_.areas->InArea("HIST_DAT", [&](WorkArea& h) {
      // The pointer is checked as well as the status, so that a move which ended on some other row
      // does not have that row's file compared.
      if (h.GoTo(binding_.hist_recno).ok() && h.RecNo() == binding_.hist_recno) {
        ours = Trim(h.GetField("FILE_PATH").text()) == table_.path &&
               Trim(h.GetField("FILE_NAME").text()) == table_.name;
      }
    });
  }
  if (!ours) {
    MSG(app_, {"The pairs kept are of a check run of another table.",
               "Check " + FitEnd(name, 40) + " to review its pairs."});
    return false;
  }
  if (pairs_.empty()) {
    MSG(app_, {"The last check run of " + FitEnd(name, 40) + " found no pairs."});
    return false;
  }
  // Sorting the indexes leaves pairs_ in the listing's order, which the screen follows, and still
  // lets Draw find a group by binary search. The sort is stable, so pairs of one group keep that
  // order among themselves.
  by_group_.resize(pairs_.size());
  for (size_t i = 0; i < pairs_.size(); ++i) by_group_[i] = static_cast<uint32_t>(i);
  std::stable_sort(by_group_.begin(), by_group_.end(),
                   [this](uint32_t a, uint32_t b) { return pairs_[a].group < pairs_[b].group; });
  int64_t bytes = -1;
  IgnoreError(T().FileLength(&bytes), "an unknown size counts as a change");
  // Either difference gives a warning and nothing more. Whether a pair may be decided depends on
  // the sums of its own two records, so the pairs untouched by the change can still be reviewed.
  if (bytes != binding_.table_bytes || T().LastUpdate() != binding_.header_date) {
    warning_ = FitEnd(name, 30) + " changed since its check run.";
    MSG(app_, {warning_, "A pair whose records changed is shown as changed."});
  }
  Clock& clock = *app_.ui->clock;
  origin_.table = table_;
  origin_.source = MarkSource::kReview;
  origin_.run_date = DATE(clock);
  origin_.run_time = TIME(clock);
  ReadDecisions();
  // The compared part of each picked field, by the design as it stands.
  OptionSet opt;
  const CheckPlan plan = ReadCheckPlan(app_, &opt);
  // Every field starts as not picked. A picked field then gets the index its part is about to have
  // in parts_, so this number must be taken before the push_back. A field of the plan that the
  // table does not have is passed over.
  part_of_.assign(static_cast<size_t>(T().FieldCount()), -1);
  for (const PickedField& f : plan.picked) {
    const int i = T().FieldIndex(Trim(f.name));
    if (i < 0) continue;
    part_of_[static_cast<size_t>(i)] = static_cast<int>(parts_.size());
    // A negative length becomes 0, an empty part, because DrawFields turns the length into an
    // unsigned number and a negative one would become huge.
    parts_.push_back({f.chk_strt, std::max(0, f.chk_len)});
  }
  Show(Shown::kAll, std::nullopt);
  // The review opens on the first undecided pair.
  pos_ = 0;
  while (pos_ + 1 < shown_.size() && DecidedOf(shown_[pos_]) != Decision::kNone) ++pos_;
  return true;
}

void Review::Show(Shown s, std::optional<size_t> keep) {
  shown_as_ = s;
  shown_.clear();
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const char c = pairs_[i].cls;
    const bool in = s == Shown::kAll || (s == Shown::kExact && c == 'E') ||
                    (s == Shown::kProbable && c == 'P') || (s == Shown::kPossible && c == 'S') ||
                    (s == Shown::kUndecided && DecidedOf(i) == Decision::kNone);
    if (in) shown_.push_back(i);
  }
  pos_ = 0;
  if (keep) {
    // Finds the kept pair or, if the filter hides it, the next one shown after it. With 2, 5 and 9
    // shown and 6 to keep, the position goes to 9; with 10 to keep there is none after it and the
    // position stays at the first.
    auto it = std::lower_bound(shown_.begin(), shown_.end(), *keep);
    if (it != shown_.end()) pos_ = static_cast<size_t>(it - shown_.begin());
  }
  field_top_ = 0;
}

void Review::DrawFields(size_t i) {
  Ui& ui = *app_.ui;
  const bool colour = ui.is_color();
  const uint8_t plain = KitAttr(ui, app_.session.active_col);
  const uint8_t bright = colour ? 0x1F : 0x0F;
  const uint8_t differs = colour ? 0x4E : 0x70;
  std::string r1, r2;
  const bool have1 = RecordOf(T(), P(i).rec_1, &r1);
  const bool have2 = RecordOf(T(), P(i).rec_2, &r2);
  const int n = T().FieldCount();
  for (int row = 0; row < kFieldRows; ++row) {
    const int f = field_top_ + row;
    const int y = kFieldTop + row;
    // The whole row inside the frame is blanked first, so a row past the last field keeps nothing
    // of the pair drawn before.
    SPRINT(ui, y, 1, std::string(78, ' '));
    if (f >= n) continue;
    const DbfField& d = T().field(f);
    // RecordOf puts the deletion mark at byte 0 and the offset is applied to that same buffer, so
    // field offsets have to count the mark byte. A record that cannot be read gives an empty
    // value, drawn as blanks.
    const std::string_view v1 = have1 ? std::string_view(r1).substr(static_cast<size_t>(d.offset),
                                                                    static_cast<size_t>(d.length))
                                      : std::string_view();
    const std::string_view v2 = have2 ? std::string_view(r2).substr(static_cast<size_t>(d.offset),
                                                                    static_cast<size_t>(d.length))
                                      : std::string_view();
    SPRINT(ui, y, kNameCol, FitWidth(d.name, 10));
    // The sign compares the whole raw values, while the marking below covers only the compared
    // part within the 31 columns. A # may therefore stand beside a field in which no position is
    // marked.
    SPRINT(ui, y, kSignCol, v1 == v2 ? "=" : "#");
    const int part = part_of_[static_cast<size_t>(f)];
    // The start of a part counts from 1 and columns count from 0. A start of 3 with length 4 gives
    // from = 2, so columns 2 to 5 are bright. A start below 1 is taken as 1, and a field that was
    // not picked has no compared column at all.
    const size_t from =
        part >= 0 ? static_cast<size_t>(std::max(1, parts_[static_cast<size_t>(part)].chk_strt) - 1)
                  : 0;
    const size_t len =
        part >= 0 ? static_cast<size_t>(parts_[static_cast<size_t>(part)].chk_len) : 0;
    for (size_t c = 0; c < static_cast<size_t>(kValueWidth); ++c) {
      const bool compared = part >= 0 && c >= from && c < from + len;
      const char a = c < v1.size() ? v1[c] : ' ';
      const char b = c < v2.size() ? v2[c] : ' ';
      const bool odd = compared && a != b && c < static_cast<size_t>(d.length);
      const uint8_t attr = odd ? differs : compared ? bright : plain;
      // A zero byte in a field is drawn as a blank, though it still counts as different from a
      // blank in the comparison above.
      ui.screen->Put(y, kValue1Col + static_cast<int>(c), static_cast<uint8_t>(a ? a : ' '), attr);
      ui.screen->Put(y, kValue2Col + static_cast<int>(c), static_cast<uint8_t>(b ? b : ' '), attr);
    }
    // The last of the 31 columns is given up for a sign that the value goes on, so a field of 32
    // characters shows 30 of them.
    if (static_cast<size_t>(d.length) > static_cast<size_t>(kValueWidth)) {
      SPRINT(ui, y, kValue1Col + kValueWidth - 1, "\xAF");
      SPRINT(ui, y, kValue2Col + kValueWidth - 1, "\xAF");
    }
  }
  if (n > kFieldRows)
    SPRINT(ui, kFieldTop + kFieldRows, 2,
           "fields " + std::to_string(field_top_ + 1) + " to " +
               std::to_string(std::min(n, field_top_ + kFieldRows)) + " of " + std::to_string(n));
}

void Review::Draw() {
  Ui& ui = *app_.ui;
  const Session& s = app_.session;
  BOX(ui, 0, 0, 23, 79, kFrameDouble, s.active_box, 0, 0);
  SPRINT(ui, 0, 3, "[ Review of Pairs ]", s.active_col);
  // No pair passes the filter, so shown_[pos_] must not be touched; the rest of the drawing
  // depends on it.
  if (shown_.empty()) {
    SPRINT(ui, 2, 2, "No pair is shown as " + std::string(ShownName(shown_as_)) + ".");
    SPRINT(ui, 3, 2, "Shown: " + std::string(ShownName(shown_as_)) + " (Tab shows others)");
    SPRINT(ui, 22, 2, FitWidth(message_, 76));
    return;
  }
  const size_t i = shown_[pos_];
  const KeptPair& p = P(i);
  SPRINT(ui, 1, 2, FitEnd(Trim(table_.path) + Trim(table_.name), 44));
  const std::string count = "pair " + Grouped(pos_ + 1) + " of " + Grouped(shown_.size());
  // Set flush right by its length: "pair 1 of 3,402" has 15 characters, starts at column 62 and
  // ends at 76.
  SPRINT(ui, 1, 77 - static_cast<int>(count.size()), count);
  SPRINT(ui, 2, 2,
         "Class: " + ClassName(p.cls) + "   Hits: " + std::to_string(p.hits) +
             "   Pass: " + std::to_string(p.pass) + "   Shown: " + ShownName(shown_as_));
  // The records of its group: those of every pair with its group number.
  // The passes of a check join their groups, so one group's pairs may come
  // from several passes and stand apart in the order of the pairs.
  std::vector<uint32_t> members;
  // by_group_ is sorted by group, so this finds the group's first pair and the loop below ends at
  // the first pair of another group. Two records are added per pair, so the limit of 40 stops it
  // after 20 pairs; repeats are removed only after that.
  auto first = std::lower_bound(
      by_group_.begin(), by_group_.end(), p.group,
      [this](uint32_t k, decltype(p.group) g) { return pairs_[k].group < g; });
  for (auto k = first; k != by_group_.end() && pairs_[*k].group == p.group && members.size() < 40;
       ++k) {
    members.push_back(pairs_[*k].rec_1);
    members.push_back(pairs_[*k].rec_2);
  }
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  std::string group = "Group " + std::to_string(p.group) + ":";
  for (uint32_t m : members) {
    group += ' ';
    group += std::to_string(m);
  }
  SPRINT(ui, 3, 2, FitWidth(group, 76));
  const bool m1 = IsMarked(T(), p.rec_1), m2 = IsMarked(T(), p.rec_2);
  std::string marks = m1 && m2 ? "both marked" : m1 ? "first marked" : m2 ? "second marked" : "";
  SPRINT(ui, 4, 2, FitWidth("Decision: " + DecisionText(DecidedOf(i)), 50));
  SPRINT(ui, 4, 77 - static_cast<int>(marks.size()), marks);
  SPRINT(ui, 5, kNameCol, "Field");
  SPRINT(ui, 5, kValue1Col, FitWidth("Record " + std::to_string(p.rec_1) + " (original)", 31));
  SPRINT(ui, 5, kValue2Col, FitWidth("Record " + std::to_string(p.rec_2) + " (duplicate)", 31));
  DrawFields(i);
  std::string state = warning_;
  if (Changed(i)) state = "The records of this pair changed since the check run.";
  SPRINT(ui, 21, 2, FitWidth(state, 76));
  SPRINT(ui, 22, 2, FitWidth(message_, 76));
}

bool Review::Next() {
  if (pos_ + 1 >= shown_.size()) return false;
  ++pos_;
  field_top_ = 0;
  return true;
}

void Review::Decide(Decision d) {
  const size_t i = shown_[pos_];
  const KeptPair& p = P(i);
  if (Changed(i)) {
    message_ = "Its records changed since the check run: the pair is not decided.";
    return;
  }
  // A decision whose mark stands holds until U or M takes it back: another
  // decision over it would leave that mark behind (O then D both records
  // marked, D then N a mark on a pair "not the same").
  const Decision was = DecidedOf(i);
  if ((was == Decision::kDuplicate || was == Decision::kOriginal) && d != was) {
    // The lookup cannot fail, since DecidedOf has just found this key. The marked record is taken
    // from the decision's own order of the two records, which may be the reverse of the pair's.
    const DecisionRow& in = in_force_.at(KeyOf(p.rec_1, p.rec_2));
    const uint32_t marked = was == Decision::kDuplicate ? in.rec_2 : in.rec_1;
    if (IsMarked(T(), marked)) {
      message_ = "Pair " + Grouped(pos_ + 1) + " is decided already, record " +
                 std::to_string(marked) + " marked: U or M first.";
      return;
    }
  }
  std::unique_ptr<DecisionsTable> table;
  Status s = DecisionsTable::Open(EnvOf(app_), PathsOf(app_).decisions, true, &table);
  DecisionRow row;
  row.table = table_;
  row.rec_1 = p.rec_1;
  row.rec_2 = p.rec_2;
  row.sum_1 = Now(i).first;
  row.sum_2 = Now(i).second;
  row.decision = d;
  row.date = DATE(*app_.ui->clock);
  row.time = TIME(*app_.ui->clock);
  Undone u;
  u.pair = i;
  auto before = in_force_.find(KeyOf(p.rec_1, p.rec_2));
  // Taken before in_force_ is overwritten further down, as the earlier decision could not be had
  // from memory after that.
  if (before != in_force_.end()) u.before = before->second;
  // The decision is stored before any mark is set. If the program stops between the two,
  // RepairMarks finds a D or O without its mark and sets it; a mark set first would have no
  // decision to explain it.
  if (s.ok()) s = table->Add(row, &u.decision_recno);
  if (!s.ok()) {
    MSG(app_, {"The decision could not be kept:", FitEnd(s.message(), 75), "Nothing was marked."});
    return;
  }
  row.recno = u.decision_recno;
  const uint32_t target = d == Decision::kDuplicate  ? p.rec_2
                          : d == Decision::kOriginal ? p.rec_1
                                                     : 0;
  // A record already marked is left as it is and u.marked stays 0. If D is given twice on a pair,
  // the first U takes back only the second decision and the next U clears the mark.
  if (target != 0 && !IsMarked(T(), target)) {
    const uint32_t one[1] = {target};
    // The journal row comes before the mark, so a stop between them leaves a row without a mark,
    // which RepairMarks closes. The other order could leave a mark that RecallMarks does not know
    // of.
    s = JournalMarks(app_, T(), origin_, one);
    if (s.ok()) s = SetMark(data_, target, true);
    if (!s.ok()) {
      // The decision is taken back, so that no decision stands without its mark.
      IgnoreError(table->Blank(u.decision_recno), "the start-up repair sets the mark then");
      MSG(app_, {"Record " + std::to_string(target) + " could not be marked:",
                 FitEnd(s.message(), 75), "The decision was taken back."});
      return;
    }
    u.marked = target;
    FollowBinding(app_, T(), &binding_);
  }
  // Memory follows only once decision and mark have both succeeded; the failure paths above return
  // with in_force_ and undo_ unchanged.
  in_force_[KeyOf(p.rec_1, p.rec_2)] = row;
  undo_.push_back(std::move(u));
  // The text is put together before Next, which moves pos_ and would make it name the following
  // pair.
  message_ = "Pair " + Grouped(pos_ + 1) + ": " + DecisionText(d) +
             (target != 0 ? ", record " + std::to_string(target) + " marked." : ".");
  (void)Next();  // at the last pair the screen stays on it
}

void Review::Undo() {
  if (undo_.empty()) {
    message_ = "There is no decision of this review to take back.";
    return;
  }
  Undone u = std::move(undo_.back());
  undo_.pop_back();
  std::unique_ptr<DecisionsTable> table;
  Status s = DecisionsTable::Open(EnvOf(app_), PathsOf(app_).decisions, false, &table);
  // The decision goes before its mark. Were the mark cleared first and the program stopped there,
  // the next repair would find a decision without its mark and set the mark again.
  if (s.ok()) s = table->Blank(u.decision_recno);
  if (s.ok() && u.marked != 0) {
    // The mark on the disk before its row is RECALLED, as the recall does.
    s = SetMark(data_, u.marked, false);
    if (s.ok()) {
      FollowBinding(app_, T(), &binding_);
      // A row left without RECALLED here is set so at the next start.
      IgnoreError(RecallRowsOf(app_, table_, u.marked), "the start-up repair sets RECALLED then");
    }
  }
  if (!s.ok()) {
    MSG(app_, {"The decision could not be taken back:", FitEnd(s.message(), 75)});
    return;
  }
  const KeptPair& p = P(u.pair);
  if (u.before)
    in_force_[KeyOf(p.rec_1, p.rec_2)] = *u.before;
  else
    in_force_.erase(KeyOf(p.rec_1, p.rec_2));
  auto it = std::find(shown_.begin(), shown_.end(), u.pair);
  if (it != shown_.end()) pos_ = static_cast<size_t>(it - shown_.begin());
  field_top_ = 0;
  message_ = "The decision on pair " + Grouped(pos_ + 1) + " was taken back" +
             (u.marked != 0 ? ", record " + std::to_string(u.marked) + " unmarked." : ".");
}

void Review::Unmark() {
  const KeptPair& p = P(shown_[pos_]);
  const bool m1 = IsMarked(T(), p.rec_1), m2 = IsMarked(T(), p.rec_2);
  // Right as it stands when just one record is marked. With neither marked the value is not used,
  // and with both the answer to the question replaces it.
  uint32_t which = m1 ? p.rec_1 : p.rec_2;
  if (!m1 && !m2) {
    message_ = "Neither record of this pair is marked.";
    return;
  }
  if (m1 && m2) {
    const int k = AskKey(app_,
                         {"Both records are marked. Unmark which?",
                          "1  record " + std::to_string(p.rec_1) + "   2  record " +
                              std::to_string(p.rec_2) + "   Esc  neither"},
                         "12");
    if (k == key::kEsc) return;
    which = k == '1' ? p.rec_1 : p.rec_2;
  }
  // No decision may stand on a mark that is gone, so the decisions go
  // first; the journal's rows follow the mark on the disk, as in the recall.
  Status s = BlankDecisionsMarking(app_, table_, which, &in_force_);
  if (s.ok()) s = SetMark(data_, which, false);
  if (!s.ok()) {
    MSG(app_,
        {"Record " + std::to_string(which) + " could not be unmarked:", FitEnd(s.message(), 75)});
    return;
  }
  FollowBinding(app_, T(), &binding_);
  // A row left without RECALLED here is set so at the next start.
  IgnoreError(RecallRowsOf(app_, table_, which), "the start-up repair sets RECALLED then");
  // The undo of a decision whose mark is gone takes back only the decision.
  for (Undone& u : undo_)
    if (u.marked == which) u.marked = 0;
  message_ = "Record " + std::to_string(which) + " unmarked.";
}

void Review::Run() {
  Ui& ui = *app_.ui;
  const std::string saved = SAVESCREEN(ui);
  GuideScope guide(ui, ReviewGuide());
  for (;;) {
    Draw();
    const int k = ui.keyboard->WaitKey();
    message_.clear();
    const int up = k > 0 && k < 256 ? std::toupper(k) : k;
    if (k == key::kEsc) break;
    // A recall blanks decisions in the table, not in this object's memory, so they are read again
    // before the next drawing.
    if (k == key::kF4) {
      RecallMarks(app_);
      ReadDecisions();
      guide.Redraw();
      continue;
    }
    if (k == key::kTab) {
      // This is the pair's index and not its place in the list, so Show can find the same pair
      // again under another filter.
      const size_t at = shown_.empty() ? 0 : shown_[pos_];
      Show(static_cast<Shown>((static_cast<int>(shown_as_) + 1) % 5), at);
      continue;
    }
    // The actions below all work on shown_[pos_] or on the length of the list, so none may run
    // while the filter shows nothing. Esc, F4 and Tab are handled above and still work.
    if (shown_.empty()) continue;
    switch (up) {
      case key::kPgDn:
        if (!Next()) message_ = "That is the last pair shown.";
        break;
      case key::kPgUp:
        if (pos_ > 0) --pos_, field_top_ = 0;
        break;
      case key::kHome:
        pos_ = 0, field_top_ = 0;
        break;
      case key::kEnd:
        pos_ = shown_.size() - 1, field_top_ = 0;
        break;
      case key::kDown:
        // Scrolling stops when the last field is on the last row: with 20 fields and 15 rows,
        // field_top_ goes no higher than 5.
        if (field_top_ + kFieldRows < T().FieldCount()) ++field_top_;
        break;
      case key::kUp:
        if (field_top_ > 0) --field_top_;
        break;
      case 'G': {
        const uint64_t n = AskNumber(app_, "Go to pair (1 to " + Grouped(shown_.size()) + "): ");
        // The number is a place in the list as filtered, from 1. A 0 means that the box was left
        // without a number, so nothing is said then.
        if (n >= 1 && n <= shown_.size()) {
          pos_ = static_cast<size_t>(n - 1);
          field_top_ = 0;
        } else if (n != 0) {
          message_ = "There is no pair " + std::to_string(n) + " shown.";
        }
        break;
      }
      case 'D':
        Decide(Decision::kDuplicate);
        break;
      case 'O':
        Decide(Decision::kOriginal);
        break;
      case 'N':
        Decide(Decision::kNotSame);
        break;
      case 'S':
        message_ = "Pair " + Grouped(pos_ + 1) + " skipped.";
        (void)Next();  // at the last pair the screen stays on it
        break;
      case 'U':
        Undo();
        break;
      case 'M':
        Unmark();
        break;
      default:
        break;
    }
  }
  RESTSCREEN(ui, saved);
}

// One check run or review that set marks on the table.
struct MarkSet {
  MarkSource source = MarkSource::kCheck;
  int32_t date = 0;
  std::string time;
  std::vector<MarkRow> rows;  // its rows not yet RECALLED
};

}  // namespace

// The Review object lives only for this call, and the list of decisions that U can take back ends
// with it. The decisions and marks themselves are on the disk by then.
void ReviewPairs(App& app) {
  WorkArea* data = DataArea(app);
  if (data == nullptr) {
    MSG(app, {"No data file is open: choose one first."});
    return;
  }
  Review review(app, *data);
  if (review.Open()) review.Run();
}

void RecallMarks(App& app) {
  WorkArea* data = DataArea(app);
  if (data == nullptr) {
    MSG(app, {"No data file is open: choose one first."});
    return;
  }
  const TableName table = CurrentTable(app);
  const std::string name = FitEnd(table.name, 40);
  std::unique_ptr<MarksJournal> journal;
  Status s = MarksJournal::Open(EnvOf(app), PathsOf(app).marks, false, &journal);
  std::vector<MarkRow> rows;
  if (s.ok()) s = journal->ReadAll(&table, &rows);
  // A missing journal is not an error: the rows stay empty and the message that nothing is left to
  // recall follows.
  if (!s.ok() && s.code() != StatusCode::kNotFound) {
    MSG(app, {"The marks journal cannot be read:", FitEnd(s.message(), 75)});
    return;
  }
  std::vector<MarkSet> sets;
  for (MarkRow& m : rows) {
    if (m.recalled) continue;
    auto it = std::find_if(sets.begin(), sets.end(), [&](const MarkSet& x) {
      return x.source == m.source && x.date == m.run_date && x.time == m.run_time;
    });
    if (it == sets.end()) {
      // push_back may move the whole vector, which makes the old iterator unusable, so a new one
      // is taken to the element just added.
      sets.push_back({m.source, m.run_date, m.run_time, {}});
      it = sets.end() - 1;
    }
    it->rows.push_back(std::move(m));
  }
  if (sets.empty()) {
    MSG(app, {"No mark the program set on " + name + " is left to recall."});
    return;
  }
  // The latest first, as many as the box holds.
  std::reverse(sets.begin(), sets.end());
  // With 12 entries the box runs from row 5 to row 20 and its lines take rows 7 to 18. Older sets
  // come within reach once newer ones have been recalled.
  if (sets.size() > 12) sets.resize(12);
  Ui& ui = *app.ui;
  const Session& ses = app.session;
  const int top = 5, bottom = top + static_cast<int>(sets.size()) + 3;
  const std::string saved = SAVESCREEN(ui, top, 14, bottom + 1, 66);
  int chosen = 0;
  {
    GuideScope guide(ui, RecallGuide());
    BOX(ui, top, 14, bottom, 65, kFrameDouble, ses.active_box, kShadowLowerRight, kShadowAttr);
    SPRINT(ui, top, 17, "[ Recall Marks ]", ses.active_col);
    SPRINT(ui, top + 1, 16, FitWidth("Marks on " + name, 48));
    std::vector<MenuPrompt> prompts;
    for (size_t i = 0; i < sets.size(); ++i) {
      const MarkSet& m = sets[i];
      char line[64];
      std::snprintf(line, sizeof line, " %-9s %s %-8s %7zu marks ",
                    m.source == MarkSource::kCheck ? "Check run" : "Review",
                    DtocFromDay(m.date).c_str(), m.time.c_str(), m.rows.size());
      prompts.push_back({top + 2 + static_cast<int>(i), 16, line});
    }
    chosen = MenuTo(ui, prompts, 1);
  }
  RESTSCREEN(ui, top, 14, bottom + 1, 66, saved);
  // The choice counts from 1, and 0 or less means that the menu was left without one.
  if (chosen <= 0) return;
  MarkSet& set = sets[static_cast<size_t>(chosen - 1)];
  const std::string what = std::string(set.source == MarkSource::kCheck ? "check run" : "review") +
                           " of " + DtocFromDay(set.date) + " " + set.time;
  // Up to this question nothing has been written, so "Keep" leaves table, decisions and journal as
  // they were.
  if (!MESSYN(app, "Recall the " + Grouped(set.rows.size()) + " marks of the " + what + "?",
              "Recall", "Keep"))
    return;
  const DbfTable& t = *data->table();
  std::vector<uint32_t> recall, gone, rows_done;
  size_t changed = 0;
  // Sorts the rows into three cases. Of five rows, three may be marked and unchanged, one unmarked
  // and one changed: three marks are cleared and four journal rows closed. The row of the changed
  // record stays open, because its mark stays and a later recall should still find it.
  for (const MarkRow& m : set.rows) {
    std::string bytes;
    if (!RecordOf(t, m.rec_no, &bytes) || bytes[0] != '*') {
      gone.push_back(m.rec_no);
      rows_done.push_back(m.recno);
    } else if (RecordSum(bytes) != m.sum) {
      ++changed;
    } else {
      recall.push_back(m.rec_no);
      rows_done.push_back(m.recno);
    }
  }
  // The decisions that set the marks go first (a D or O decision whose
  // mark is missing would be marked again at the next start), then the
  // marks, on the disk, and only then their journal rows: a kill before
  // the rows leaves rows whose mark is gone, which the next start sets
  // RECALLED, never a mark that no row covers any more.
  s = Status::Ok();
  // The decisions are blanked by record, whatever set the mark. Recalling a check run thus also
  // takes back a D or O of a review that rests on the same record.
  for (uint32_t r : recall) {
    s.Update(BlankDecisionsMarking(app, table, r, nullptr));
  }
  size_t done = 0;
  // Clears the marks one by one without SetMark, so that one flush serves them all. The first
  // failure ends the loop, and done then holds the number cleared before it.
  for (size_t i = 0; s.ok() && i < recall.size(); ++i) {
    const uint32_t back = data->RecNo();
    s = data->GoTo(recall[i]);
    if (s.ok()) s = data->Recall();
    if (back != 0) IgnoreError(data->GoTo(back), "the pointer only stands where it stood");
    if (s.ok()) ++done;
  }
  // Flushed even after a failure, so that the marks cleared up to then reach the disk. An error
  // from the loop is kept and not replaced by the result of the flush.
  Status flushed = data->Flush();
  if (s.ok()) s = flushed;
  // journal cannot be null here: there are sets only if it was opened and read. After an error the
  // rows stay open, and RepairMarks closes those whose mark is gone.
  if (s.ok() && !rows_done.empty()) s = journal->SetRecalled(rows_done);
  PairsBinding binding;
  std::vector<KeptPair> kept;
  if (ReadKeptPairs(EnvOf(app), PathsOf(app).kept, &binding, &kept).ok()) {
    // The kept pairs of this table follow the recall, as the review's own
    // writes.
    int64_t bytes = -1;
    IgnoreError(t.FileLength(&bytes), "an unknown size is left as it was");
    if (bytes == binding.table_bytes) FollowBinding(app, t, &binding);
  }
  std::vector<std::string> lines = {Grouped(done) + " of " + Grouped(set.rows.size()) +
                                    " marks of the " + what + " recalled."};
  if (changed > 0)
    lines.push_back(Grouped(changed) +
                    " records changed since they were marked: they stay marked.");
  if (!gone.empty()) lines.push_back(Grouped(gone.size()) + " records were not marked any more.");
  if (!s.ok()) lines.push_back(FitEnd("Stopped: " + s.message(), 75));
  MSG(app, lines);
}

// Does first the journal, then the decisions. A row whose mark never reached the disk is closed
// first, and if a decision calls for that mark it is set again under a new row, so each mark in
// place has an open row of its own.
void RepairMarks(App& app) {
  WorkArea* data = DataArea(app);
  // Returns without a message, as nothing can be repaired without a table or in one open only for
  // reading.
  if (data == nullptr || data->read_only()) return;
  const DbfTable& t = *data->table();
  const TableName table = CurrentTable(app);
  size_t marked = 0;
  Status s;
  std::unique_ptr<MarksJournal> journal;
  // When the journal cannot be opened this step is passed over and the decisions are still gone
  // through; an error in reading or writing it stops the repair.
  if (MarksJournal::Open(EnvOf(app), PathsOf(app).marks, false, &journal).ok()) {
    std::vector<MarkRow> rows;
    s = journal->ReadAll(&table, &rows);
    std::vector<uint32_t> lost;
    for (const MarkRow& m : rows)
      if (s.ok() && !m.recalled && !IsMarked(t, m.rec_no)) lost.push_back(m.recno);
    if (s.ok() && !lost.empty()) s = journal->SetRecalled(lost);
    journal.reset();  // closed, and its lock let go, before marks are journalled below
  }
  std::unique_ptr<DecisionsTable> decisions;
  if (s.ok() && DecisionsTable::Open(EnvOf(app), PathsOf(app).decisions, false, &decisions).ok()) {
    std::vector<DecisionRow> rows;
    s = decisions->ReadAll(table, &rows);
    for (const auto& [key, d] : DecisionsInForce(rows)) {
      if (!s.ok()) break;
      const uint32_t target = d.decision == Decision::kDuplicate  ? d.rec_2
                              : d.decision == Decision::kOriginal ? d.rec_1
                                                                  : 0;
      // An N decision has no record to mark, and a mark that is in place needs nothing, so running
      // the repair again changes nothing more.
      if (target == 0 || IsMarked(t, target)) continue;
      // Both records must still be as they were when decided, not just the one to be marked: a
      // change in either may mean that they are no longer duplicates.
      if (SumNow(t, d.rec_1) != d.sum_1 || SumNow(t, d.rec_2) != d.sum_2) continue;
      // The mark gets the date and time of its decision, not of this start, and it is under those
      // that RecallMarks lists it.
      MarkOrigin origin{table, MarkSource::kReview, d.date, d.time};
      const uint32_t one[1] = {target};
      s = JournalMarks(app, t, origin, one);
      if (s.ok()) s = SetMark(*data, target, true);
      if (s.ok()) ++marked;
    }
  }
  // A journal row whose mark is gone (a kill before the mark, or the
  // table changed elsewhere) is only bookkeeping: nothing is said of it.
  if (marked == 0 && s.ok()) return;
  // Needed only when a mark was set here, since closing journal rows does not touch the data table
  // and leaves its size and header date alone.
  if (marked > 0) {
    // The kept pairs follow these marks as they follow the review's.
    PairsBinding binding;
    std::vector<KeptPair> kept;
    int64_t bytes = -1;
    IgnoreError(t.FileLength(&bytes), "an unknown size is left as it was");
    if (ReadKeptPairs(EnvOf(app), PathsOf(app).kept, &binding, &kept).ok() &&
        bytes == binding.table_bytes)
      FollowBinding(app, t, &binding);
  }
  std::vector<std::string> lines = {"After an interrupted session, " + FitEnd(table.name, 30) +
                                    " gets the marks of its decisions:"};
  if (marked > 0)
    lines.push_back(Grouped(marked) + " records marked deleted, as the review decided.");
  if (!s.ok()) lines.push_back(FitEnd("Stopped: " + s.message(), 75));
  MSG(app, lines);
}

}  // namespace twin
