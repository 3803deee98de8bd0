#include "scenario/module/ngl_code.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLCode, "SellundraGL::NGLCode", SSystem::SXMLDocument)

NGLCode *AsCode(SSystem::SXMLDocument *node) {
  return node != nullptr ? static_cast<NGLCode *>(node->DynamicCast(&NGLCode::kClassRecord)) : nullptr;
}

}  // namespace SellundraGL
