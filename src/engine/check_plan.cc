/*
 * Fills a CheckPlan from two work areas in turn: CONFIG gives the options, file names and check
 * count, then one pass over FLDS_DAT gives the picked and listed fields. The key design comes last
 * because it is built from the finished list of picked fields. RunLevels and RunSwitches need only
 * an OptionSet, so they also work on options changed after the plan was read.
 */
#include "engine/check_plan.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "dialogs/net_use.h"
#include "platform/db/workarea.h"
#include "util/string_fn.h"

namespace twin {
namespace {

int IntField(const WorkArea& a, std::string_view name) {
  return static_cast<int>(a.GetField(name).number());
}

}  // namespace

std::vector<PartSpan> CheckPlan::design() const {
  std::vector<PartSpan> design(picked.size());
  for (size_t i = 0; i < design.size(); ++i) {
    design[i].chk_strt = picked[i].chk_strt;
    // A part of length 0 keeps its place, so that design[i] still belongs to picked[i].
    design[i].chk_len = std::max(0, picked[i].chk_len);
  }
  return design;
}

DupeLevels RunLevels(const OptionSet& o) {
  // A range of 79.5 to 90.5 becomes 80 to 90.
  auto lo = [](double v) { return static_cast<int64_t>(std::ceil(v)); };
  auto hi = [](double v) { return static_cast<int64_t>(std::floor(v)); };
  DupeLevels l;
  l.exact_lo = lo(o.OEXACT_LO);
  l.prob_lo = lo(o.OPROB_LO);
  l.prob_hi = hi(o.OPROB_HI);
  l.poss_lo = lo(o.OPOSS_LO);
  l.poss_hi = hi(o.OPOSS_HI);
  return l;
}

// The result is a copy: a later change to the options shows only after another call.
DupeSwitches RunSwitches(const OptionSet& o) {
  DupeSwitches s;
  s.print_rpt = o.OPRINT_RPT;
  s.rpt_2_fil = o.ORPT_2_FIL;
  s.prn_exact = o.OPRN_EXACT;
  s.prn_prob = o.OPRN_PROB;
  s.prn_poss = o.OPRN_POSS;
  s.mark_exact = o.OMARK_EXAC;
  return s;
}

CheckPlan ReadCheckPlan(App& app, OptionSet* opt) {
  CheckPlan plan;
  app.areas->InArea("CONFIG", [&](WorkArea& cfg) {
    // Must come first: the ignore flags and the levels below are taken from *opt.
    FIL_OVARS(app, *opt);
    plan.ignore = {opt->OIGN_CASE, opt->OIGN_SPACE, opt->OIGN_PUNCT};
    plan.levels = RunLevels(*opt);
    plan.dbfpath = cfg.GetField("DBFPATH").text();
    plan.dbfname = cfg.GetField("DBFNAME").text();
    plan.tot_chks = static_cast<int64_t>(cfg.GetField("TOT_CHKS").number());
  });
  app.areas->InArea("FLDS_DAT", [&](WorkArea& f) {
    // The design holds the fields up to one that cannot be read.
    for (Status st = FILETOP(app); st.ok() && !f.Eof(); st = f.Skip(1)) {
      const bool picked = f.GetField("PICKED").logical();
      const bool print = f.GetField("PRINT_FLD").logical();
      if (!picked && !print) continue;
      const std::string name = f.GetField("FIELD_NAME").text();
      if (picked) {
        PickedField p;
        p.name = name;
        const std::string type = f.GetField("FIELD_TYPE").text();
        p.type = type.empty() ? ' ' : type[0];
        p.len = IntField(f, "FIELD_LEN");
        p.chk_strt = IntField(f, "CHK_STRT");
        p.chk_len = IntField(f, "CHK_LEN");
        plan.picked.push_back(std::move(p));
      }
      // A field both picked and printed enters both lists; only this name is trimmed.
      if (print) plan.listed.push_back(ReportColumn{TRIM(name), IntField(f, "FIELD_LEN")});
    }
  });
  plan.key = BuildKeyDesign(plan.picked);
  return plan;
}

}  // namespace twin
