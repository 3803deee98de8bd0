#include "system/thread/script_thread_census.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <SDL3/SDL_timer.h>

#include "system/memory/script_limits.h"

namespace SSystem {

namespace {

struct Counted {
  ScriptThreadStop stop;
  void *data;
  int32_t calls = 0;  // stops in progress: the place is held while one runs
};

struct Census {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<uint64_t, Counted> threads;
  uint64_t nextPlace = 1;
};

Census &Threads() {
  static Census *census = new Census();  // outlives every script thread, also at exit
  return *census;
}

// Asks each counted thread once; called with the lock held, which it gives up for each call.
void StopAll(Census &census, std::unique_lock<std::mutex> &lock) {
  std::vector<uint64_t> places;
  places.reserve(census.threads.size());
  for (const auto &entry : census.threads) places.push_back(entry.first);
  for (const uint64_t place : places) {
    auto found = census.threads.find(place);
    if (found == census.threads.end() || found->second.stop == nullptr) continue;
    const Counted counted = found->second;
    ++found->second.calls;
    lock.unlock();
    counted.stop(counted.data);
    lock.lock();
    // Still listed: Disarm and Leave wait for the call to end before they change the place.
    if (--census.threads.at(place).calls == 0) census.changed.notify_all();
  }
}

// No stop is asked of the place from now on, and none asked before is still running; false
// when the place is not counted.
bool Disarm(Census &census, std::unique_lock<std::mutex> &lock, uint64_t place) {
  auto found = census.threads.find(place);
  if (found == census.threads.end()) return false;
  found->second.stop = nullptr;
  census.changed.wait(lock, [&] { return census.threads.at(place).calls == 0; });
  return true;
}

}  // namespace

uint64_t EnterScriptThread(ScriptThreadStop stop, void *data) {
  Census &census = Threads();
  std::lock_guard<std::mutex> lock(census.mutex);
  const uint64_t place = census.nextPlace++;
  census.threads.emplace(place, Counted{stop, data});
  return place;
}

void DisarmScriptThread(uint64_t place) {
  Census &census = Threads();
  std::unique_lock<std::mutex> lock(census.mutex);
  Disarm(census, lock, place);
}

void LeaveScriptThread(uint64_t place) {
  if (place == 0) return;
  Census &census = Threads();
  std::unique_lock<std::mutex> lock(census.mutex);
  if (!Disarm(census, lock, place)) return;
  census.threads.erase(place);
  census.changed.notify_all();
}

uint32_t LiveScriptThreadCount() {
  Census &census = Threads();
  std::lock_guard<std::mutex> lock(census.mutex);
  return static_cast<uint32_t>(census.threads.size());
}

bool StopAndAwaitScriptThreads(uint64_t limitMs) {
  Census &census = Threads();
  {
    std::lock_guard<std::mutex> lock(census.mutex);
    if (census.threads.empty()) return true;
  }
  const bool askedBefore = IsScriptStopRequested();
  RequestScriptStop();
  const uint64_t start = SDL_GetTicks();
  std::unique_lock<std::mutex> lock(census.mutex);
  for (;;) {
    // Asked again each round: a thread begun by one that was stopping counts from its start.
    StopAll(census, lock);
    if (census.changed.wait_for(lock, std::chrono::milliseconds(5),
                                [&] { return census.threads.empty(); })) {
      break;
    }
    if (SDL_GetTicks() - start >= limitMs) return false;
  }
  lock.unlock();
  if (!askedBefore) ClearScriptStop();
  return true;
}

}  // namespace SSystem
