// Window values over a fake engine window: the render device that draws the window, handed
// out as a RenderDevice value that lets go of it when the device goes.
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "tests/support/stub_render_device.h"

namespace CalmethBindingsTest {
namespace {

// A device that does nothing: only its identity matters here.
class IdleDevice : public test_support::StubRenderDevice {};

class FakeWindow : public MovenaGL::MGLAbstractWindow {
 public:
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return device; }
  MovenaGL::S3DRenderDevice *device = nullptr;
};

class Windows : public ProgramTest {
 protected:
  // getRenderDevice on a Window value over the window.
  Calmeth::CMObject *DeviceOf(FakeWindow &window) {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    auto *value = new Calmeth::CMNativeObject(ctx->FindClass(L"Window"), &window);
    Calmeth::CMObject *device = ctx->CallMethodOnValue(value, L"getRenderDevice", nullptr, 0);
    EXPECT_EQ(ctx->GetPendingException(), nullptr);
    ctx->ReleaseObject(value);
    return device;
  }
};

TEST_F(Windows, TheRenderDeviceIsTheWindowProducersDevice) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  FakeWindow window;
  EXPECT_EQ(DeviceOf(window), nullptr);
  auto *device = new IdleDevice();
  window.device = device;
  Calmeth::CMObject *value = DeviceOf(window);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(Utf8(value->GetClassField()->GetName()), "RenderDevice");
  EXPECT_EQ(Calmeth::ResolveEngineObject(value), device);
  // The device goes first: the value refers to nothing, never to freed memory.
  window.device = nullptr;
  delete device;
  EXPECT_EQ(Calmeth::ResolveEngineObject(value), nullptr);
  ctx->ReleaseObject(value);
  EXPECT_EQ(Run("Window w = null; return 1;"), "1");
}

}  // namespace
}  // namespace CalmethBindingsTest
