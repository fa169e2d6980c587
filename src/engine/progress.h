// The screens of a check run: the initialising box, the indexing box, the
// simple progress box and the statistics screen with their per-pass
// updates, the keyboard look once per pass (Esc asks whether to stop, F10
// switches screens), the end-of-check box and the main background at the
// end.
#ifndef TWIN_ENGINE_PROGRESS_H_
#define TWIN_ENGINE_PROGRESS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/check_run.h"

namespace twin {

// SHOW_STAT: draws the statistics screen (fixed part from STAT_SCRN, the
// run's fixed values) and starts the on-screen clock.
void SHOW_STAT(App& app, CheckRun& run);
// The refresh at the top of each pass while the statistics screen shows:
// elapsed time, records done and left, the three counts and their total
// with percentages, the progress bar (sets run.pct).
void StatRefresh(App& app, CheckRun& run);
// ORIGREC and DUPEREC of the pair just formed.
void StatPairNumbers(App& app, CheckRun& run);
// NUM_HITS of the pair just scored.
void StatPairHits(App& app, CheckRun& run);
// "Filtering" (filtering true) or "Checking " at (14,27) in "GR+/B".
void StatFilterState(App& app, CheckRun& run, bool filtering);
// CHKABORT: peeks at the keyboard without waiting. Esc asks whether to stop
// (and about the report file and printing); F10 switches screens (CHG_STAT);
// other keys are dropped. True when the user confirmed stopping.
bool CHKABORT(App& app, CheckRun& run);
// CHG_STAT: switches between the statistics screen and the simple progress
// box.
void CHG_STAT(App& app, CheckRun& run);
// EOC: the end-of-check box, only while the statistics screen shows (false
// otherwise, nothing shown).
bool EOC(App& app, CheckRun& run);

// The simple progress box (frame and fixed texts) and its update (records
// done and elapsed time).
void SimpleBox(App& app, CheckRun& run);
void SimpleBoxUpdate(App& app, CheckRun& run);

// PCT1COL, PCT2COL and TXTCOL for the screen: "BG+/B", "R/B", "W+/B" on a
// colour screen, "W+/N", "N/W", "W/N" on a monochrome one.
void StatColours(App& app, CheckRun& run);
// The progress screen the run starts with: the simple box, or the
// statistics screen when OSHOW_STAT is set.
void ShowProgress(App& app, CheckRun& run);

// The "Initalizing Check Section" box at the start of the run.
void InitialisingBox(App& app);
// The main screen's background from MISC_DAT's BEG_SCRN.
void RestoreMainScreen(App& app);

// The progress of one phase of an unattended run as lines on standard
// error (app.batch_line), one for each tenth of the phase done:
// "twin6: indexing 40%". In other runs it writes nothing and costs one
// comparison a call.
class PhaseLines {
 public:
  // total: what the phase has to do, in the units At is given.
  PhaseLines(App& app, std::string phase, int64_t total);
  PhaseLines(const PhaseLines&) = delete;
  PhaseLines& operator=(const PhaseLines&) = delete;
  // done of total are done: the tenths reached and not yet written.
  void At(int64_t done) {
    if (done >= next_done_) Write(done);
  }
  // The phase has ended as it should: every tenth not yet written.
  void Finish() { Write(total_); }

 private:
  void Write(int64_t done);
  App& app_;
  std::string phase_;
  int64_t total_;
  int next_tenth_ = 1;
  int64_t next_done_;  // what At must reach for the next tenth's line
};

// The "INDEXING" box over rows 4 to 16, columns 22 to 56, from its
// construction to Close() (or its end), which gives the screen below back.
class GuideScope;

class IndexingBox {
 public:
  // dbfname: CONFIG's DBFNAME as stored.
  IndexingBox(App& app, const std::string& dbfname);
  ~IndexingBox();
  IndexingBox(const IndexingBox&) = delete;
  IndexingBox& operator=(const IndexingBox&) = delete;
  void Close();
  // How far the build has come: the records read of all, and whether the
  // keys are being sorted.
  void Progress(size_t done, size_t total, bool sorting);

 private:
  App& app_;
  std::string saved_;
  std::unique_ptr<GuideScope> keys_;  // the box's key line, while it is shown
  bool closed_ = false;
};

// The keyboard look of the index build, made between the waves of its
// pass: Esc asks whether to stop the run (true when the user confirmed);
// any other key is taken and ignored. Costs next to nothing when no key is
// waiting.
bool BuildAbort(App& app);

}  // namespace twin

#endif  // TWIN_ENGINE_PROGRESS_H_
