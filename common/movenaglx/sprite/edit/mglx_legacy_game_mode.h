// Whether this process runs an older-edition game: set once by its runner and never cleared.
#pragma once

namespace MovenaGL {

// The edit's hit test then refuses disabled edits.
void mglxSetLegacyGameMode();
bool mglxIsLegacyGameMode();

}  // namespace MovenaGL
