// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved sprite trees: an object record read with the sprite classes registered, finished,
// written back and read again; the second read must succeed and give the same class.
#include <cstddef>
#include <cstdint>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_mouse_scroller.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "tests/fuzz/fuzz_object_round_trip.h"

namespace {

// Every sprite class (and its registration).
const BSLClassRecord *const kSpriteFuzzClasses[] = {
    &MovenaGL::MGLSprite::kClassRecord,         &MovenaGL::MGLSpriteDrawer::kClassRecord,
    &MovenaGL::MGLSpriteTimer::kClassRecord,    &MovenaGL::MGLSpriteFilter::kClassRecord,
    &MovenaGL::MGLSpriteMouseListener::kClassRecord, &MovenaGL::MGLSpriteKeyListener::kClassRecord,
    &MovenaGL::MGLSprite::Action::kClassRecord, &MovenaGL::MGLSpriteAction::kClassRecord,
    &MovenaGL::MGLSpriteCameraAction::kClassRecord, &MovenaGL::MGLSprite::Imager::kClassRecord,
    &MovenaGL::MGLSpriteAnimator::kClassRecord, &MovenaGL::MGLSprite::Buffer::kClassRecord,
    &MovenaGL::MGLSpriteFormed::kClassRecord, &MovenaGL::MGLSpriteFormFramed::kClassRecord,
    &MovenaGL::MGLSpriteFilterTransparencyDrawer::kClassRecord, &MovenaGL::MGLSpriteFilterBlendAlpha::kClassRecord,
    &MovenaGL::MGLSpriteFilterTone::kClassRecord, &MovenaGL::MGLSpriteRectangle::kClassRecord,
    &MovenaGL::MGLSpriteRectangle::MGLRectDrawer::kClassRecord, &MovenaGL::MGLSpriteFrame::kClassRecord,
    &MovenaGL::MGLSpriteScrollBar::kClassRecord, &MovenaGL::MGLSpriteProgressBar::kClassRecord,
    &MovenaGL::MGLSpriteMenuList::kClassRecord, &MovenaGL::MGLSpriteMouseScroller::kClassRecord,
    &MovenaGL::MGLSpriteMouseScrollerListener::kClassRecord};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::PrepareObjectClasses(kSpriteFuzzClasses);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::RoundTripObject(data, size, 1u << 16);
  return 0;
}
