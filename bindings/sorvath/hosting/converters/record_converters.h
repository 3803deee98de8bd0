// Paint parameters and engine XML trees to the script's forms. The paint record's affine
// matrix and vertices are copies in the caller's storage, never pointers into script memory.
#pragma once

#include <memory>
#include <vector>

#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"

namespace SSystem {
class SXMLDocument;
}  // namespace SSystem

namespace Sorvath {

class LObject;
class LXMLDocument;

struct LPaintStorage {
  MovenaGL::MGLAffine affine{};
  std::vector<float> vertices;
};

void ConvertPaintParam(MovenaGL::MGLPaintParam &out, LPaintStorage &storage, LObject *paintParam);

// "type", "device", "key" and "command" of a script input event; the command as UTF-16.
void ConvertInputEvent(MovenaGL::MGLVirtualInput::InputEvent &out, LObject *event);

// A new script tree of the engine element; nesting past the XML depth limit is cut off.
std::shared_ptr<LXMLDocument> ConvertXMLTree(const SSystem::SXMLDocument &element);

}  // namespace Sorvath
