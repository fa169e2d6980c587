#include "engine/core/sorted_runs.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/key_sort.h"
#include "engine/core/ranges.h"

namespace twin {
namespace {

constexpr size_t kWriteBuffer = 4 << 20;

// "Cannot write the work file PATH: no space left on the disk": the host's
// reason in the words of HostReasonText after the last ": ".
Status WorkFileError(const std::string& path, const char* what, const Status& r) {
  return Status::Error(StatusCode::kIoError, std::string("Cannot ") + what + " the work file " +
                                                 path + ": " + HostReasonText(r));
}

// Built from the highest byte down, so the result does not depend on the machine's byte order.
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
  // the file goes through two write buffers; an eighth of the room stays
  // for the merge's buffers.
  const int64_t for_pieces =
      room - room / 8 - std::min(static_cast<int64_t>(2 * kWriteBuffer), room / 4);
  plan.piece = static_cast<size_t>(std::max<int64_t>(1, for_pieces / per_record));
  const size_t runs = (records + plan.piece - 1) / plan.piece;
  const size_t entry = key_len + 4 + row_len;
  // The read buffers take half of that eighth and the merge's block the
  // other half (MergeWindowBytes), once the pieces are gone.
  const size_t rows_per_entry = (row_len + 8 + entry - 1) / entry;  // the block's row to an entry
  plan.read_buffer =
      std::max(entry, std::min<size_t>(size_t{4} << 20, static_cast<size_t>(room / 8) /
                                                            (runs * (1 + rows_per_entry))));
  return plan;
}

int64_t MergeWindowBytes(size_t runs, size_t read_buffer, size_t key_len, size_t row_len) {
  const size_t entry = key_len + 4 + row_len;
  const size_t rows = runs * std::max<size_t>(1, read_buffer / entry) + 2;
  return static_cast<int64_t>(rows * (row_len + 8));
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
    constexpr const char* kWhy = "a work file that will not go is left; nothing reads it again";
    IgnoreError(host_->Close(fd_), kWhy);
    fd_ = -1;
    IgnoreError(host_->Unlink(path_), kWhy);
  }
  runs_.clear();
}

Status SortedRuns::Add(const char* keys, size_t n, uint32_t first_row, int threads,
                       const RowBytes& row_bytes) {
  if (fd_ < 0) {
    const Status made = host_->Open(path_, O_RDWR | O_CREAT | O_TRUNC, &fd_);
    if (!made.ok()) {
      fd_ = -1;
      return WorkFileError(path_, "create", made);
    }
  }
  const std::vector<uint32_t> order = SortKeys(keys, n, key_len_, first_row, threads);
  Run run;
  run.offset = written_;
  run.entries = n;
  // The entries go to the file through two write buffers: while this
  // thread writes one, the workers fill the other in key order (each entry
  // has its own place in it).
  const size_t per_buffer = std::max<size_t>(1, kWriteBuffer / entry_len_);
  const size_t chunk = std::min(per_buffer, std::max<size_t>(n, 1));
  std::vector<char> bufs[2] = {std::vector<char>(chunk * entry_len_),
                               std::vector<char>(n > chunk ? chunk * entry_len_ : 0)};
  RangeWorkers workers(threads);
  auto fill = [&](size_t done, char* buf) {
    const size_t count = std::min(per_buffer, n - done);
    workers.For(count, 512, count >= 2048, [&](size_t lo, size_t hi) {
      for (size_t j = lo; j < hi; ++j) {
        const uint32_t row = order[done + j];
        const size_t i = row - first_row;
        char* e = buf + j * entry_len_;
        if (key_len_ > 0) std::memcpy(e, keys + i * key_len_, key_len_);
        for (int b = 0; b < 4; ++b) e[key_len_ + b] = static_cast<char>((row >> (8 * b)) & 0xFF);
        if (row_len_ > 0) row_bytes(i, e + key_len_ + 4);
      }
    });
  };
  if (n > 0) fill(0, bufs[0].data());
  bool failed = false;
  Status result;  // of the write that failed
  for (size_t done = 0, k = 0; done < n; done += per_buffer, k ^= 1) {
    const size_t count = std::min(per_buffer, n - done);
    const size_t bytes = count * entry_len_;
    auto write = [&] {
      Status r = WriteAllAt(*host_, fd_, bufs[k].data(), bytes, written_);
      if (!r.ok()) {
        failed = true;
        result = std::move(r);
      } else {
        written_ += static_cast<int64_t>(bytes);
      }
    };
    if (done + count < n)
      workers.Beside([&] { fill(done + count, bufs[k ^ 1].data()); }, write);
    else
      write();
    if (failed) return WorkFileError(path_, "write", result);
  }
  runs_.push_back(std::move(run));
  return Status::Ok();
}

Status SortedRuns::TopUp(Run& run) {
  const size_t capacity = run.buffer.size() / entry_len_;
  const size_t left = run.in_buffer - run.at;
  if (left > 0 && run.at > 0) {
    std::memmove(run.buffer.data(), Entry(run, run.at), left * entry_len_);
  }
  run.at = 0;
  run.in_buffer = left;
  const size_t want = std::min(capacity - left, run.entries - run.consumed);
  if (want == 0) return Status::Ok();
  const size_t bytes = want * entry_len_;
  const int64_t off = run.offset + static_cast<int64_t>(run.consumed * entry_len_);
  const Status r = ReadExactAt(*host_, fd_, run.buffer.data() + left * entry_len_, bytes, off);
  if (!r.ok()) return WorkFileError(path_, "read", r);
  run.consumed += want;
  run.in_buffer += want;
  return Status::Ok();
}

bool SortedRuns::Less(const char* x, const char* y) const {
  int c = key_len_ > 0 ? std::memcmp(x, y, key_len_) : 0;
  if (c != 0) return c < 0;
  return Row(x + key_len_) < Row(y + key_len_);
}

size_t SortedRuns::LowerBound(const Run& run, size_t lo, size_t hi, const char* e) const {
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (Less(Entry(run, mid), e))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

size_t SortedRuns::UpperBound(const Run& run, size_t lo, size_t hi, const char* e) const {
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (Less(e, Entry(run, mid)))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

Status SortedRuns::StartMerge(size_t read_buffer, int threads, size_t min_part) {
  started_ = true;
  topped_up_ = false;
  read_ = Status::Ok();
  threads_ = std::max(1, threads);
  min_part_ = std::max<size_t>(1, min_part);
  workers_ = std::make_unique<RangeWorkers>(threads_);
  const size_t per_run = std::max<size_t>(1, read_buffer / entry_len_);
  block_capacity_ = 0;
  for (Run& run : runs_) {
    run.consumed = 0;
    run.at = 0;
    run.in_buffer = 0;
    run.buffer.assign(per_run * entry_len_, 0);
    block_capacity_ += per_run;
  }
  return Status::Ok();
}

void SortedRuns::MergePart(const std::vector<size_t>& from, const std::vector<size_t>& to,
                           size_t out, const PutEntry& put) const {
  // A heap of the runs' next entries, smallest first; the runs are few
  // (tens), so that each entry costs a handful of comparisons.
  struct Head {
    const char* e;
    const char* end;
  };
  std::vector<Head> heap;
  for (size_t r = 0; r < runs_.size(); ++r) {
    if (from[r] < to[r]) heap.push_back({Entry(runs_[r], from[r]), Entry(runs_[r], to[r])});
  }
  auto sift = [&](size_t i) {
    const size_t n = heap.size();
    for (;;) {
      size_t l = 2 * i + 1, rr = l + 1, m = i;
      if (l < n && Less(heap[l].e, heap[m].e)) m = l;
      if (rr < n && Less(heap[rr].e, heap[m].e)) m = rr;
      if (m == i) return;
      std::swap(heap[i], heap[m]);
      i = m;
    }
  };
  for (size_t i = heap.size(); i-- > 0;) sift(i);
  while (!heap.empty()) {
    Head& top = heap[0];
    put(out++, Row(top.e + key_len_), top.e + key_len_ + 4);
    top.e += entry_len_;
    if (top.e == top.end) {
      heap[0] = heap.back();
      heap.pop_back();
    }
    if (!heap.empty()) sift(0);
  }
}

Status SortedRuns::TopUpAll() {
  for (Run& run : runs_) {
    Status s = TopUp(run);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status SortedRuns::NextBlock(const PutEntry& put, size_t* count, const Beside& beside) {
  *count = 0;
  if (!started_) return Status::Ok();
  // A read that failed while the block before was handed over.
  if (!read_.ok()) return read_;
  const size_t nruns = runs_.size();
  if (!topped_up_) {
    read_ = TopUpAll();
    if (!read_.ok()) return read_;
  }
  // Every entry up to the least of the last buffered entries of the runs
  // that still have entries in the file can go: whatever those runs read
  // later comes after it.
  const char* bound = nullptr;
  for (const Run& run : runs_) {
    if (run.consumed < run.entries && run.in_buffer > 0) {
      const char* last = Entry(run, run.in_buffer - 1);
      if (bound == nullptr || Less(last, bound)) bound = last;
    }
  }
  std::vector<size_t> from(nruns), to(nruns);
  size_t total = 0;
  for (size_t r = 0; r < nruns; ++r) {
    const Run& run = runs_[r];
    from[r] = run.at;
    to[r] = bound == nullptr ? run.in_buffer : UpperBound(run, run.at, run.in_buffer, bound);
    total += to[r] - from[r];
  }
  if (total == 0) return Status::Ok();

  // The block in parts of about equal size: splitting entries picked from
  // samples of every run, each sample weighing the entries it stands for,
  // and each part's share of a run found by a binary search. Entries are
  // in one total order (key, then row), so the parts cover the block once
  // and lie one after the other.
  size_t parts = std::min<size_t>(static_cast<size_t>(threads_) * 4, total / min_part_);
  if (threads_ < 2) parts = 1;
  parts = std::max<size_t>(1, parts);
  std::vector<std::vector<size_t>> cut(parts + 1);
  cut[0] = from;
  cut[parts] = to;
  if (parts > 1) {
    struct Sample {
      const char* e;
      double weight;
    };
    std::vector<Sample> samples;
    const size_t per_run = parts * 8;
    for (size_t r = 0; r < nruns; ++r) {
      const size_t c = to[r] - from[r];
      if (c == 0) continue;
      const size_t k = std::min(per_run, c);
      for (size_t j = 0; j < k; ++j) {
        samples.push_back({Entry(runs_[r], from[r] + j * c / k), static_cast<double>(c) / k});
      }
    }
    std::sort(samples.begin(), samples.end(),
              [this](const Sample& a, const Sample& b) { return Less(a.e, b.e); });
    double seen = 0;
    size_t next = 1;
    for (const Sample& sample : samples) {
      while (next < parts && seen >= static_cast<double>(total) * next / parts) {
        cut[next].resize(nruns);
        for (size_t r = 0; r < nruns; ++r) {
          cut[next][r] = LowerBound(runs_[r], cut[next - 1][r], to[r], sample.e);
        }
        ++next;
      }
      seen += sample.weight;
    }
    for (; next < parts; ++next) cut[next] = to;
  }
  std::vector<size_t> out(parts + 1, 0);
  for (size_t j = 0; j < parts; ++j) {
    out[j + 1] = out[j];
    for (size_t r = 0; r < nruns; ++r) out[j + 1] += cut[j + 1][r] - cut[j][r];
  }
  workers_->For(parts, 1, parts > 1, [&](size_t lo, size_t hi) {
    for (size_t j = lo; j < hi; ++j) MergePart(cut[j], cut[j + 1], out[j], put);
  });
  for (size_t r = 0; r < nruns; ++r) runs_[r].at = to[r];
  *count = total;
  // The buffers are read for the next block while the workers do what
  // the caller has to do with this one; a failed read is the next call's.
  topped_up_ = true;
  workers_->Beside(
      [&] {
        if (beside) beside(total);
      },
      [&] { read_ = TopUpAll(); });
  return Status::Ok();
}

}  // namespace twin
