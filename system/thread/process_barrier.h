// A full memory barrier on every thread of the process at once, for a switch that a thread
// reads without ordering (a count kept plain while one thread reaches it) and another thread
// turns on: after the call every thread's loads see the switch.
#pragma once

namespace SSystem {

// Every thread of the process passes a full memory barrier before this returns: its stores
// before it are seen here, and its loads after it see this thread's earlier stores.
void BarrierOnEveryThread();

}  // namespace SSystem
