// The audio driver's ring of played frames and the host's pull from it. The driver installs the
// mixer of its open device; each pull lets it mix one device buffer at a time into the ring.
#pragma once

#include <cstdint>

// Mixes one device buffer into the ring (through the driver's PlayDevice); false when the device
// cannot play. Called with the ring lock held.
using PDSDL_RingMixer = bool (*)(void *user);

// Ring lock: the pull only try-locks it; the driver's SDL-thread side waits for it.
void PDSDL_RingLock();
void PDSDL_RingUnlock();
// With the lock held.
void PDSDL_RingSetMixer(PDSDL_RingMixer mixer, void *user);
void *PDSDL_RingMixerUser();
// Appends played frames (4 bytes each); false when the ring cannot grow (the frames are lost).
bool PDSDL_RingAppend(const void *frames, int count);
int PDSDL_RingFill();
void PDSDL_RingClear();
void PDSDL_RingFree();
