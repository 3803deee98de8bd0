// An SDL I/O stream over an engine file: what the platform image codec reads and writes
// through. The adapter never closes the file; a failed read, write or seek sets its error byte.
#pragma once

#include <SDL3/SDL_iostream.h>

#include "system/file/s_file_interface.h"

namespace kestrin::platform::sdl {

struct ImageStreamAdapter {
  SSystem::SFileInterface *file = nullptr;
  bool error = false;
};

// A new SDL stream over the adapter (which must outlive it), or null with SDL's
// out-of-memory error set.
SDL_IOStream *OpenImageStream(ImageStreamAdapter *adapter);

}  // namespace kestrin::platform::sdl
