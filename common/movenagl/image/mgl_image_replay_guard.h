// Frames replayed without the tree's lock. A window records its frame under the system lock,
// marking every image block the records draw from, then releases the lock for the GL replay
// so that a script building the tree goes on meanwhile. Until that replay ends, a thread that
// would free a marked block, delete its listeners (materials, textures), point its image at
// other memory or write its pixels waits for it; blocks the frame does not draw (those of a
// sprite made meanwhile) never wait. The replaying thread itself never waits.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct MGLImageMemory;

// Marks block and every block it shows (its chain up to the root) as read by the frame being
// recorded now.
void mglMarkImageMemoryDrawn(MGLImageMemory *block);

// Returns once no replay without the lock reads block or a block of its chain.
void mglWaitUntilImageMemoryUndrawn(MGLImageMemory *block);
// Returns once no replay without the lock runs (on another thread).
void mglWaitForUnlockedReplay();
// The threads waiting for the running replay now (what tests and traces look at).
int32_t mglUnlockedReplayWaiterCount();
// The replays that ran without the lock so far in the process.
uint64_t mglUnlockedReplayCount();
// Returns true once at least count threads wait for the running replay, false after timeoutMs.
bool mglAwaitUnlockedReplayWaiters(int32_t count, int32_t timeoutMs);

// One replay without the lock: the marks made since the last one are the blocks it reads.
// Only one runs at a time; a scope opened while another is open does nothing (IsOpen false),
// and its caller keeps the lock.
class MGLUnlockedReplayScope {
 public:
  MGLUnlockedReplayScope();
  ~MGLUnlockedReplayScope();
  MGLUnlockedReplayScope(const MGLUnlockedReplayScope &) = delete;
  MGLUnlockedReplayScope &operator=(const MGLUnlockedReplayScope &) = delete;

  bool IsOpen() const { return open_; }
  // Ends the replay now (waking those that wait for it); the destructor then does nothing.
  void Close();

 private:
  bool open_ = false;
};

}  // namespace MovenaGL
