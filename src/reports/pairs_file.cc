/*
 * Puts the pairs file on the host: settles its path, refuses targets that must not be replaced,
 * and passes rows through PairGroups to a Sink that writes them and keeps the work file for long
 * groups. Sink asks the user about its failures; when it gives up, GiveUpAfter closes the file,
 * removes it if it is a regular one, and later rows are dropped. kGoOn therefore also means going
 * on without the file, and kQuit comes back only when the user chose Quit. Start comes first and
 * Finish last, since the open group is written there.
 */
#include "reports/pairs_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "dialogs/run_errors.h"
#include "platform/db/dbf.h"
#include "platform/fs/dospath.h"
#include "platform/ui/errorwin.h"

namespace twin {
namespace {

// Spilled rows come back in pieces of this size.
constexpr size_t kUnspillPiece = size_t{1} << 20;

RunError PairsError(const char* operation, const Status& error, const std::string& path,
                    const char* what) {
  RunError e;
  e.subsystem = "DOS";
  e.code = error.host_code();
  e.operation = operation;
  e.message = std::string(what) + ": " + error.message();
  e.filename = path;
  return e;
}

}  // namespace

std::string PairsFilePath(const std::string& option, Host& host, const std::string& start_dir) {
  std::string path = option;
  if (path.empty()) path = host.GetEnv("TWIN_PAIRS").value_or("");
  // An empty path goes back as it is, not as the bare directory. A relative one is joined:
  // "out.csv" with start_dir "/data" becomes "/data/out.csv".
  if (path.empty() || path.front() == '/') return path;
  std::string dir = start_dir.empty() ? host.WorkingDirectory() : start_dir;
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir + path;
}

// The file and the spill store behind PairGroups, on the host. Every
// failure asks the user through the error window; Retry tries again, any
// other choice gives up (quit tells whether it was Quit).
class PairsFile::Sink : public PairsSink {
 public:
  Sink(App& app, std::string path, int fd) : app_(app), path_(std::move(path)), fd_(fd) {}
  ~Sink() override { CloseAll(); }

  bool Write(std::string_view bytes) override {
    return WriteAll(fd_, bytes, path_, "The pairs file cannot be written");
  }
  bool Spill(std::string_view bytes) override {
    if (spill_fd_ < 0 && !OpenSpill()) return false;
    return WriteAll(spill_fd_, bytes, spill_path_, "The pairs file's work file cannot be written");
  }
  bool Unspill(const std::function<bool(std::string_view)>& piece) override {
    Host& host = *app_.host;
    std::string buf(kUnspillPiece, '\0');
    int64_t at = 0;
    Status r = host.Seek(spill_fd_, 0, SEEK_SET, &at);
    while (r.ok()) {
      size_t got = 0;
      r = host.Read(spill_fd_, buf.data(), buf.size(), &got);
      if (!r.ok() || got == 0) break;
      // The callback fails when Write gave up, and the user has been asked there, so no second
      // question follows.
      if (!piece(std::string_view(buf.data(), got))) return false;
    }
    if (r.ok()) r = host.Truncate(spill_fd_, 0);
    if (!r.ok()) {
      // The question is still put because the answer sets quit, which GiveUpAfter turns into kQuit
      // or kGoOn.
      IgnoreResult(Ask("READ", r, spill_path_, "The pairs file's work file cannot be read"),
                   "a retry cannot know which rows came back: every choice gives the file up");
      return false;
    }
    return true;
  }

  // Closes both files; the pairs file itself is removed when remove is set.
  void CloseAll(bool remove = false) {
    Host& host = *app_.host;
    if (spill_fd_ >= 0)
      IgnoreError(host.Close(spill_fd_), "the work file is out of the directory already");
    // At -1 a second call passes over the descriptor: the destructor runs CloseAll again after
    // Finish or a give-up.
    spill_fd_ = -1;
    // A close refused after the last write was taken is not told (the
    // rows were handed over whole).
    if (fd_ >= 0) IgnoreError(host.Close(fd_), "the rows were handed over whole before");
    fd_ = -1;
    // Only a file of our own making goes: a device or a pipe named as the
    // pairs file stays.
    HostStat st;
    if (remove && host.Stat(path_, &st).ok() && st.is_regular)
      IgnoreError(host.Unlink(path_),
                  "a file that will not go is left, and the run says it is short");
  }

  bool quit = false;

 private:
  // Shows the error; true when the user chose Retry.
  bool Ask(const char* operation, const Status& error, const std::string& file, const char* what) {
    ErrorChoice c = AskRunError(app_, PairsError(operation, error, file, what));
    quit = c == ErrorChoice::kQuit;
    return c == ErrorChoice::kRetry;
  }

  bool WriteAll(int fd, std::string_view bytes, const std::string& file, const char* what) {
    Host& host = *app_.host;
    while (!bytes.empty()) {
      size_t put = 0;
      const Status r = host.Write(fd, bytes.data(), bytes.size(), &put);
      if (r.ok() && put > 0) {
        // A short write is no error: if 40000 of 65536 bytes were taken, the loop goes on with the
        // other 25536.
        bytes.remove_prefix(put);
        continue;
      }
      // A write that succeeds with 0 bytes is told as a full disk; taken as progress it could loop
      // forever.
      if (!Ask("WRITE", r.ok() ? HostRefusal(HostError::kNoSpace) : r, file, what)) return false;
    }
    return true;
  }

  // A work file beside the pairs file, removed from the directory as soon
  // as it is open, so that nothing of it is left whatever way the run ends.
  bool OpenSpill() {
    Host& host = *app_.host;
    for (int n = 0;;) {
      spill_path_ = path_ + ".spill" + (n == 0 ? std::string() : std::to_string(n));
      int fd = -1;
      // O_EXCL keeps a file that already has this name from being opened and overwritten. O_RDWR
      // is needed because Unspill reads through this same descriptor; once the name is gone the
      // file cannot be opened again by it.
      const Status made = host.Open(spill_path_, O_RDWR | O_CREAT | O_EXCL, &fd, 0600);
      if (made.ok()) {
        IgnoreError(host.Unlink(spill_path_), "open, it needs no name; a crash leaves nothing");
        spill_fd_ = fd;
        return true;
      }
      // The names run from .spill through .spill1 to .spill100. When the last is taken too, the
      // user is asked, and Retry tries that name again.
      if (made.host_error() == HostError::kExists && n < 100) {
        ++n;
        continue;
      }
      if (!Ask("CREATE", made, spill_path_, "The pairs file's work file cannot be created"))
        return false;
    }
  }

  App& app_;
  std::string path_;
  int fd_;
  std::string spill_path_;
  int spill_fd_ = -1;
};

// Members are set in the order the class declares them, so path_ must stand before sink_, and
// sink_ before groups_: the path has been moved into path_ when the sink is made from it, and the
// groups keep a bare pointer to the sink.
PairsFile::PairsFile(App& app, std::string path, int fd, size_t memory_limit)
    : path_(std::move(path)),
      sink_(std::make_unique<Sink>(app, path_, fd)),
      groups_(std::make_unique<PairGroups>(sink_.get(), memory_limit)) {}

// Defined here, where Sink is a complete type, as deleting it through its unique_ptr needs.
PairsFile::~PairsFile() = default;

PairsFile::Outcome PairsFile::Start(App& app, const std::string& path,
                                    const std::vector<std::string>& listed_names,
                                    std::unique_ptr<PairsFile>* file, size_t memory_limit,
                                    const std::vector<OtherOutput>& others, bool with_pass,
                                    bool decision_column) {
  // With kGoOn the pointer can still be null, when the user chose to go on without the file, so
  // the caller must test it.
  file->reset();
  int fd = -1;
  for (;;) {
    RunError error;
    const OtherOutput* same = nullptr;
    for (const OtherOutput& o : others) {
      if (same == nullptr && SameHostFile(*app.host, path, o.host_path)) same = &o;
    }
    // These checks come before Open, whose O_TRUNC would already have emptied the file, and they
    // run again on each Retry.
    if (HoldsDbaseTable(*app.host, path)) {
      error = PairsError("CREATE", HostRefusal(HostError::kExists), path, "");
      error.message = "The pairs file names a dBase table, which is not replaced";
    } else if (HoldsDbaseMemo(*app.host, path)) {
      error = PairsError("CREATE", HostRefusal(HostError::kExists), path, "");
      error.message = "The pairs file is a table's memo file, which is not replaced";
    } else if (same != nullptr) {
      error = PairsError("CREATE", HostRefusal(HostError::kExists), path, "");
      error.message = "The pairs file is " + same->what + ", which its rows would be mixed into";
    } else {
      const Status made = app.host->Open(path, O_WRONLY | O_CREAT | O_TRUNC, &fd, 0644);
      if (made.ok()) break;
      error = PairsError("CREATE", made, path, "The pairs file cannot be created");
    }
    ErrorChoice c = AskRunError(app, error);
    if (c == ErrorChoice::kRetry) continue;
    return c == ErrorChoice::kQuit ? Outcome::kQuit : Outcome::kGoOn;
  }
  std::unique_ptr<PairsFile> f(new PairsFile(app, path, fd, memory_limit));
  Outcome o =
      f->GiveUpAfter(f->sink_->Write(PairsHeaderLine(listed_names, with_pass, decision_column)));
  // If the header failed, GiveUpAfter has closed the file already, and *file stays null.
  if (!f->given_up_) *file = std::move(f);
  return o;
}

PairsFile::Outcome PairsFile::GiveUpAfter(bool ok) {
  if (ok) return Outcome::kGoOn;
  given_up_ = true;
  sink_->CloseAll(true);
  return sink_->quit ? Outcome::kQuit : Outcome::kGoOn;
}

PairsFile::Outcome PairsFile::Add(const PairRow& row) {
  // After a give-up the descriptor is closed, so further rows are dropped without asking the user
  // again.
  if (given_up_) return Outcome::kGoOn;
  return GiveUpAfter(groups_->Add(row));
}

PairsFile::Outcome PairsFile::Add(uint32_t original, uint32_t duplicate, bool marked,
                                  std::string_view head, std::string_view values) {
  if (given_up_) return Outcome::kGoOn;
  return GiveUpAfter(groups_->Add(original, duplicate, marked, head, values));
}

PairsFile::Outcome PairsFile::AddGroupedRow(std::string_view made) {
  if (given_up_) return Outcome::kGoOn;
  return GiveUpAfter(groups_->AddGroupedRow(made));
}

PairsFile::Outcome PairsFile::Finish() {
  if (given_up_) return Outcome::kGoOn;
  Outcome o = GiveUpAfter(groups_->Close());
  if (!given_up_) sink_->CloseAll();
  return o;
}

}  // namespace twin
