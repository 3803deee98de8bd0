// Ends that must not run on the thread that asks for them (an object whose own thread is the
// caller) run on a thread of their own; the engine's tear-down waits for every one still
// pending, so none runs over a media system or run time already taken down.
//
// An object deleted by its own listener hands its end over only when the listener's call has
// returned, and the script saw it go long before: the call (a notification) is counted for
// its whole length, hand-over included, so the tear-down waits for it as well.
#pragma once

#include <cstdint>

namespace MovenaGL {

using DeferredEndFunction = void (*)(void *object);

// Runs end(object) on a new thread. When no thread can be started, it runs here.
void mglEndOnOtherThread(DeferredEndFunction end, void *object);

// Held by an engine thread for the length of a call into code that may delete the object
// making the call (a player's listener), and for the hand-over of that object's end.
class MGLNotificationScope {
 public:
  MGLNotificationScope();
  ~MGLNotificationScope();
  MGLNotificationScope(const MGLNotificationScope &) = delete;
  MGLNotificationScope &operator=(const MGLNotificationScope &) = delete;

  // Its place in the list of calls in progress (kept by the deferred ends, under their lock).
  struct Link {
    Link *previous;
    Link *next;
    uint64_t ticket;
    const void *thread;
  };

 private:
  Link link_{};
};

constexpr uint32_t kDeferredEndWaitMs = 5000;

// Waits for the notifications in progress and every end started so far (and any they start),
// the calling thread's own excepted, for at most timeoutMs of the SDL clock; the caller's holds
// on the system lock are given up meanwhile (a listener may be waiting for it). False when one
// has not ended in time: it is reported in the log and left to finish on its own.
bool mglFinishDeferredEnds(uint32_t timeoutMs = kDeferredEndWaitMs);

}  // namespace MovenaGL
