// "MovenaGL::UI::JoyStick" and "MovenaGL::UI::Vibrator": machine objects that are at the same
// time the graphics library's devices. This platform has neither device; the joystick still
// records the window it was asked to capture, saves it, and asks again after a heap load.
#pragma once

#include <cstdint>

#include "common/movenagl/devices/mgl_joy_stick.h"
#include "common/movenagl/devices/mgl_vibrator.h"
#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class JoyStickObject : public Object, public MovenaGL::UI::MGLJoyStick {
  BSL_DECLARE_RUNTIME_CLASS(JoyStickObject)

 public:
  JoyStickObject() = default;
  const wchar_t *GetTypeName() const override;
  // The recorded window's selector and the flags, 4 bytes each.
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  // Captures the recorded window again when it still names a window.
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  // Records the window object (none when `window` is null) and asks the device.
  int32_t CaptureWindow(Object *windowObject, MovenaGL::MGLWindow *window, uint32_t flags);
  int32_t ReleaseWindow(MovenaGL::MGLWindow *window);

  uint32_t GetCaptureWindow() const { return captureWindow_; }
  uint32_t GetCaptureFlags() const { return captureFlags_; }

 private:
  uint32_t captureWindow_ = 0;
  uint32_t captureFlags_ = 0;
};

class VibratorObject : public Object, public MovenaGL::UI::MGLVibrator {
  BSL_DECLARE_RUNTIME_CLASS(VibratorObject)

 public:
  VibratorObject() = default;
  const wchar_t *GetTypeName() const override;
};

}  // namespace BVSMovena2
