// The process-wide audio lock: it guards the list of playing audio players and the service
// thread, and is taken before any audio player's own lock. The engine's start creates it and
// its end deletes it, after releasing the audio decoders.
#pragma once

namespace SSystem {
class SCriticalSection;
}

namespace MovenaGL {

extern SSystem::SCriticalSection *AudioLock;

void CreateAudioLock();
void DestroyAudioLock();

}  // namespace MovenaGL
