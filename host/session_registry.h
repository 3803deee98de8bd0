// Process-wide session state: the live session and the restart-required mark, both under the
// creation lock (never held together with a session mutex), and each thread's own error text.
#pragma once

#include <mutex>
#include <string>

namespace PDRuxalTez {

class EngineSession;

std::mutex &CreationLock();
// Under CreationLock().
EngineSession *&LiveSessionSlot();
bool &RestartRequiredSlot();

// Reads the live session under the creation lock (null when none).
EngineSession *LiveSession();

// The calling thread's error text (create and inspect failures).
std::string &ThreadErrorText();

}  // namespace PDRuxalTez
