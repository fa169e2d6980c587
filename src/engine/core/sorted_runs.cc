#include "engine/core/sorted_runs.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/key_sort.h"
#include "engine/core/ranges.h"

namespace twin {
namespace {

constexpr size_t kWriteBuffer = 1 << 20;

// "Cannot write the work file PATH: no space left on the disk": the host's
// reason in the words of HostReasonText after the last ": ".
Status WorkFileError(const std::string& path, const char* what, int64_t r) {
  return Status::Error(StatusCode::kIoError, std::string("Cannot ") + what + " the work file " +
                                                 path + ": " +
                                                 (r < 0 ? HostReasonText(r) : HostTransferText(r)));
}

uint32_t Row(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

}  // namespace

MemoryPlan PlanMemory(size_t records, size_t key_len, size_t row_len, int64_t budget) {
  MemoryPlan plan;
  // In memory: key and row of every record, a 16-byte sort entry while the
  // keys are sorted, and 4 bytes of order.
  const int64_t per_record = static_cast<int64_t>(key_len + row_len + 16 + 4);
  // A budget not much above the overhead (TWIN_MEMORY's least, or a test's)
  // gives the records half of itself.
  const int64_t room =
      budget > 2 * kCheckOverhead ? budget - kCheckOverhead : std::max<int64_t>(budget / 2, 1);
  if (static_cast<int64_t>(records) * per_record <= room) return plan;
  plan.spill = true;
  // A piece takes the same per record and its sorted copy on its way to
  // the file goes through one write buffer; an eighth of the room stays
  // for the merge's buffers.
  const int64_t for_pieces =
      room - room / 8 - std::min(static_cast<int64_t>(kWriteBuffer), room / 4);
  plan.piece = static_cast<size_t>(std::max<int64_t>(1, for_pieces / per_record));
  const size_t runs = (records + plan.piece - 1) / plan.piece;
  const size_t entry = key_len + 4 + row_len;
  plan.read_buffer =
      std::max(entry, std::min<size_t>(size_t{4} << 20, static_cast<size_t>(room / 8) / runs));
  return plan;
}

SortedRuns::SortedRuns(Host* host, std::string path, size_t key_len, size_t row_len)
    : host_(host),
      path_(std::move(path)),
      key_len_(key_len),
      row_len_(row_len),
      entry_len_(key_len + 4 + row_len) {}

SortedRuns::~SortedRuns() { Remove(); }

void SortedRuns::Remove() {
  if (fd_ >= 0) {
    (void)host_->Close(fd_);
    fd_ = -1;
    (void)host_->Unlink(path_);
  }
  runs_.clear();
  heap_.clear();
}

Status SortedRuns::Add(const char* keys, size_t n, uint32_t first_row, int threads,
                       const RowBytes& row_bytes) {
  if (fd_ < 0) {
    fd_ = host_->Open(path_, O_RDWR | O_CREAT | O_TRUNC);
    if (fd_ < 0) {
      int e = fd_;
      fd_ = -1;
      return WorkFileError(path_, "create", e);
    }
  }
  const std::vector<uint32_t> order = SortKeys(keys, n, key_len_, first_row, threads);
  Run run;
  run.offset = written_;
  run.entries = n;
  // The entries go to the file through one write buffer, filled in key
  // order on every thread (each entry has its own place in it) and written
  // by this thread.
  const size_t per_buffer = std::max<size_t>(1, kWriteBuffer / entry_len_);
  std::vector<char> buf(std::min(per_buffer, std::max<size_t>(n, 1)) * entry_len_);
  RangeWorkers workers(threads);
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(per_buffer, n - done);
    workers.For(count, 512, count >= 2048, [&](size_t lo, size_t hi) {
      for (size_t j = lo; j < hi; ++j) {
        const uint32_t row = order[done + j];
        const size_t i = row - first_row;
        char* e = buf.data() + j * entry_len_;
        if (key_len_ > 0) std::memcpy(e, keys + i * key_len_, key_len_);
        for (int b = 0; b < 4; ++b) e[key_len_ + b] = static_cast<char>((row >> (8 * b)) & 0xFF);
        if (row_len_ > 0) row_bytes(i, e + key_len_ + 4);
      }
    });
    const size_t bytes = count * entry_len_;
    int64_t r = WriteAllAt(*host_, fd_, buf.data(), bytes, written_);
    if (r != static_cast<int64_t>(bytes)) return WorkFileError(path_, "write", r);
    written_ += r;
    done += count;
  }
  runs_.push_back(std::move(run));
  return Status::Ok();
}

Status SortedRuns::Fill(Run& run) {
  const size_t capacity = run.buffer.size() / entry_len_;
  const size_t want = std::min(capacity, run.entries - run.consumed);
  run.at = 0;
  run.in_buffer = want;
  if (want == 0) return Status::Ok();
  const size_t bytes = want * entry_len_;
  const int64_t off = run.offset + static_cast<int64_t>(run.consumed * entry_len_);
  int64_t r = host_->ReadAt(fd_, run.buffer.data(), bytes, off);
  if (r != static_cast<int64_t>(bytes)) {
    run.in_buffer = 0;
    return WorkFileError(path_, "read", r);
  }
  run.consumed += want;
  return Status::Ok();
}

bool SortedRuns::Less(size_t a, size_t b) const {
  const char* x = Head(runs_[a]);
  const char* y = Head(runs_[b]);
  int c = key_len_ > 0 ? std::memcmp(x, y, key_len_) : 0;
  if (c != 0) return c < 0;
  return Row(x + key_len_) < Row(y + key_len_);
}

void SortedRuns::SiftDown(size_t i) {
  const size_t n = heap_.size();
  for (;;) {
    size_t l = 2 * i + 1, r = l + 1, m = i;
    if (l < n && Less(heap_[l], heap_[m])) m = l;
    if (r < n && Less(heap_[r], heap_[m])) m = r;
    if (m == i) return;
    std::swap(heap_[i], heap_[m]);
    i = m;
  }
}

Status SortedRuns::StartMerge(size_t read_buffer) {
  started_ = true;
  heap_.clear();
  const size_t per_run = std::max<size_t>(1, read_buffer / entry_len_) * entry_len_;
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    run.consumed = 0;
    run.buffer.assign(per_run, 0);
    Status s = Fill(run);
    if (!s.ok()) return s;
    if (run.in_buffer > 0) heap_.push_back(i);
  }
  for (size_t i = heap_.size(); i-- > 0;) SiftDown(i);
  last_[0].assign(row_len_, 0);
  last_[1].assign(row_len_, 0);
  return Status::Ok();
}

bool SortedRuns::Next(uint32_t* row, const char** bytes, Status* status) {
  if (!started_ || heap_.empty()) return false;
  Run& run = runs_[heap_[0]];
  const char* e = Head(run);
  *row = Row(e + key_len_);
  std::vector<char>& keep = last_[flip_];
  flip_ ^= 1;
  if (row_len_ > 0) std::memcpy(keep.data(), e + key_len_ + 4, row_len_);
  *bytes = keep.data();
  if (++run.at == run.in_buffer) {
    Status s = Fill(run);
    if (!s.ok()) {
      *status = s;
      heap_.clear();
      return false;
    }
  }
  if (run.in_buffer == 0) {
    heap_[0] = heap_.back();
    heap_.pop_back();
  }
  if (!heap_.empty()) SiftDown(0);
  return true;
}

}  // namespace twin
