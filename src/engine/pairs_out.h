// The check run's side of the pairs file (reports/pairs_file.h): started
// at the start of the run, handed by the walk each classified pair, of
// which it writes those the listing's class switches select, and closed at
// the end of the run. Nothing is written when the session names no pairs
// file.
#ifndef TWIN_ENGINE_PAIRS_OUT_H_
#define TWIN_ENGINE_PAIRS_OUT_H_

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/check_run.h"
#include "engine/walk.h"
#include "platform/core/codepage.h"
#include "platform/db/dbf.h"
#include "reports/pairs_file.h"

namespace twin {

class PairsOut : public PairSink {
 public:
  // next (not owned, may be null) is handed every pair after this.
  PairsOut(App& app, const CheckRun& run, const DbfTable& table, PairSink* next);
  PairsOut(const PairsOut&) = delete;
  PairsOut& operator=(const PairsOut&) = delete;

  // What became of the pairs file at the end of the run.
  enum class [[nodiscard]] End {
    kWhole,  // it holds the run's pairs (or the session names none)
    kShort,  // given up during the run: removed, or less than the run's pairs
    kQuit,   // given up with Quit in the error window: the program is to end
  };

  // Replaces the pairs file with the header for the plan's listed fields.
  // kQuit when the user chose Quit in the error window.
  PairsFile::Outcome Start();
  // Whether the walk has anything to hand pairs to.
  bool wanted() const { return file_ != nullptr || next_ != nullptr; }
  // Writes the pair when its class is listed. False when the user chose
  // Quit in the error window (Finish then says kQuit), or next ended the
  // walk.
  bool OnPair(const WalkPair& pair) override;
  // The file is written from the kept bytes; only next may read the texts.
  bool WantsTexts() const override { return next_ != nullptr && next_->WantsTexts(); }
  // The rows are made ahead when the file is written and next makes no
  // demand of its own on the pairs.
  bool MakesRows() const override;
  void MakeRow(const WalkPair& pair, std::string* out, size_t* head_len) const override;
  // A check of several passes: the row of a pair of the set joined across
  // the passes, with the pass that found it, that pass's total of checks
  // and the pair's joined group, made ahead on any thread; AddMergedRow
  // writes it. False when the user chose Quit.
  void MakeMergedRow(const WalkPair& pair, int pass, int64_t checks, uint32_t group,
                     uint64_t group_size, std::string* out) const;
  bool AddMergedRow(std::string_view made);
  // Writes the last group and closes the file.
  End Finish();

 private:
  App& app_;
  const CheckRun& run_;
  const DbfTable& table_;
  PairSink* next_;
  const CodePage& page_;
  std::unique_ptr<PairsFile> file_;
  // The listed fields' values of both records of the pair, as the pass
  // kept their bytes: original, then duplicate, for each field.
  void ValuesOf(const WalkPair& pair, std::vector<std::string>* values, Value* memo) const;
  PairRow RowOf(const WalkPair& pair) const;

  bool given_up_ = false;
  bool quit_ = false;  // Quit was chosen at one of the file's error windows
  std::vector<std::string> values_;
  Value memo_;
  // A row with its decision column.
  std::string made_head_, made_values_, with_decision_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_PAIRS_OUT_H_
