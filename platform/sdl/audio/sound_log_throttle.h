// Sound failures that a game repeats in a loop (a Play per frame past the playing cap, an
// output that keeps failing) are logged once per second per kind, each line with the number
// of repeats it stands for, instead of one line per repeat.
#pragma once

#include <cstdint>

namespace MovenaGL {

// Logs "KestrinVantle SDL audio <word>: <detail>" at error priority in the audio category
// unless the same word was logged less than a second ago (SDL's tick clock); a logged line
// after skipped ones ends with " (<n> more since the last report)". False when skipped.
bool LogSoundFailure(const char *word, const char *detail);

// Forgets every word's last report (tests).
void ResetSoundFailureLogForTesting();

}  // namespace MovenaGL
