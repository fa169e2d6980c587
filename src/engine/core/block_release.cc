#include "engine/core/block_release.h"

#include <utility>

namespace twin {

BlockRelease::BlockRelease(int threads) {
  if (threads > 1) arena_ = std::make_unique<tbb::task_arena>(threads);
}

BlockRelease::~BlockRelease() noexcept {
  if (arena_) arena_->execute([this] { group_.wait(); });
}

void BlockRelease::Release(RawBlock<char> block) {
  if (!arena_) {
    RawBlock<char>().swap(block);
    return;
  }
  // The task owns the block and frees it as it ends.
  auto owned = std::make_shared<RawBlock<char>>(std::move(block));
  arena_->execute([this, owned] { group_.run([owned] { RawBlock<char>().swap(*owned); }); });
}

}  // namespace twin
