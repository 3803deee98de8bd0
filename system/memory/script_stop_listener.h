// A machine of another language run from inside the game (an evaluation of Calmeth text from
// Lindrel) does not look at the game's stop flag: it is told by the stop itself. A listener is
// counted while it lives; the game's stop calls each counted one once, on the stopping thread,
// under the lock that its end also takes, so the machine it names outlives the call.
#pragma once

namespace SSystem {

class ScriptStopListener {
 public:
  using Notify = void (*)(void *data);
  // Counted unless the stop was already asked: then notify runs at once, on this thread.
  ScriptStopListener(Notify notify, void *data);
  ~ScriptStopListener();
  ScriptStopListener(const ScriptStopListener &) = delete;
  ScriptStopListener &operator=(const ScriptStopListener &) = delete;

 private:
  friend void NotifyScriptStopListeners();
  Notify notify_;
  void *data_;
  bool counted_ = false;
};

// Part of RequestScriptStop: tells every counted listener.
void NotifyScriptStopListeners();

}  // namespace SSystem
