/*
 * Holds the process-wide slots as function-local statics, built on first use and handed out by
 * reference so that callers can write them.
 */
#include "host/session_registry.h"

namespace PDRuxalTez {

std::mutex &CreationLock() {
  static std::mutex lock;
  return lock;
}

EngineSession *&LiveSessionSlot() {
  static EngineSession *session = nullptr;
  return session;
}

bool &RestartRequiredSlot() {
  static bool restart_required = false;
  return restart_required;
}

// Takes the non-recursive creation lock itself, so a caller already holding it must read
// LiveSessionSlot() instead.
EngineSession *LiveSession() {
  std::lock_guard<std::mutex> lock(CreationLock());
  return LiveSessionSlot();
}

std::string &ThreadErrorText() {
  thread_local std::string text;
  return text;
}

}  // namespace PDRuxalTez
