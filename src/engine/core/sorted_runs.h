// Sorted runs of a check that does not fit in its memory, kept in the work
// file and merged back into one order.
//
// A check that may hold fewer bytes than its keys and rows need cuts the
// table into pieces of consecutive records. Each piece is sorted in memory
// (SortKeys) and written to the work file as one run of entries, each the
// key, the record's row (4 bytes, little-endian) and its row bytes (what
// the walk needs of the record). The merge then reads every run through a
// buffer of its own and hands the entries over in key order, equal keys in
// row order, as one sort of the whole table would: in blocks, each merged
// on every thread in parts of the key range (a key and row that splits the
// block, found in each run by a binary search), the parts side by side.
//
// The file is created with the first run and removed when the runs are
// destroyed, however the check ends.
#ifndef TWIN_ENGINE_CORE_SORTED_RUNS_H_
#define TWIN_ENGINE_CORE_SORTED_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ranges.h"
#include "platform/core/host.h"
#include "platform/core/status.h"

namespace twin {

// The DOS name of the check's work file, the temporary index of each run,
// in the current directory: the sorted runs of a check that does not fit
// in its memory are kept in it.
inline constexpr std::string_view kCheckIndexName = "T_W_I_N_.NTX";

// How a check of `records` records holds them within `budget` bytes: all
// in memory (keys, rows, sort entries and the order), or in pieces of
// `piece` records spilled to the work file and merged with `read_buffer`
// bytes per run. The merge's blocks take at most what the read buffers
// hold: as many rows again, each with its record number and its pair's
// hits (MergeWindowBytes).
struct MemoryPlan {
  bool spill = false;
  size_t piece = 0;
  size_t read_buffer = 0;
};
// What a check holds besides its records: the program itself, its tables'
// buffers and the run's screens.
constexpr int64_t kCheckOverhead = 24 << 20;
MemoryPlan PlanMemory(size_t records, size_t key_len, size_t row_len, int64_t budget);
// The bytes the merge holds besides its read buffers for `runs` runs: one
// block's rows (row_len each, with 4 bytes of record number and 4 of hits),
// as many as the read buffers hold entries, and two more rows.
int64_t MergeWindowBytes(size_t runs, size_t read_buffer, size_t key_len, size_t row_len);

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
  // Ends the writing; the merge reads each run through read_buffer bytes
  // and merges on `threads` threads, in parts of at least min_part entries.
  Status StartMerge(size_t read_buffer, int threads = 1, size_t min_part = 4096);
  // The most entries NextBlock gives at once: what the read buffers hold.
  size_t block_capacity() const { return block_capacity_; }
  // The next entries in key order, *count of them (0 at the end, at most
  // block_capacity()): put(i, row, bytes) hands over the block's i-th entry,
  // its row and its row bytes (valid during the call), and is called on
  // several threads at once for different i. beside(*count), when given,
  // runs on the workers once the block is handed over, while this thread
  // reads the runs' buffers for the next block; it may use workers(). A
  // failed read returns its error with *count 0.
  using PutEntry = std::function<void(size_t i, uint32_t row, const char* bytes)>;
  using Beside = std::function<void(size_t count)>;
  Status NextBlock(const PutEntry& put, size_t* count, const Beside& beside = nullptr);
  // The merge's threads (after StartMerge).
  RangeWorkers& workers() { return *workers_; }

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
  // Keeps the entries of the buffer not yet handed over and reads as many
  // more as it holds.
  Status TopUp(Run& run);
  Status TopUpAll();
  const char* Entry(const Run& run, size_t i) const { return run.buffer.data() + i * entry_len_; }
  // Entries in merge order: key, then row.
  bool Less(const char* x, const char* y) const;
  // The first entry of run r in [lo, hi) that is not before e.
  size_t LowerBound(const Run& run, size_t lo, size_t hi, const char* e) const;
  size_t UpperBound(const Run& run, size_t lo, size_t hi, const char* e) const;
  // Merges entries [from[r], to[r]) of every run r, handing them over as
  // the block's entries out, out + 1, ...
  void MergePart(const std::vector<size_t>& from, const std::vector<size_t>& to, size_t out,
                 const PutEntry& put) const;

  Host* host_;
  std::string path_;
  size_t key_len_, row_len_, entry_len_;
  int fd_ = -1;
  int64_t written_ = 0;
  std::vector<Run> runs_;
  bool started_ = false;
  bool topped_up_ = false;  // the buffers have been read for the next block
  Status read_;             // a read for the next block that failed
  size_t block_capacity_ = 0;
  size_t min_part_ = 4096;
  int threads_ = 1;
  std::unique_ptr<RangeWorkers> workers_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_SORTED_RUNS_H_
