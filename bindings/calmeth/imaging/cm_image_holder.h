// The owning holder of an Image value's engine image, and the pixel views that `lockBuffer`
// hands out. A view never outlives the memory it shows: the matching `unlockBuffer`, a new
// buffer, a released buffer and the end of the owning value empty it, so a script that keeps
// the pointer reads nothing instead of freed memory.
#pragma once

#include "calmeth/values/native/cm_native_object.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace Calmeth {

class CMArrayBuffer;

class CMImageHolder : public SSystem::SSmartObject, public CMNativeObject::ObjectListener {
  BSL_DECLARE_RUNTIME_CLASS(CMImageHolder)

 public:
  explicit CMImageHolder(MovenaGL::MGLImageObject *image);

  void OnWrapperReleased(CMNativeObject *wrapper) override;
  void OnOwnerReleased(CMNativeObject *wrapper) override;
};

// Gives the image (consumed) to the value through a new holder, emptying the views of the
// image it held before.
void AttachOwnedImage(CMNativeObject *wrapper, MovenaGL::MGLImageObject *image);

// The value keeps the view of a lock (one reference taken) until it is emptied; the view is
// also listed under the engine image it shows, for owners that delete images themselves.
void RememberLockView(CMNativeObject *wrapper, CMArrayBuffer *view, MovenaGL::MGLImageObject *image);
// Empties and forgets the latest view (an unlock), or all of them (the memory goes).
void EmptyLatestLockView(CMNativeObject *wrapper);
void EmptyLockViews(CMNativeObject *wrapper);
// Empties every view of the image's pixels, whichever value made it: called by an owner (an
// image composition) before it deletes the image under values that only borrowed it.
void EmptyViewsOfImage(MovenaGL::MGLImageObject *image);
// Before the image's pixels are released or replaced: empties the value's own views and those
// that any other value of the same image made.
void EmptyPixelViews(CMNativeObject *wrapper, MovenaGL::MGLImageObject *image);

}  // namespace Calmeth
