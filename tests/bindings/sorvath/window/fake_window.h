// A window for scripts without a display: answers that show what reached it, made by the
// test-only constructor RuxalTez4Test.FakeWindow (an engine window behind a Window).
#pragma once

#include <string>

#include "bindings/sorvath/package/engine_package_directory.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace sorvath_window_test {

// Its answers are chosen to be recognizable in script output, and what it receives is kept in
// static members, which tests can still read after the script has destroyed the window.
class FakeWindow : public MovenaGL::MGLAbstractWindow {
 public:
  FakeWindow();
  ~FakeWindow() override;

  MovenaGL::MGLError GetDisplaySize(MovenaGL::WindowSize *size) override {
    *size = {640, 480};
    return 0;
  }
  // Reads as 4294967295 in the script, which shows that the value is widened unsigned.
  int32_t GetCooperationLevel() override { return -1; }
  // Reads as -60 in the script: this result is taken as signed, unlike the level above.
  uint32_t GetMonitorFrequency() override { return static_cast<uint32_t>(-60); }
  MovenaGL::MGLError SetWindowCaption(const wchar_t *caption) override {
    s_caption = caption;
    return 0;
  }
  MovenaGL::MGLError PostUpdate(const MovenaGL::WindowRect *rect) override {
    // A null rectangle stands for the whole window; s_updated then keeps the previous rectangle.
    s_wholeUpdate = rect == nullptr;
    if (rect != nullptr) s_updated = *rect;
    return 0;
  }
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

  static inline std::wstring s_caption;
  static inline bool s_wholeUpdate = false;
  static inline MovenaGL::WindowRect s_updated{};
  // Back at 0 once each window made has been destroyed, which lets a test check ownership.
  static inline int s_alive = 0;
};

inline constexpr const char *kFakeWindowSource = R"svs(
namespace RuxalTez4Test {
  class FakeWindow extends RuxalTez4.Window {
    public native FakeWindow();
  }
}
)svs";

// The engine package comes first because FakeWindow extends its Window class.
inline SorvathTest::ScriptRun RunWithWindow(const std::string &program, int64_t timeMs = 20000) {
  return SorvathTest::RunScript(std::string(Sorvath::EnginePackageSource()) + kFakeWindowSource + program,
                                "script.sv", timeMs);
}

}  // namespace sorvath_window_test
