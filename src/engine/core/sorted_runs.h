// Sorted runs of a check that does not fit in its memory, kept in the work
// file and merged back into one order.
//
// A check that may hold fewer bytes than its keys and rows need cuts the
// table into pieces of consecutive records. Each piece is sorted in memory
// (SortKeys) and written to the work file as one run of entries, each the
// key, the record's row (4 bytes, little-endian) and its row bytes (what
// the walk needs of the record). The merge then reads every run through a
// buffer of its own and hands the entries over in key order, equal keys in
// row order, as one sort of the whole table would.
//
// The file is created with the first run and removed when the runs are
// destroyed, however the check ends.
#ifndef TWIN_ENGINE_CORE_SORTED_RUNS_H_
#define TWIN_ENGINE_CORE_SORTED_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/status.h"

namespace twin {

// How a check of `records` records holds them within `budget` bytes: all
// in memory (keys, rows, sort entries and the order), or in pieces of
// `piece` records spilled to the work file and merged with `read_buffer`
// bytes per run.
struct MemoryPlan {
  bool spill = false;
  size_t piece = 0;
  size_t read_buffer = 0;
};
// What a check holds besides its records: the program itself, its tables'
// buffers and the run's screens.
constexpr int64_t kCheckOverhead = 24 << 20;
MemoryPlan PlanMemory(size_t records, size_t key_len, size_t row_len, int64_t budget);

class SortedRuns {
 public:
  // host is not owned. path is the work file's host path.
  SortedRuns(Host* host, std::string path, size_t key_len, size_t row_len);
  ~SortedRuns();
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;

  // Writes one run: n keys (key_len bytes each, one after the other) of
  // rows first_row, first_row + 1, ..., sorted and copied to the file on
  // `threads` threads; row_bytes(i, dst) puts the row_len bytes of the
  // piece's i-th row at dst, and may be called on several threads at once
  // for different rows. Pieces are added in row order.
  using RowBytes = std::function<void(size_t i, char* dst)>;
  Status Add(const char* keys, size_t n, uint32_t first_row, int threads,
             const RowBytes& row_bytes);
  // Ends the writing; the merge reads each run through read_buffer bytes.
  Status StartMerge(size_t read_buffer);
  // The next entry in key order: its row, and its row bytes, which stay
  // valid until the call after the next (so a pair of neighbours can be
  // compared). False at the end, or with *status set when a read failed.
  bool Next(uint32_t* row, const char** bytes, Status* status);

  size_t runs() const { return runs_.size(); }
  int64_t file_bytes() const { return written_; }
  // Removes the work file (also done by the destructor).
  void Remove();

 private:
  struct Run {
    int64_t offset = 0;   // of its first entry in the file
    size_t entries = 0;   // in the file
    size_t consumed = 0;  // entries read into the buffer so far
    std::vector<char> buffer;
    size_t at = 0;         // entries of the buffer handed over
    size_t in_buffer = 0;  // entries in the buffer
  };
  Status Fill(Run& run);
  const char* Head(const Run& run) const { return run.buffer.data() + run.at * entry_len_; }
  bool Less(size_t a, size_t b) const;  // run heads in merge order
  void SiftDown(size_t i);

  Host* host_;
  std::string path_;
  size_t key_len_, row_len_, entry_len_;
  int fd_ = -1;
  int64_t written_ = 0;
  std::vector<Run> runs_;
  std::vector<size_t> heap_;  // runs with entries left, smallest head first
  bool started_ = false;
  std::vector<char> last_[2];  // the last two entries' rows
  int flip_ = 0;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_SORTED_RUNS_H_
