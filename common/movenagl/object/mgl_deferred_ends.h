// Ends that must not run on the thread that asks for them (an object whose own thread is the
// caller) run on a thread of their own; the engine's tear-down waits for every one still
// pending, so none runs over a media system or run time already taken down.
#pragma once

namespace MovenaGL {

using DeferredEndFunction = void (*)(void *object);

// Runs end(object) on a new thread. When no thread can be started, it runs here.
void mglEndOnOtherThread(DeferredEndFunction end, void *object);

// Waits for every end started so far (and any they start). Called by one of the deferred
// ends itself, it waits for the others only.
void mglFinishDeferredEnds();

}  // namespace MovenaGL
