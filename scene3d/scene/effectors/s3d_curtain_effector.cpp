/*
 * Draws the inherited glow first, then fills over the first image with a single colour blended
 * from the curtain and base colours.
 */
#include "scene3d/scene/effectors/s3d_curtain_effector.h"

#include <algorithm>

#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

// Adds the curtain, scaled by opacity out of 256 and by what the base alpha leaves free, to the
// base. Alpha is computed as remaining transparency and inverted by the last XOR: white 0xFFFFFFFF
// at opacity 128 over base 0 gives 0x7F7F7F7F.
uint32_t S3DScene::CurtainEffector::BlendCurtain(uint32_t colour, int32_t opacity, uint32_t base) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(opacity, 0, 256));
  const uint32_t s = 256 - (base >> 24);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t x = (((colour >> shift) & 0xFF) * a) >> 8;
    const uint32_t y = (x * s) >> 8;
    result |= std::min<uint32_t>(((base >> shift) & 0xFF) + y, 255) << shift;
  }
  const uint32_t alpha = ((255 - (((colour >> 24) * a) >> 8)) * s) >> 8;
  result |= (alpha & 0xFF) << 24;
  return result ^ 0xFF000000u;
}

int32_t S3DScene::CurtainEffector::Apply(S3DScene *scene, S3DRenderContextInterface *context,
                                         MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) {
  EmissiveGlowEffector::Apply(scene, context, images, count, depth);
  if (context == nullptr || count == 0 || images == nullptr) return 0;
  const uint32_t fill = BlendCurtain(curtainColor_, curtainOpacity_, baseColor_);
  // Opacity 0 over base 0 blends to exactly 0, so nothing is drawn.
  if (fill == 0 || images[0] == nullptr) return 0;
  uint32_t W = 0, H = 0;
  ImageSize(images[0], W, H);
  context->FillRectangle(-10, -10, static_cast<int32_t>(W) + 20, static_cast<int32_t>(H) + 20, fill, 0, 0);
  return 0;
}

}  // namespace MovenaGL
