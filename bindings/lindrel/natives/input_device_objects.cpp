/*
 * Keeps a joystick's capture request as a selector and flags beside the call into the device, so
 * that the request can go through a saved heap. Capturing and releasing update the record before
 * the device is asked, whatever it answers. Saving and loading handle the two values in the same
 * order. The fix-up needs the loaded values and a machine that can find the object again, then
 * repeats the capture.
 */
#include "bindings/lindrel/natives/input_device_objects.h"

#include "bindings/lindrel/natives/graphics_natives.h"
#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::JoyStickObject, "BVSMovena2::JoyStickObject", BVSMovena2::Object,
                            MovenaGL::UI::MGLJoyStick)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::VibratorObject, "BVSMovena2::VibratorObject", BVSMovena2::Object,
                            MovenaGL::UI::MGLVibrator)

namespace BVSMovena2 {

const wchar_t *JoyStickObject::GetTypeName() const { return L"MovenaGL::UI::JoyStick"; }
const wchar_t *VibratorObject::GetTypeName() const { return L"MovenaGL::UI::Vibrator"; }

int32_t JoyStickObject::CaptureWindow(Object *windowObject, MovenaGL::MGLWindow *window, uint32_t flags) {
  if (window != nullptr && windowObject != nullptr) {
    captureWindow_ = windowObject->GetSelector();
    captureFlags_ = flags;
  } else {
    captureWindow_ = 0;
  }
  return MGLJoyStick::BeginCapture(window, flags);
}

int32_t JoyStickObject::ReleaseWindow(MovenaGL::MGLWindow *window) {
  captureWindow_ = 0;
  return MGLJoyStick::ReleaseCapture(window);
}

int32_t JoyStickObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return WriteU32(stream, captureWindow_) && WriteU32(stream, captureFlags_) ? 0 : 1;
}

int32_t JoyStickObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  return ReadU32(stream, captureWindow_) && ReadU32(stream, captureFlags_) ? 0 : 1;
}

int32_t JoyStickObject::FixUpPointers(VirtualMachine *machine, ProcessorContext *) {
  if (captureWindow_ == 0 || machine == nullptr) return 0;
  Object *object;
  {
    // The lock covers the lookup only; the resolver and the device run without it.
    MachineLock hold(machine);
    object = machine->GetObject(captureWindow_);
  }
  MovenaGL::MGLWindow *window = ResolveCaptureWindow(object);
  // A selector with no window behind it is not a load error, and the record stays.
  if (window == nullptr) return 0;
  return CaptureWindow(object, window, captureFlags_);
}

}  // namespace BVSMovena2
