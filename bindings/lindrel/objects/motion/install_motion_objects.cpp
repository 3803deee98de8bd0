/*
 * Joins the motion classes to the engine through four registrations: two script class factories,
 * the lookup from a script Window to its native window, and the check of a GL parent. Both helpers
 * are stateless functions handed over as pointers and called back when a parent is looked up or
 * checked.
 */
#include "bindings/lindrel/objects/motion/install_motion_objects.h"

#include <SDL3/SDL_video.h>

#include <memory>
#include <string>

#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "lindrel/runtime/objects/script_type_part.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "motion/runtime/motion_runtime_seams.h"
#include "platform/sdl/window/gl_window_lease.h"

namespace BVSMotionObjects {

namespace {

MovenaGL::MGLAbstractWindow *NativeWindowOf(BVSObject *object) {
  auto *window = AsScriptNative<BVSWindow>(object, L"Window");
  return window != nullptr ? window->GetBridge() : nullptr;
}

// The runtime holds the registered pair while it renders with it.
std::shared_ptr<void> LeaseRegisteredParent(void *window, void *context, std::string &error) {
  std::shared_ptr<kestrin::platform::sdl::GlWindowOwner> lease =
      kestrin::platform::sdl::AcquireGlWindowLease(static_cast<SDL_Window *>(window));
  // A lease alone is not enough: the window may be detached or carry another context than the
  // caller's. Either case gives null, with the reason in error.
  if (lease == nullptr || lease->detached || lease->context != static_cast<SDL_GLContext>(context)) {
    error = "Shared GL parent is closing or differs from the registered window context";
    return nullptr;
  }
  // Conversion to shared_ptr<void> hides the type but keeps the shared count, so the owner lives
  // until the caller drops it.
  return lease;
}

}  // namespace

void InstallMotionObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"MimicDevice", &BVSMimicDevice::Create);
  BVSRuntime::InstallPlatformObjectFactory(L"MimicSprite", &BVSMimicSprite::Create);
  BVSSpriteObjects::InstallMotionParentWindowLookup(&NativeWindowOf);
  motion::InstallGlParentCheck(&LeaseRegisteredParent);
}

}  // namespace BVSMotionObjects
