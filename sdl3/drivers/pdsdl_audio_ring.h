// The audio driver's ring of played frames and the host's pull from it. The driver installs the
// mixer of its open device; each pull lets it mix one device buffer at a time into the ring.
#pragma once

#include <cstdint>

// Mixes one device buffer into the ring (through the driver's PlayDevice); false when the device
// cannot play. Called with the ring lock held.
using PDSDL_RingMixer = bool (*)(void *user);

// Ring lock: the pull only try-locks it and holds it while its mixer runs the streams' callbacks,
// which may take the audio subsystem's lock.
void PDSDL_RingLock();
void PDSDL_RingUnlock();
// The device's mixer, set and taken away without the ring lock: the driver does it while SDL
// holds the audio subsystem's lock, which a callback inside a pull may be waiting for. Each
// empties the ring at the next pull (the frames were the last device's).
void PDSDL_RingAttachMixer(PDSDL_RingMixer mixer, void *user);
void PDSDL_RingDetachMixer(void *user);
// The ring's memory given back by the next pull (without the ring lock, as above).
void PDSDL_RingReleaseMemory();
// With the lock held (tests).
void PDSDL_RingSetMixer(PDSDL_RingMixer mixer, void *user);
void *PDSDL_RingMixerUser();
// Appends played frames (4 bytes each); false when the ring cannot grow (the frames are lost).
bool PDSDL_RingAppend(const void *frames, int count);
int PDSDL_RingFill();
void PDSDL_RingClear();
void PDSDL_RingFree();
