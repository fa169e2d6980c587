// Work split into ranges of indexes on up to a given number of threads,
// in one task arena kept for all the calls of its owner.
#ifndef TWIN_ENGINE_CORE_RANGES_H_
#define TWIN_ENGINE_CORE_RANGES_H_

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstddef>
#include <memory>

namespace twin {

class RangeWorkers {
 public:
  // threads < 2: everything runs on the calling thread.
  explicit RangeWorkers(int threads)
      : arena_(threads > 1 ? std::make_unique<tbb::task_arena>(threads) : nullptr) {}

  // body(lo, hi) over [0, n) in ranges of about `grain`, on the calling
  // thread alone when there is one thread or `parallel` is false.
  template <typename Body>
  void For(size_t n, size_t grain, bool parallel, const Body& body) {
    if (!arena_ || !parallel) {
      body(size_t{0}, n);
      return;
    }
    arena_->execute([&] {
      tbb::parallel_for(tbb::blocked_range<size_t>(0, n, grain),
                        [&](const tbb::blocked_range<size_t>& r) { body(r.begin(), r.end()); });
    });
  }

  // side() on the workers while here() runs on the calling thread, both
  // done on return; one after the other when there is one thread. side may
  // use For itself.
  template <typename Side, typename Here>
  void Beside(const Side& side, const Here& here) {
    if (!arena_) {
      side();
      here();
      return;
    }
    arena_->execute([&] {
      tbb::task_group group;
      group.run([&] { side(); });
      here();
      group.wait();
    });
  }

  // Starts work(), which may call For, on the arena's threads and returns
  // at once; with one thread it runs here before Start returns. Wait
  // returns once the work started last is done; one work runs at a time.
  template <typename Work>
  void Start(Work work) {
    if (!arena_) {
      work();
      return;
    }
    if (!group_) group_ = std::make_unique<tbb::task_group>();
    arena_->execute([&] { group_->run(std::move(work)); });
  }
  void Wait() {
    if (group_) arena_->execute([&] { group_->wait(); });
  }

 private:
  std::unique_ptr<tbb::task_arena> arena_;
  // Held apart: its destructor may throw, which the owners' must not.
  std::unique_ptr<tbb::task_group> group_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_RANGES_H_
