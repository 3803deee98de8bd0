#include "bindings/calmeth/imaging/cm_image_holder.h"

#include "calmeth/values/memory/cm_array_buffer.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMImageHolder, "Calmeth::CMImageHolder", SSystem::SSmartObject,
                            CMNativeObject::ObjectListener)

CMImageHolder::CMImageHolder(MovenaGL::MGLImageObject *image) : SSystem::SSmartObject(image) {}

void CMImageHolder::OnWrapperReleased(CMNativeObject *) {}

// Runs before the holder lets the image go: no view may show its memory afterwards.
void CMImageHolder::OnOwnerReleased(CMNativeObject *wrapper) { EmptyLockViews(wrapper); }

void AttachOwnedImage(CMNativeObject *wrapper, MovenaGL::MGLImageObject *image) {
  EmptyLockViews(wrapper);
  wrapper->AttachNativeObject(new CMImageHolder(image));
}

void RememberLockView(CMNativeObject *wrapper, CMArrayBuffer *view) { wrapper->HoldObject(view); }

void EmptyLatestLockView(CMNativeObject *wrapper) {
  for (uint32_t i = wrapper->GetHeldCount(); i > 0; --i) {
    if (auto *view = BSLCast<CMArrayBuffer>(wrapper->GetHeldObject(i - 1))) {
      view->Borrow(nullptr, 0);
      wrapper->RemoveHeldObjects(i - 1, 1);
      return;
    }
  }
}

void EmptyLockViews(CMNativeObject *wrapper) {
  for (uint32_t i = wrapper->GetHeldCount(); i > 0; --i) {
    if (auto *view = BSLCast<CMArrayBuffer>(wrapper->GetHeldObject(i - 1))) {
      view->Borrow(nullptr, 0);
      wrapper->RemoveHeldObjects(i - 1, 1);
    }
  }
}

}  // namespace Calmeth
