// Every script thread of every language, counted from just before its native thread starts
// until its body has touched the runtime's state for the last time. The runtime's end asks
// them all to stop and waits for the count to reach zero before it frees anything a body may
// still use: a machine that kept a thread it could not stop, a thread object nothing holds any
// more, or a thread whose owner went away without ending it all still run on that state.
//
// A counted thread names how it is asked to stop. The call is made outside the census's lock
// (a stop may release objects, and so run script code), with the thread's place held:
// disarming and leaving wait for a call in progress, so what it names lives through the
// call. A stop only asks; it never waits for the thread. Disarm and Leave are called
// holding none of the locks a stop takes.
#pragma once

#include <cstdint>

namespace SSystem {

using ScriptThreadStop = void (*)(void *data);

// Counts a script thread that is about to start; its place in the census (never 0).
uint64_t EnterScriptThread(ScriptThreadStop stop, void *data);
// From its return on, the thread's stop is not called again (its data may go); the thread
// still counts.
void DisarmScriptThread(uint64_t place);
// The thread is done with the runtime (or never started): it no longer counts. 0 is ignored.
void LeaveScriptThread(uint64_t place);
uint32_t LiveScriptThreadCount();

// Asks the whole game to stop (RequestScriptStop) and every counted thread to end, and waits
// until none counts, at most `limitMs` on the layer's clock. True when none is left; the stop
// it asked for is then taken back (one asked before stays). False when some thread still runs:
// the stop stays asked, and the caller must keep what that thread may use.
bool StopAndAwaitScriptThreads(uint64_t limitMs);

}  // namespace SSystem
