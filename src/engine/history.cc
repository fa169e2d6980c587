/*
 * Writes one history record per run in up to three calls of LOGHISTORY, all tied together by
 * run.hist_recno. The first stage appends the record and keeps its number there; the two later
 * ones go back to that number and fill in more fields, or write nothing when it is 0. Field writes
 * go through WriteHistory, which wraps PutAll in the retrying error window, so trouble with the
 * history doesn't end the run. The history's work area is selected only for the length of the
 * call.
 */
#include "engine/history.h"

#include <functional>
#include <string>

#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/ui/timefn.h"

namespace twin {
namespace {

constexpr std::string_view kHistoryAlias = "HIST_DAT";

// Writes the values into the run's record. Only the run's last stage
// syncs the file, so that the record is synced once, when its last byte is
// written; a run that marks records has stage 1 synced before its first
// mark as well (CHK_SEC).
Status PutAll(WorkArea& h, std::initializer_list<std::pair<const char*, Value>> values,
              bool sync) {
  // Stops at the first field refused, before the flush or commit. A repeated step starts again
  // from the first field, which is harmless as it puts the same fields into the same record.
  for (const auto& [name, value] : values) {
    Status s = h.PutField(name, value);
    if (!s.ok()) return s;
  }
  return sync ? h.Flush() : h.Commit();
}

// Writes fields of the run's history record, with the error window when
// the table refuses them.
void WriteHistory(App& app, const std::string& file, const std::function<Status()>& step) {
  IgnoreResult(RetryTableStep(app, "WRITE", file, step),
               "fields the history refused do not stop the run; the error window told of them");
}

}  // namespace

bool LOGHISTORY(App& app, CheckRun& run, HistoryStage stage) {
  if (stage != HistoryStage::kIndexBuilt && stage != HistoryStage::kWalkStart &&
      stage != HistoryStage::kWalkEnd)
    return true;
  WorkAreas& areas = *app.areas;
  WorkArea* h = areas.AreaOf(kHistoryAlias);
  // Without an open history table the run goes on unrecorded. This return comes before Select, so
  // there is nothing to restore.
  if (h == nullptr || !h->used()) return true;
  const int before = areas.current_number();
  // ADD_REC is given no work area, so the history has to be the current one before the append.
  areas.Select(h->number());
  Clock& clock = *app.ui->clock;

  if (stage == HistoryStage::kIndexBuilt) {
    // 0 stands for no record. It is set before the append is tried, so that when the append is
    // given up the later stages skip their writes instead of using a number left from before.
    run.hist_recno = 0;
    bool added = false;
    for (;;) {
      if (ADD_REC(app)) {
        added = true;
        break;
      }
      RunError e;
      e.subsystem = "DBF";
      e.operation = "APPEND";
      e.message = "The history record of this run could not be added";
      e.filename = h->path();
      if (RunErrorWindow(app, e) != ErrorChoice::kRetry) break;
    }
    if (added) {
      run.hist_recno = h->RecNo();
      WriteHistory(app, h->path(), [&] {
        return PutAll(*h, {{"FILE_PATH", Value::Text(run.plan.dbfpath)},
                           {"FILE_NAME", Value::Text(run.plan.dbfname)},
                           {"NTX_TIME", Value::Text(run.ntxtimer)},
                           {"NKEY", Value::Text(run.plan.key.express)}},
                      /*sync=*/false);
      });
    }
  } else if (run.hist_recno != 0) {
    if (h->RecNo() != run.hist_recno) {
      IgnoreError(h->GoTo(run.hist_recno), "the record reached is looked at next");
    }
    // Checked again because an error of GoTo is ignored: if the move failed, writing here would
    // overwrite another run's record.
    if (h->RecNo() == run.hist_recno) {
      if (stage == HistoryStage::kWalkStart) {
        // A time the run already carries is kept; day and time are set together.
        if (run.chkd_time.empty()) {
          run.chkd_day = DATE(clock);
          run.chkd_time = TIME(clock);
        }
        WriteHistory(app, h->path(), [&] {
          return PutAll(*h,
                        {{"DATE_CHKD", Value::Date(run.chkd_day)},
                         {"TIME_CHKD", Value::Text(run.chkd_time)},
                         {"NUM_CHKS", Value::Number(static_cast<double>(run.plan.tot_chks))},
                         {"TOT_RECS", Value::Number(static_cast<double>(run.nbr_recs))}},
                        /*sync=*/false);
        });
      } else {
        WriteHistory(app, h->path(), [&] {
          // The clock is read inside the step, so each call of the step works out the elapsed time
          // anew.
          return PutAll(*h,
                        {{"CHK_TIME", Value::Text(ELAPTIME(run.stime, TIME(clock)))},
                         {"TOT_CHKED", Value::Number(static_cast<double>(run.numdone))},
                         {"EXCT_FND", Value::Number(static_cast<double>(run.counts.exact))},
                         {"PROB_FND", Value::Number(static_cast<double>(run.counts.probable))},
                         {"POSS_FND", Value::Number(static_cast<double>(run.counts.possible))}},
                      /*sync=*/true);
        });
      }
    }
  }
  // Every path past the first Select must come through here; a return added above it would leave
  // the caller on the history table.
  areas.Select(before);
  return true;
}

}  // namespace twin
