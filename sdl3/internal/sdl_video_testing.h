// Test seam of the video subsystem.
#pragma once

#include "sdl3/internal/sdl_sysvideo.h"

namespace sdl3 {

// Replaces the video bootstrap list (null-terminated) until called again with nullptr, which
// restores the built-in list. Takes effect at the next start of the video subsystem.
void SetVideoBootstrapsForTesting(const VideoBootStrap *const *list);

}  // namespace sdl3
