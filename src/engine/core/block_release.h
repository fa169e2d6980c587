// Freeing a large block costs time in proportion to its size (the host
// takes back every page). A block that is no longer read can be freed on
// another thread while the caller goes on.
#ifndef TWIN_ENGINE_CORE_BLOCK_RELEASE_H_
#define TWIN_ENGINE_CORE_BLOCK_RELEASE_H_

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <memory>

#include "engine/core/raw_block.h"

namespace twin {

class BlockRelease {
 public:
  // threads: the threads the caller may use; with one, blocks are freed
  // on the calling thread.
  explicit BlockRelease(int threads);
  // Waits until every block given is freed.
  ~BlockRelease() noexcept;
  BlockRelease(const BlockRelease&) = delete;
  BlockRelease& operator=(const BlockRelease&) = delete;

  void Release(RawBlock<char> block);

 private:
  std::unique_ptr<tbb::task_arena> arena_;  // null with one thread
  tbb::task_group group_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_BLOCK_RELEASE_H_
