// SDL's main thread: which thread it is, and the queue of callbacks that other threads hand
// to it (SDL_RunOnMainThread), run while the main thread pumps events.
#pragma once

namespace sdl3 {

// Records the calling thread as the main thread when none is recorded.
void InitMainThread();
// Forgets the main thread (SDL_Quit), so that the next start records its own.
void QuitMainThread();

// Opens the queue (events subsystem started). Before the first opening callbacks run on the
// caller; once the queue has been canceled, callers from other threads are refused.
void AcceptMainThreadCallbacks();
// Closes the queue: callbacks not yet run are dropped and their waiters fail with
// "Callback canceled", as does every later call from another thread until the queue opens
// again or SDL forgets its main thread.
void CancelMainThreadCallbacks();
// Runs the queued callbacks, in order; does nothing off the main thread.
void RunMainThreadCallbacks();

// How many callbacks wait in the queue (for tests that must see a caller blocked).
int PendingMainThreadCallbacksForTesting();

}  // namespace sdl3
