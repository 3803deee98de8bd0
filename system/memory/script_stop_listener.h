// Script code that the game's stop flag alone does not reach (a call an engine thread makes into
// the game's image, a machine of another language run from inside the game) is told by the stop
// itself. A listener is counted while it lives; the game's stop calls each counted one, on the
// stopping thread, under the lock that the listener's end also takes, so what it names outlives
// the call.
#pragma once

namespace SSystem {

class ScriptStopListener {
 public:
  using Notify = void (*)(void *data);
  // Counted unless the stop was already asked (looked at under the registry's lock, so a stop
  // either sees this listener or this listener sees the stop).
  ScriptStopListener(Notify notify, void *data);
  ~ScriptStopListener();
  ScriptStopListener(const ScriptStopListener &) = delete;
  ScriptStopListener &operator=(const ScriptStopListener &) = delete;

  // False when the stop had been asked before: nothing will tell this listener.
  bool Counted() const { return counted_; }

 private:
  friend void NotifyScriptStopListeners();
  Notify notify_;
  void *data_;
  bool counted_ = false;
};

// Part of RequestScriptStop: tells every counted listener.
void NotifyScriptStopListeners();

}  // namespace SSystem
