#include "engine/pairs_out.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/db/workarea.h"
#include "reports/pairs_file.h"

namespace twin {

// The run's pairs file and what it needs to read the listed fields.
struct PairsState {
  std::unique_ptr<PairsFile> file;
  const CodePage* page = nullptr;
  std::vector<int> fields;  // 0-based table field of each listed field; -1 when not there
  std::vector<std::string> values;
  Value memo;
};

namespace {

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

WorkArea* DataTable(App& app) {
  WorkArea* area = app.areas->AreaOf("CHK_FILE");
  return area != nullptr ? area : &app.areas->Current();
}

// The listed fields' values of record recno into values[which], [which + 2], ...
void ReadValues(WorkArea& data, PairsState& state, uint32_t recno, size_t which) {
  data.GoTo(recno);
  const DbfTable& table = *data.table();
  for (size_t i = 0; i < state.fields.size(); ++i) {
    std::string& out = state.values[2 * i + which];
    out.clear();
    const int f = state.fields[i];
    if (f < 0 || data.RecNo() != recno) continue;
    const DbfField& field = table.field(f);
    if (field.type == 'M') {
      table.ReadField(f, &state.memo);
      AppendFieldValue('M', state.memo.text(), *state.page, &out);
    } else {
      AppendFieldValue(field.type, table.FieldBytes(f), *state.page, &out);
    }
  }
}

}  // namespace

bool StartPairs(App& app, CheckRun& run) {
  run.pairs.reset();
  if (app.pairs_path.empty()) return true;
  WorkArea* data = DataTable(app);
  if (data == nullptr || data->table() == nullptr) return true;
  auto state = std::make_shared<PairsState>();
  state->page = &CodePageOfDriver(data->table()->language_driver());
  std::vector<std::string> names;
  for (const std::string& name : run.prnname) {
    state->fields.push_back(data->table()->FieldIndex(name));
    names.emplace_back();
    AppendUtf8(*state->page, name, &names.back());
  }
  state->values.resize(2 * state->fields.size());
  if (PairsFile::Start(app, app.pairs_path, names, &state->file) == PairsFile::Outcome::kQuit)
    return false;
  if (state->file) run.pairs = std::move(state);
  return true;
}

bool PairsRow(App& app, CheckRun& run, DupeLevel level, bool marked) {
  if (!run.pairs || run.pairs->file->given_up()) return true;
  PairsState& state = *run.pairs;
  WorkArea& data = *DataTable(app);
  ReadValues(data, state, static_cast<uint32_t>(run.origrec), 0);
  ReadValues(data, state, static_cast<uint32_t>(run.duperec), 1);
  PairRow row;
  row.original = static_cast<uint32_t>(run.origrec);
  row.duplicate = static_cast<uint32_t>(run.duperec);
  row.level = LevelName(level);
  row.hits = run.num_hits;
  row.checks = run.tot_chks;
  row.marked = marked;
  row.values = state.values;
  return state.file->Add(app, row) != PairsFile::Outcome::kQuit;
}

void EndPairs(App& app, CheckRun& run) {
  if (!run.pairs) return;
  // Quit here ends the program as it would anywhere: the run is over.
  (void)run.pairs->file->Finish(app);
  run.pairs.reset();
}

}  // namespace twin
