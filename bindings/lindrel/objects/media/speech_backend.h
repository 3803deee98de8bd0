// The one warning every speech operation that would need a synthesis engine leaves.
#pragma once

namespace BVSMediaObjects {

// Logs "<operation>: speech synthesis backend is unavailable" (level 3, "LegacyLindrel").
void LogSpeechBackendUnavailable(const char *operation);

}  // namespace BVSMediaObjects
