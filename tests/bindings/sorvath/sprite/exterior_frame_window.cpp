// RuxalTez4Test.ExteriorFrameWindow: a window without a display that keeps the count of images
// its last exterior frame reached it with, for exteriorImages() to tell.
#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace sorvath_sprite_test {

namespace {

class ExteriorFrameWindow : public MovenaGL::MGLAbstractWindow {
 public:
  // Reads five slots whatever the frame's other arguments are, so the array must hold at least
  // five pointers. Null slots don't count: {a, null, b, null, null} gives 2. Only the count is
  // kept, never the pointers.
  MovenaGL::MGLError SetExteriorBackgroundFrame(uint32_t, uint32_t, SSystem::SObject *const *images) override {
    m_images = 0;
    for (int i = 0; i < 5; ++i) m_images += images[i] != nullptr ? 1 : 0;
    return 0;
  }
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  // Like the render context above, the device is null here, so a caller that wants to draw through
  // this window gets nothing to draw with.
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

  int Images() const { return m_images; }

 private:
  // Is -1 until a frame arrives; 0 means that one came with all five slots null.
  int m_images = -1;
};

SORVATH_NATIVE(RuxalTez4Test_ExteriorFrameWindow_init) {
  Sorvath::LNativeArgs args(context);
  // Constructed as the base type that exteriorImages asks for; the two must name the same type for
  // the cast there to start from the right pointer.
  args.Construct<MovenaGL::MGLAbstractWindow>(new ExteriorFrameWindow());
}

SORVATH_NATIVE(RuxalTez4Test_ExteriorFrameWindow_exteriorImages) {
  Sorvath::LNativeArgs args(context);
  auto *window = dynamic_cast<ExteriorFrameWindow *>(args.NeedEngineObject<MovenaGL::MGLAbstractWindow>());
  if (window != nullptr) context.SetResultInteger(window->Images());
}

Sorvath::LNativeFuncEntry windowNatives[] = {
    {U"RuxalTez4Test_ExteriorFrameWindow_<init>", &sorvath_func_RuxalTez4Test_ExteriorFrameWindow_init, nullptr},
    {U"RuxalTez4Test_ExteriorFrameWindow_exteriorImages", &sorvath_func_RuxalTez4Test_ExteriorFrameWindow_exteriorImages,
     nullptr},
};

// Runs during static initialisation, linking both entries before a script can name the class.
const bool windowRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : windowNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sorvath_sprite_test
