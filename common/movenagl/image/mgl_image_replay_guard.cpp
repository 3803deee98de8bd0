#include "common/movenagl/image/mgl_image_replay_guard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

namespace {

// Chains are a view, its root and at most a root a normalised root shows; the bound only keeps
// a damaged chain from holding the walk.
constexpr int kReplayGuardChainLimit = 64;

// The stamp marks take now; it moves on when a replay ends, so a later frame's marks are never
// taken for an earlier one's.
std::atomic<uint64_t> g_replayGuardRecording{1};
// The stamp of the replay running without the lock, 0 when none runs.
std::atomic<uint64_t> g_replayGuardReplaying{0};
std::atomic<std::thread::id> g_replayGuardThread{};
std::mutex g_replayGuardMutex;
std::condition_variable g_replayGuardEnded;
// Signalled when a thread starts to wait (for mglAwaitUnlockedReplayWaiters).
std::condition_variable g_replayGuardWaiterCame;
// The replays that ran without the lock since the process started.
std::atomic<uint64_t> g_replayGuardOpened{0};
// The threads in WaitForReplayEnd, under g_replayGuardMutex.
int32_t g_replayGuardWaiters = 0;

bool ChainDrawnIn(MGLImageMemory *block, uint64_t stamp) {
  for (int i = 0; block != nullptr && i < kReplayGuardChainLimit; ++i, block = block->parent) {
    if (std::atomic_ref<uint64_t>(block->drawnStamp).load(std::memory_order_relaxed) == stamp) return true;
  }
  return false;
}

}  // namespace

void mglMarkImageMemoryDrawn(MGLImageMemory *block) {
  const uint64_t stamp = g_replayGuardRecording.load(std::memory_order_relaxed);
  for (int i = 0; block != nullptr && i < kReplayGuardChainLimit; ++i, block = block->parent) {
    std::atomic_ref<uint64_t>(block->drawnStamp).store(stamp, std::memory_order_relaxed);
  }
}

namespace {

void WaitForReplayEnd(uint64_t stamp) {
  std::unique_lock<std::mutex> hold(g_replayGuardMutex);
  ++g_replayGuardWaiters;
  g_replayGuardWaiterCame.notify_all();
  g_replayGuardEnded.wait(hold, [stamp] { return g_replayGuardReplaying.load(std::memory_order_acquire) != stamp; });
  --g_replayGuardWaiters;
}

}  // namespace

void mglWaitUntilImageMemoryUndrawn(MGLImageMemory *block) {
  const uint64_t stamp = g_replayGuardReplaying.load(std::memory_order_acquire);
  if (stamp == 0 || block == nullptr) return;
  if (g_replayGuardThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
  if (ChainDrawnIn(block, stamp)) WaitForReplayEnd(stamp);
}

void mglWaitForUnlockedReplay() {
  const uint64_t stamp = g_replayGuardReplaying.load(std::memory_order_acquire);
  if (stamp == 0 || g_replayGuardThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
  WaitForReplayEnd(stamp);
}

int32_t mglUnlockedReplayWaiterCount() {
  std::lock_guard<std::mutex> hold(g_replayGuardMutex);
  return g_replayGuardWaiters;
}

uint64_t mglUnlockedReplayCount() { return g_replayGuardOpened.load(std::memory_order_relaxed); }

bool mglAwaitUnlockedReplayWaiters(int32_t count, int32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(g_replayGuardMutex);
  return g_replayGuardWaiterCame.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                          [count] { return g_replayGuardWaiters >= count; });
}

MGLUnlockedReplayScope::MGLUnlockedReplayScope() {
  std::lock_guard<std::mutex> hold(g_replayGuardMutex);
  if (g_replayGuardReplaying.load(std::memory_order_relaxed) != 0) return;
  g_replayGuardThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  g_replayGuardReplaying.store(g_replayGuardRecording.load(std::memory_order_relaxed), std::memory_order_release);
  g_replayGuardOpened.fetch_add(1, std::memory_order_relaxed);
  open_ = true;
}

MGLUnlockedReplayScope::~MGLUnlockedReplayScope() { Close(); }

void MGLUnlockedReplayScope::Close() {
  if (!open_) return;
  open_ = false;
  bool waited;
  {
    std::lock_guard<std::mutex> hold(g_replayGuardMutex);
    g_replayGuardRecording.fetch_add(1, std::memory_order_relaxed);
    g_replayGuardThread.store(std::thread::id{}, std::memory_order_relaxed);
    g_replayGuardReplaying.store(0, std::memory_order_release);
    // A waiter counts itself under the mutex before it sleeps, so none is missed here; most
    // frames have none, and their release costs no wake-up.
    waited = g_replayGuardWaiters > 0;
  }
  if (waited) g_replayGuardEnded.notify_all();
}

}  // namespace MovenaGL
