/*
 * Writes the shared speech warning through the platform log, with the operation's name in front.
 */
#include "bindings/lindrel/objects/media/speech_backend.h"

#include "system/platform/port_log.h"

namespace BVSMediaObjects {

void LogSpeechBackendUnavailable(const char *operation) {
  kestrin::platform::sdl::LogMessage(3, "LegacyLindrel", "%s: speech synthesis backend is unavailable", operation);
}

}  // namespace BVSMediaObjects
