/*
 * Draws an image through the paint context with the caller's transparency and the filter's first
 * parameter merged into one, working on a copy of the caller's parameters.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateTransparencyDrawerFilter() { return new MGLSpriteFilterTransparencyDrawer(); }

const MGLClassRegistration kTransparencyDrawerRegistration(MGLSpriteFilterTransparencyDrawer::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterTransparencyDrawer, "MovenaGL::MGLSpriteFilterTransparencyDrawer",
                              CreateTransparencyDrawerFilter, MGLSpriteFilter)

MGLObject *MGLSpriteFilterTransparencyDrawer::Duplicate() { return new MGLSpriteFilterTransparencyDrawer(*this); }

void MGLSpriteFilterTransparencyDrawer::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                                  MGLImageObject *image) {
  if (context == nullptr || image == nullptr || param1_ > 255) return;
  MGLPaintParam drawn = param;
  // At 0 or below the caller's transparency passes through untouched.
  if (param1_ > 0) {
    // Unsigned 32-bit, as transparencies combine everywhere in the tree.
    const uint32_t own = 256u - static_cast<uint32_t>(param1_);
    const uint32_t caller = 256u - static_cast<uint32_t>(param.nTransparency);
    // Multiplies the opacities: a parameter of 64 and a caller's 128 give 192 x 128 >> 8 = 96, so
    // the transparency is 160, not the sum 192.
    drawn.nTransparency = static_cast<int32_t>(256u - ((own * caller) >> 8));
  }
  context->DrawImage(&drawn, image, nullptr);
}

bool MGLSpriteFilterTransparencyDrawer::IsDrawingFilter() { return true; }

}  // namespace MovenaGL
