// The twenty commands of the "graphics" processor, in their order of declaration.
#pragma once

#include "scenario/object/ngl_epic_processor.h"

namespace SellundraGL {

const NGLCommandNode *GraphicsCommandList();

}  // namespace SellundraGL
