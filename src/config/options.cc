#include "config/options.h"

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "platform/db/workarea.h"
#include "platform/ui/kit.h"

namespace twin {
namespace {

bool Logical(WorkArea& a, const char* f) { return a.GetField(f).logical(); }
double Number(WorkArea& a, const char* f) { return a.GetField(f).number(); }
std::string Text(WorkArea& a, const char* f) { return a.GetField(f).text(); }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

const char* const kHeaders[6] = {"HEADER1", "HEADER2", "HEADER3", "HEADER4", "HEADER5", "HEADER6"};

}  // namespace

bool FIL_OVARS(App& app, OptionSet& o, RecordSet* r) {
  WorkArea& a = app.areas->Current();
  o.OIGN_CASE = Logical(a, "IGN_CASE");
  o.OIGN_SPACE = Logical(a, "IGN_SPACES");
  o.OIGN_PUNCT = Logical(a, "IGN_PUNCT");
  o.OPRINT_RPT = Logical(a, "PRINT_RPT");
  o.OPRINT_STA = Logical(a, "PRINT_STAT");
  o.OPRN_GRPHI = Logical(a, "PRN_GRPHIC");
  o.OSHOW_STAT = Logical(a, "SHOW_STATS");
  o.OMARK_EXAC = Logical(a, "MARK_EXACT");
  o.OSET_LEVES = a.GetField("SET_LEVES");
  o.ORPT_2_FIL = Logical(a, "RPT_2_FILE");
  o.ORPT_FNAME = Text(a, "RPT_FNAME");
  o.OEXACT_LO = Number(a, "EXACT_LO");
  o.OPROB_HI = Number(a, "PROB_HI");
  o.OPROB_LO = Number(a, "PROB_LO");
  o.OPOSS_HI = Number(a, "POSS_HI");
  o.OPOSS_LO = Number(a, "POSS_LO");
  o.OPRN_EXACT = Logical(a, "PRN_EXACT");
  o.OPRN_PROB = Logical(a, "PRN_PROB");
  o.OPRN_POSS = Logical(a, "PRN_POSS");
  o.OPORT_NUM = a.GetField("PORT_NUM");
  o.OPAGE_WIDT = Number(a, "PAGE_WIDTH");
  o.ONBR_PICKE = Number(a, "NBR_PICKED");
  o.ONBR_PRINT = Number(a, "NBR_PRINT");
  if (r && a.FieldPos("HEADER1") > 0) {
    for (int i = 0; i < 6; ++i) r->OHEADER[i] = Text(a, kHeaders[i]);
    r->ODBFNAME = Text(a, "DBFNAME");
    r->OFILE_SPEC = Text(a, "FILE_SPEC");
    r->ODBFPATH = Text(a, "DBFPATH");
    r->OTOT_CHKS = Number(a, "TOT_CHKS");
  }
  return true;
}

bool SAV_OVARS(App& app, const OptionSet& o, const RecordSet* r) {
  WorkArea& a = app.areas->Current();
  auto L = [&](const char* f, bool v) { a.PutField(f, Value::Logical(v)); };
  auto N = [&](const char* f, double v) { a.PutField(f, Value::Number(v)); };
  auto C = [&](const char* f, const std::string& v) { a.PutField(f, Value::Text(v)); };
  L("IGN_CASE", o.OIGN_CASE);
  L("IGN_SPACES", o.OIGN_SPACE);
  L("IGN_PUNCT", o.OIGN_PUNCT);
  L("PRINT_RPT", o.OPRINT_RPT);
  L("PRINT_STAT", o.OPRINT_STA);
  L("PRN_GRPHIC", o.OPRN_GRPHI);
  L("SHOW_STATS", o.OSHOW_STAT);
  L("MARK_EXACT", o.OMARK_EXAC);
  if (!o.OSET_LEVES.is_undefined()) a.PutField("SET_LEVES", o.OSET_LEVES);
  L("RPT_2_FILE", o.ORPT_2_FIL);
  C("RPT_FNAME", o.ORPT_FNAME);
  N("EXACT_LO", o.OEXACT_LO);
  N("PROB_HI", o.OPROB_HI);
  N("PROB_LO", o.OPROB_LO);
  N("POSS_HI", o.OPOSS_HI);
  N("POSS_LO", o.OPOSS_LO);
  L("PRN_EXACT", o.OPRN_EXACT);
  L("PRN_PROB", o.OPRN_PROB);
  L("PRN_POSS", o.OPRN_POSS);
  if (!o.OPORT_NUM.is_undefined()) a.PutField("PORT_NUM", o.OPORT_NUM);
  N("PAGE_WIDTH", o.OPAGE_WIDT);
  N("NBR_PICKED", o.ONBR_PICKE);
  N("NBR_PRINT", o.ONBR_PRINT);
  if (r) {
    for (int i = 0; i < 6; ++i) C(kHeaders[i], r->OHEADER[i]);
    C("DBFNAME", r->ODBFNAME);
    C("FILE_SPEC", r->OFILE_SPEC);
    C("DBFPATH", r->ODBFPATH);
    N("TOT_CHKS", r->OTOT_CHKS);
  }
  if (ISCOMMIT()) {
    app.areas->FlushAll();
  } else {
    N_REREAD(app);
  }
  return true;
}

bool UPD_CFG(App& app, int source) {
  OptionSet options;
  RecordSet record;
  WorkArea& a = app.areas->Current();
  const uint32_t target = source == 1 ? 2 : 1;
  a.GoTo(target);
  const std::string before(a.RecordBytes());
  a.GoTo(static_cast<uint32_t>(source));
  const std::string from(a.RecordBytes());
  FIL_OVARS(app, options, &record);
  a.GoTo(target);
  // A target that already holds every field of the source is left alone,
  // so that copying an unchanged configuration does not rewrite the file
  // (and its last-update date). The deletion mark is not copied.
  const bool same = before.size() == from.size() && !before.empty() &&
                    before.compare(1, std::string::npos, from, 1, std::string::npos) == 0;
  if (!same) SAV_OVARS(app, options, &record);
  if (N_HOT(app)) N_REREAD(app);
  return true;
}

bool CHK_CONFIG(App& app) {
  WorkAreas& areas = *app.areas;
  const int remembered = areas.current_number();
  const bool have_fields = areas.Select("FLDS_DAT");
  bool result = false;
  if (app.session.g_level != 5) {
    MSG(app, {"Invalid file specified in configuration for Non-Stop mode."});
  } else {
    WorkArea* hist = areas.AreaOf("HIST_DAT");
    WorkArea* config = areas.AreaOf("CONFIG");
    if (!hist || !config || hist->LastRec() == 0) {
      MSG(app, {"A complete check needs to be done on one file",
                "in order to run TWIN in Non-Stop mode."});
    } else {
      hist->GoBottom();
      result = true;
      if (!(hist->GetField("TOT_CHKED").number() > 0)) {
        MSG(app, {"Last file logged into history file was not checked"});
        result = false;
      } else if (Trim(hist->GetField("FILE_PATH").text()) +
                     Trim(hist->GetField("FILE_NAME").text()) !=
                 Trim(config->GetField("DBFPATH").text()) +
                     Trim(config->GetField("DBFNAME").text())) {
        MSG(app, {"File name conflict between configuration and history files"});
        result = false;
      } else if (have_fields) {
        WorkArea& flds = areas.Current();
        int picked = 0, printed = 0;
        for (flds.GoTop(); !flds.Eof(); flds.Skip(1)) {
          if (flds.GetField("PICKED").logical()) ++picked;
          if (flds.GetField("PRINT_FLD").logical()) ++printed;
        }
        if (printed != static_cast<int>(config->GetField("NBR_PRINT").number())) {
          MSG(app, {"Conflict in configuration, number of fields to print"});
          result = false;
        }
        if (picked != static_cast<int>(config->GetField("NBR_PICKED").number())) {
          MSG(app, {"Conflict in configuration, number of fields picked"});
          result = false;
        }
      }
    }
  }
  areas.Select(remembered);
  return result;
}

}  // namespace twin
