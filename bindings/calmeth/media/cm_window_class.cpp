#include "bindings/calmeth/media/cm_window_class.h"

#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/window/mgl_abstract_window.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMWindowClass, "Calmeth::CMWindowClass", CMClass)

namespace window_members {

// The device of the window's producer as a "RenderDevice" value that refers to it (cleared
// when the device goes); null, without an exception, for no window or a window without one.
CMObject *GetRenderDevice(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  auto *window = engine != nullptr ? BSLCast<MovenaGL::MGLAbstractWindow>(engine) : nullptr;
  MovenaGL::S3DRenderDevice *device = window != nullptr ? window->GetRenderDevice() : nullptr;
  return device != nullptr ? NewWrappedResult(ctx, L"RenderDevice", device, false) : nullptr;
}

}  // namespace window_members

void CMWindowClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"getRenderDevice", L"RenderDevice", L"", &window_members::GetRenderDevice, kNativeConst);
}

bool CMWindowClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLAbstractWindow>(object) != nullptr;
}

}  // namespace Calmeth
