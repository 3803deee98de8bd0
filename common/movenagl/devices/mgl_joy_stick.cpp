/*
 * Registers the joystick class during static initialisation and answers its device calls from the
 * arguments alone, so they may come in any order.
 */
#include "common/movenagl/devices/mgl_joy_stick.h"

#include "common/movenagl/object/mgl_class_registry.h"

namespace MovenaGL::UI {

namespace {
BSLObject *CreateJoyStickDevice() { return new MGLJoyStick(); }
}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLJoyStick, "MovenaGL::UI::MGLJoyStick", CreateJoyStickDevice, MGLObject)

namespace {
const MGLClassRegistration kJoyStickRegistration(MGLJoyStick::kClassRecord);
}  // namespace

int32_t MGLJoyStick::BeginCapture(MGLWindow *window, uint32_t) { return window == nullptr ? 1 : -1; }

int32_t MGLJoyStick::WaitReadyCapture(int64_t) { return -1; }

// Gives the same answer as BeginCapture and does not depend on an earlier capture.
int32_t MGLJoyStick::ReleaseCapture(MGLWindow *window) { return window == nullptr ? 1 : -1; }

int32_t MGLJoyStick::PollJoyStick(void *, uint32_t) { return -1; }

}  // namespace MovenaGL::UI
