#include "platform/core/keyboard.h"

#include <gtest/gtest.h>

namespace twin {
namespace {

TEST(Keyboard, BufferComesBeforeSourceAndPeekDoesNotTake) {
  QueueKeySource src{'a'};
  auto clock = NewVirtualClock();
  Keyboard kb(&src, clock.get());
  kb.Push('x');
  EXPECT_EQ(kb.NextKey(), 'x');
  EXPECT_EQ(kb.Inkey(0), 'x');
  EXPECT_EQ(kb.LastKey(), 'x');
  EXPECT_EQ(kb.NextKey(), 0);  // a peek never waits on the source
  EXPECT_EQ(kb.Inkey(0), 'a');
}

TEST(Keyboard, HotKeyRunsInWaitStatesAndTheWaitGoesOn) {
  QueueKeySource src{key::kF2, key::kF2, key::kEnter};
  auto clock = NewVirtualClock();
  Keyboard kb(&src, clock.get());
  int calls = 0;
  kb.SetHotKey(key::kF2, [&] {
    ++calls;
    // A hot key handler that waits itself sees the next key, not itself again.
    EXPECT_EQ(kb.WaitKey(), key::kF2);
  });
  EXPECT_EQ(kb.WaitKey(), key::kEnter);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace twin
