/*
 * Registers listeners by address in one process-wide list; the constructor, the destructor and the
 * stop's walk take turns on its mutex.
 */
#include "system/memory/script_stop_listener.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "system/memory/script_limits.h"

namespace SSystem {

namespace {

struct Listeners {
  std::mutex mutex;
  std::vector<ScriptStopListener *> counted;
};

Listeners &Registry() {
  static Listeners *listeners = new Listeners();  // outlives every script thread, also at exit
  return *listeners;
}

}  // namespace

ScriptStopListener::ScriptStopListener(Notify notify, void *data) : notify_(notify), data_(data) {
  Listeners &listeners = Registry();
  std::lock_guard<std::mutex> hold(listeners.mutex);
  if (IsScriptStopRequested()) return;
  listeners.counted.push_back(this);
  counted_ = true;
}

ScriptStopListener::~ScriptStopListener() {
  // An uncounted listener was never in the list, and it stays out even after ClearScriptStop.
  if (!counted_) return;
  Listeners &listeners = Registry();
  std::lock_guard<std::mutex> hold(listeners.mutex);
  auto found = std::find(listeners.counted.begin(), listeners.counted.end(), this);
  if (found != listeners.counted.end()) listeners.counted.erase(found);
}

// The mutex is held across the callbacks and is not recursive: a callback that creates a listener
// or destroys a counted one would deadlock.
void NotifyScriptStopListeners() {
  Listeners &listeners = Registry();
  std::lock_guard<std::mutex> hold(listeners.mutex);
  for (ScriptStopListener *listener : listeners.counted) listener->notify_(listener->data_);
}

}  // namespace SSystem
