#include "config/options.h"

#include "config/passes_in_use.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "platform/db/workarea.h"
#include "platform/fs/dos_kit.h"
#include "platform/ui/kit.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The option group: each configuration field and its variable.
struct LogicalOption {
  const char* field;
  // A pointer to a member, applied as o.*f.var, which lets one loop serve every field of this
  // type.
  bool OptionSet::*var;
};
struct NumberOption {
  const char* field;
  double OptionSet::*var;
};
struct WholeOption {  // a numeric field without decimals
  const char* field;
  int OptionSet::*var;
};
struct CarriedOption {  // loaded and saved unchanged, whatever its type
  const char* field;
  Value OptionSet::*var;
};

constexpr LogicalOption kLogicals[] = {
    {"IGN_CASE", &OptionSet::OIGN_CASE},    {"IGN_SPACES", &OptionSet::OIGN_SPACE},
    {"IGN_PUNCT", &OptionSet::OIGN_PUNCT},  {"PRINT_RPT", &OptionSet::OPRINT_RPT},
    {"PRINT_STAT", &OptionSet::OPRINT_STA}, {"PRN_GRPHIC", &OptionSet::OPRN_GRPHI},
    {"SHOW_STATS", &OptionSet::OSHOW_STAT}, {"MARK_EXACT", &OptionSet::OMARK_EXAC},
    {"RPT_2_FILE", &OptionSet::ORPT_2_FIL}, {"PRN_EXACT", &OptionSet::OPRN_EXACT},
    {"PRN_PROB", &OptionSet::OPRN_PROB},    {"PRN_POSS", &OptionSet::OPRN_POSS},
};
constexpr NumberOption kNumbers[] = {
    {"EXACT_LO", &OptionSet::OEXACT_LO}, {"PROB_HI", &OptionSet::OPROB_HI},
    {"PROB_LO", &OptionSet::OPROB_LO},   {"POSS_HI", &OptionSet::OPOSS_HI},
    {"POSS_LO", &OptionSet::OPOSS_LO},
};
constexpr WholeOption kWholes[] = {
    {"PAGE_WIDTH", &OptionSet::OPAGE_WIDT},
    {"NBR_PICKED", &OptionSet::ONBR_PICKE},
    {"NBR_PRINT", &OptionSet::ONBR_PRINT},
};
constexpr CarriedOption kCarried[] = {
    {"SET_LEVES", &OptionSet::OSET_LEVES},
    {"PORT_NUM", &OptionSet::OPORT_NUM},
};

// A field of whole numbers as an integer: a fraction (which such a field
// holds only when another program wrote it) is cut off, as the places that
// used it cut it off; a value past nine digits (wider than any such field)
// is held at the end of the range, so that the conversion stays defined.
int64_t WholeOf(const Value& v) {
  constexpr double kMost = 999999999.0;
  const double n = v.number();
  return static_cast<int64_t>(n > kMost ? kMost : n < -kMost ? -kMost : n);
}

// The position matches the index in OHEADER: entry 0 is HEADER1.
const char* const kHeaders[6] = {"HEADER1", "HEADER2", "HEADER3", "HEADER4", "HEADER5", "HEADER6"};

}  // namespace

void FIL_OVARS(App& app, OptionSet& o, RecordSet* r) {
  WorkArea& a = app.areas->Current();
  for (const LogicalOption& f : kLogicals) o.*f.var = a.GetField(f.field).logical();
  for (const NumberOption& f : kNumbers) o.*f.var = a.GetField(f.field).number();
  for (const WholeOption& f : kWholes) o.*f.var = static_cast<int>(WholeOf(a.GetField(f.field)));
  for (const CarriedOption& f : kCarried) o.*f.var = a.GetField(f.field);
  o.ORPT_FNAME = a.GetField("RPT_FNAME").text();
  if (r && a.FieldPos("HEADER1") > 0) {
    for (int i = 0; i < 6; ++i) r->OHEADER[i] = a.GetField(kHeaders[i]).text();
    r->ODBFNAME = a.GetField("DBFNAME").text();
    r->OFILE_SPEC = a.GetField("FILE_SPEC").text();
    r->ODBFPATH = a.GetField("DBFPATH").text();
    r->OTOT_CHKS = WholeOf(a.GetField("TOT_CHKS"));
  }
}

Status SAV_OVARS(App& app, const OptionSet& o, const RecordSet* r) {
  WorkArea& a = app.areas->Current();
  Status st;
  for (const LogicalOption& f : kLogicals) st.Update(a.PutField(f.field, Value::Logical(o.*f.var)));
  for (const NumberOption& f : kNumbers) st.Update(a.PutField(f.field, Value::Number(o.*f.var)));
  for (const WholeOption& f : kWholes) {
    st.Update(a.PutField(f.field, Value::Number(static_cast<double>(o.*f.var))));
  }
  for (const CarriedOption& f : kCarried) {
    if (!(o.*f.var).is_undefined()) st.Update(a.PutField(f.field, o.*f.var));
  }
  st.Update(a.PutField("RPT_FNAME", Value::Text(o.ORPT_FNAME)));
  if (r) {
    for (int i = 0; i < 6; ++i) st.Update(a.PutField(kHeaders[i], Value::Text(r->OHEADER[i])));
    st.Update(a.PutFields({{"DBFNAME", Value::Text(r->ODBFNAME)},
                           {"FILE_SPEC", Value::Text(r->OFILE_SPEC)},
                           {"DBFPATH", Value::Text(r->ODBFPATH)},
                           {"TOT_CHKS", Value::Number(static_cast<double>(r->OTOT_CHKS))}}));
  }
  if (ISCOMMIT()) {
    st.Update(app.areas->FlushAll());
  } else {
    st.Update(N_REREAD(app));
  }
  return st;
}

Status UPD_CFG(App& app, int source) {
  OptionSet options;
  RecordSet record;
  WorkArea& a = app.areas->Current();
  // Source 1 gives target 2; any other source gives target 1.
  const uint32_t target = source == 1 ? 2 : 1;
  // Both records are read before anything is written; a record that cannot
  // be read leaves the configuration as it is.
  Status st = a.GoTo(target);
  // The bytes are copied into a string of their own because the next GoTo moves to another record.
  const std::string before(a.RecordBytes());
  st.Update(a.GoTo(static_cast<uint32_t>(source)));
  const std::string from(a.RecordBytes());
  FIL_OVARS(app, options, &record);
  // SAV_OVARS writes to the current record, so the target must be current again before it runs.
  // This also leaves the target current on return, even when nothing is written.
  st.Update(a.GoTo(target));
  if (!st.ok()) return st;
  // A target that already holds every field of the source is left alone,
  // so that copying an unchanged configuration does not rewrite the file
  // (and its last-update date). The deletion mark is not copied.
  const bool same = before.size() == from.size() && !before.empty() &&
                    before.compare(1, std::string::npos, from, 1, std::string::npos) == 0;
  // Byte 0 holds the deletion mark, so the comparison starts at byte 1. The test for an empty
  // record comes before it because compare throws when its start lies past the end of the string.
  if (!same) st = SAV_OVARS(app, options, &record);
  if (N_HOT(app)) st.Update(N_REREAD(app));
  return st;
}

bool CHK_CONFIG(App& app) {
  WorkAreas& areas = *app.areas;
  const int remembered = areas.current_number();
  const bool have_fields = areas.Select("FLDS_DAT");
  bool result = false;
  if (app.session.g_level != SetupLevel::kDesigned) {
    MSG(app, {"Invalid file specified in configuration for Non-Stop mode."});
  } else {
    WorkArea* hist = areas.AreaOf("HIST_DAT");
    WorkArea* config = areas.AreaOf("CONFIG");
    if (!hist || !config || hist->LastRec() == 0) {
      MSG(app, {"A complete check needs to be done on one file",
                "in order to run TWIN in Non-Stop mode."});
    } else {
      // A history that cannot be read shows a last record with nothing checked.
      IgnoreError(hist->GoBottom(), "read as a run that checked nothing");
      result = true;
      if (!(hist->GetField("TOT_CHKED").number() > 0)) {
        MSG(app, {"Last file logged into history file was not checked"});
        result = false;
      } else if (ALLTRIM(hist->GetField("FILE_PATH").text()) +
                     ALLTRIM(hist->GetField("FILE_NAME").text()) !=
                 ALLTRIM(config->GetField("DBFPATH").text()) +
                     ALLTRIM(config->GetField("DBFNAME").text())) {
        MSG(app, {"File name conflict between configuration and history files"});
        result = false;
      } else if (have_fields) {
        WorkArea& flds = areas.Current();
        int picked = 0, printed = 0;
        for (Status st = flds.GoTop(); st.ok() && !flds.Eof(); st = flds.Skip(1)) {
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
      // The run would refuse a design of passes that does not fit the
      // data table; Non-Stop mode refuses it at once.
      WorkArea* data = areas.AreaOf("CHK_FILE");
      if (result && data != nullptr && data->used()) {
        PassesDesign passes;
        const std::string why =
            ReadPassesFor(areas.env(), *app.fs, app.session.home(), *data->table(), &passes);
        if (!why.empty()) {
          MSG(app, PassesRefusalLines(why));
          result = false;
        }
      }
    }
  }
  areas.Select(remembered);
  return result;
}

}  // namespace twin
