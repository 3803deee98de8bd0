// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved sprite trees: an object record read with the sprite classes registered, finished,
// written back and read again; the second read must succeed and give the same class.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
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
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

// Links every sprite class (and its registration) in.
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
  // Reading the records keeps them (and the files that register them) in the link.
  for (const BSLClassRecord *record : kSpriteFuzzClasses) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  // Saved buffers of this size or below only: the fuzzer's memory stays small.
  MovenaGL::mglxSetSpriteBufferLoadLimit(1u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  if (object == nullptr) return 0;
  object->FinishLoading();
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  if (MovenaGL::MGLObject::WriteObject(object, &out) == 0) {
    const uint64_t written = out.GetPosition();
    out.Seek(0, SSystem::SeekBegin);
    MovenaGL::MGLObject *again = MovenaGL::MGLObject::ReadObject(&out);
    if (again == nullptr || again->GetRuntimeClass() != object->GetRuntimeClass() || out.GetPosition() != written) {
      __builtin_trap();
    }
    again->FinishLoading();
    delete again;
  }
  delete object;
  return 0;
}
