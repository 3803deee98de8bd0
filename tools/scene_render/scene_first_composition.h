// The composition the scene tool plays when none is named.
#pragma once

#include <string>

namespace scene_render {

// The id of the first "composition" of the scene file's "compositions" section, in the order the
// file lists them (the composer keeps its table sorted by id, so the file is read again here): a
// plain XML scene or the scene entry of an archive. Empty when the file lists no composition
// with an id, or cannot be read.
std::wstring FirstCompositionInFileOrder(const std::wstring &scenePath);

}  // namespace scene_render
