// A whole file written so that its target is replaced only once every byte is down: the bytes
// go to a temporary beside the target, which is synced, renamed over the target, and the
// folder synced. Until then, and whenever a step fails, the target keeps its previous bytes
// and no temporary stays behind. Our layer cannot reach the engine's file layer, which has its
// own; this is the one our savers share. A pipe or a device under the name is written in place.
#pragma once

#include <cstddef>

// False with the error set when the file could not be replaced.
bool SDL_ReplaceFileContents(const char *file, const void *data, size_t size);
