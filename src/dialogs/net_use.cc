/*
 * Opens tables from a request text and gives access to the current work area, file path parts, the
 * screen state and the edit in progress. ParseOpenRequest splits the text, N_USE carries it out in
 * the current area, and NET_USE repeats N_USE behind a waiting box. N_USE notes the path as given
 * in app.opened_as under the area's number, and N_DBF reads it from there. The table functions act
 * on whatever area is current at the call, so the right one must be selected first.
 */
#include "dialogs/net_use.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs/dospath.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// A word names a keyword when it is the keyword or its first four letters
// (or more).
bool IsKeyword(std::string_view word, std::string_view keyword) {
  // Only the word is raised to upper case, so the keyword must be passed in capitals. "excl" and
  // "EXCLUS" match EXCLUSIVE; "EXC" and "EXCLUSIVES" do not.
  if (word.size() < 4 || word.size() > keyword.size()) return false;
  return _UPPER(word) == keyword.substr(0, word.size());
}

// Splits at blanks only. Runs of blanks give no empty words, which lets ParseOpenRequest call
// front() on a word without a test.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Position of the first character after the drive and directory parts.
size_t NameStart(std::string_view path) {
  // The last slash of either kind wins. The drive colon matters only without one, as in
  // "C:CUST.DBF", where the name starts at 2.
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return slash + 1;
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

}  // namespace

OpenRequest ParseOpenRequest(std::string_view request) {
  OpenRequest req;
  std::vector<std::string> w = Words(request);
  // The path stays empty here, and N_USE then closes the area and opens nothing.
  if (w.empty()) return req;
  // The path runs up to the first keyword, so that a host name may hold
  // blanks; without any keyword it is the first word.
  size_t first_keyword = 1;
  // The search starts at the second word, so a table whose name looks like a keyword can still be
  // opened.
  while (first_keyword < w.size() &&
         !(IsKeyword(w[first_keyword], "ALIAS") || IsKeyword(w[first_keyword], "INDEX") ||
           IsKeyword(w[first_keyword], "EXCLUSIVE") || IsKeyword(w[first_keyword], "SHARED") ||
           IsKeyword(w[first_keyword], "READONLY"))) {
    ++first_keyword;
  }
  {
    const size_t begin = request.find_first_not_of(' ');
    size_t end = request.size();
    if (first_keyword < w.size()) {
      // The keyword's place: count the words up to it.
      size_t at = begin;
      // Each round skips the blanks and then one word. In "MY DATA.DBF ALIAS X" the keyword is
      // word 2, at goes 2 and then 11, and the path is the 11 characters before it. A blank is
      // always found because the keyword still follows.
      for (size_t k = 0; k < first_keyword; ++k) {
        at = request.find_first_not_of(' ', at);
        at = request.find(' ', at);
      }
      end = at;
    }
    req.path = std::string(request.substr(begin, end - begin));
    req.path.erase(req.path.find_last_not_of(' ') + 1);
  }
  if (first_keyword == w.size()) {
    req.path = w[0];
    first_keyword = 1;
  }
  for (size_t i = first_keyword; i < w.size(); ++i) {
    const std::string& word = w[i];
    if (IsKeyword(word, "ALIAS")) {
      // The next word is taken whatever it is, so "ALIAS SHARED" sets the alias SHARED and not the
      // mode.
      if (i + 1 < w.size()) req.alias = w[++i];
    } else if (IsKeyword(word, "INDEX")) {
      // The file list may be written with or without blanks after commas.
      std::string list;
      while (i + 1 < w.size()) {
        const std::string& next = w[i + 1];
        // A comma on either side of the gap joins the words: "a, b ,c SHARED" becomes "a,b,c", and
        // SHARED is left for the outer loop.
        bool continues = list.empty() || list.back() == ',' || next.front() == ',';
        if (!continues) break;
        list += next;
        ++i;
      }
      size_t start = 0;
      // Start may equal the size after a closing comma: "a," then yields an empty last name, which
      // is skipped. The limit of 15 counts across repeated INDEX keywords.
      while (start <= list.size() && req.indexes.size() < 15) {
        size_t comma = list.find(',', start);
        std::string name =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) req.indexes.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (IsKeyword(word, "EXCLUSIVE")) {
      // When several mode keywords are given, the last one holds.
      req.mode = UseMode::kExclusive;
    } else if (IsKeyword(word, "SHARED")) {
      req.mode = UseMode::kShared;
    } else if (IsKeyword(word, "READONLY")) {
      req.mode = UseMode::kReadOnly;
    }
  }
  return req;
}

bool N_USE(App& app, std::string_view request) {
  WorkAreas& areas = *app.areas;
  OpenRequest req = ParseOpenRequest(request);
  const int area = areas.current_number();
  // USE empties the area first whatever happens to the table it held: a
  // last write or index save of that table that fails here is lost.
  IgnoreError(areas.CloseArea(), "the area is emptied in any case");
  // Cleared before the open is tried, so a failed open does not leave the former table's name
  // behind.
  app.opened_as[static_cast<size_t>(area)].clear();
  if (req.path.empty()) return false;
  Status s = areas.Use(app.fs->HostPath(req.path), req.alias, req.mode);
  WorkArea& cur = areas.Current();
  if (!s.ok() || !cur.used()) return false;
  // A table without fields counts as not opened, and the area is emptied again so that it matches
  // the false result.
  if (cur.FieldCount() < 1) {
    IgnoreError(areas.CloseArea(), "a table without fields was opened and not changed");
    return false;
  }
  app.opened_as[static_cast<size_t>(area)] = req.path;
  // An index that cannot be opened leaves the table in record order, as an
  // open without it; the table itself is open.
  for (const std::string& index : req.indexes)
    IgnoreError(cur.OpenIndex(app.fs->HostPath(index)), "the table stays open without it");
  IgnoreError(cur.GoTop(), "a first record that cannot be read leaves the area at its end");
  return true;
}

bool NET_USE(App& app, std::string_view request, int retries) {
  OpenRequest req = ParseOpenRequest(request);
  const std::string name = ALLTRIM(N_FNAME(req.path));
  if (N_USE(app, request)) return true;
  // Waiting helps only while another user holds the file.
  if (!app.areas->NetErr()) return false;

  Ui& ui = *app.ui;
  std::string saved = SAVESCREEN(ui, 10, 10, 13, 71);
  BOX(ui, 10, 10, 12, 70, kFrameSingle, app.session.info_box, 3, 8);
  // Columns 15 to 69 lie inside the frame: 42 of them are the fixed text.
  SPRINT(ui, 11, 15, "Waiting for file " + FitWidth(name, 13) + ".  Press [ESC] to cancel.",
         app.session.info_col);
  bool open = false;
  {
    static const ScreenGuide wait{"Waiting for File", {{"Esc", "Stop waiting"}}, {}, false};
    GuideScope guide(ui, wait);
    // The try before the box is not counted: retries of 3 allow up to four calls of N_USE. With 0
    // the first half of the condition keeps the loop going until the file opens or Esc is pressed.
    for (int left = retries; retries == 0 || left > 0; --left) {
      if (N_USE(app, request)) {
        open = true;
        break;
      }
      if (ui.keyboard->Inkey(1) == key::kEsc) break;
    }
  }
  RESTSCREEN(ui, 10, 10, 13, 71, saved);
  return open;
}

Status N_REREAD(App& app) {
  WorkArea& cur = app.areas->Current();
  if (!cur.used()) return Status::Ok();
  Status st = cur.Skip(0);
  // The indexes are touched only if Skip(0) went well; after a failure there they stay open as
  // they were.
  if (st.ok() && cur.IndexCount() > 0) {
    std::vector<std::string> paths;
    // The paths are copied now because the index objects cannot be asked after CloseIndexes.
    // Record number, order and search result are noted before it for the same reason.
    for (int i = 0; i < cur.IndexCount() && i < 15; ++i) paths.push_back(cur.Index(i)->path());
    const uint32_t recno = cur.RecNo();
    const int order = cur.Order();
    const bool found = cur.Found();
    st = cur.CloseIndexes();
    // No step from here on looks at st, so a failed index does not keep the others from being
    // reopened or the position from being set.
    for (const std::string& p : paths) st.Update(cur.OpenIndex(p));
    st.Update(cur.GoTop());
    st.Update(cur.SetOrder(order));
    st.Update(cur.GoTo(recno));
    // Set last, so that the moves above cannot change the search result that is put back.
    cur.SetFound(found);
  }
  return st;
}

bool N_HOT(App& app) { return app.areas->Current().Hot(); }

std::string N_RECCON(App& app) { return std::string(app.areas->Current().RecordBytes()); }

std::string N_DBF(App& app) {
  WorkArea& cur = app.areas->Current();
  // The noted name can outlast a table that was closed without N_USE, so it counts only while the
  // area is in use.
  if (!cur.used()) return "";
  return app.opened_as[static_cast<size_t>(cur.number())];
}

std::string N_FDRIVE(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

std::string N_FPATH(std::string_view path) {
  size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  size_t slash = path.find_last_of("\\/");
  // In "C:\DATA\CUST.DBF" start is 2 and slash is 7, which gives the six characters "\DATA\". A
  // slash before start, as in "/:x", would make the length wrap round, so it counts as no path.
  if (slash == std::string_view::npos || slash < start) return "";
  return std::string(path.substr(start, slash - start + 1));
}

std::string N_FNAME(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  // The name ends at the first dot, and N_FEXT begins there: "CUST.OLD.DBF" splits into "CUST" and
  // ".OLD.DBF", so the two parts always join up again.
  size_t dot = name.find('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string N_FEXT(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  size_t dot = name.find('.');
  return dot == std::string_view::npos ? "" : std::string(name.substr(dot));
}

std::string N_SAVEATTR(App& app) {
  const Screen& scr = app.screen();
  char buf[64];
  // Writes row, column, visible and shape, then a bar and the colour text. N_RESTATTR relies on
  // this order.
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d|", scr.cursor_row(), scr.cursor_col(),
                scr.cursor_visible() ? 1 : 0, static_cast<int>(scr.cursor_shape()));
  return buf + app.ui->color.text();
}

void N_RESTATTR(App& app, std::string_view state) {
  int row = 0, col = 0, visible = 1, shape = 0;
  size_t bar = state.find('|');
  // Without a bar nothing is changed. If the part before it does not yield four numbers, the
  // cursor is left alone but the colours are still set.
  if (bar == std::string_view::npos) return;
  std::string head(state.substr(0, bar));
  if (std::sscanf(head.c_str(), "%d,%d,%d,%d", &row, &col, &visible, &shape) == 4) {
    app.screen().SetCursor(row, col);
    app.screen().SetCursorVisible(visible != 0);
    // The range is tested before the cast, so a number outside 0 to 2 leaves the shape as it is.
    if (shape >= 0 && shape <= 2) app.screen().SetCursorShape(static_cast<CursorShape>(shape));
  }
  app.ui->color.Set(state.substr(bar + 1));
}

std::string N_GETVAR(App& app) { return app.gets.GetVar(); }
SavedGets N_SAVEGETS(App& app) { return app.gets.SaveGets(); }
bool N_RESTGETS(App& app, const SavedGets& saved) { return app.gets.RestGets(saved); }
void N_REGET(App& app) { app.gets.Reget(); }

Status FILETOP(App& app) { return app.areas->Current().GoTop(); }

Status GO_BOTTOM(App& app) { return app.areas->Current().GoBottom(); }

bool ADD_REC(App& app) {
  WorkArea& cur = app.areas->Current();
  for (;;) {
    Status s = cur.AppendBlank();
    if (s.ok()) return true;
    // An append refused because of another user is tried again, without limit; any other failure
    // ends the loop with false.
    if (!app.areas->NetErr()) return false;
  }
}

bool NETERR(App& app) { return app.areas->NetErr(); }

}  // namespace twin
