// The rig of the platform window tests: a fake SDL video driver with knobs (display size,
// pixel density, a retained swap interval, failing make-current and context destruction), a producer that records what
// the window asks of it, and a fixture that runs SDL on the test thread (the SDL main thread)
// and pumps its task queue while other threads call windows.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/movenagl/window/mgl_window_view_producer.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "platform/sdl/window/sdl_window_state.h"

namespace windowrig {

struct DriverKnobs {
  int displayWidth = 1920;
  int displayHeight = 1080;
  float refreshRate = 60.0f;
  int pixelScale = 1;            // drawable pixels per window coordinate
  int retainedInterval = 0;      // what GetSwapInterval reads back
  bool failMakeCurrent = false;
  bool failDestroyContext = false;  // the driver frees the context but reports failure
  std::atomic<int> swaps{0};
  std::atomic<int> destroyedWindows{0};
  std::atomic<int> destroyedContexts{0};
  std::vector<std::string> slots;  // window slots the driver ran, in order (SDL thread)
};

DriverKnobs &Knobs();
void InstallDriver();
void UninstallDriver();

// Records every producer call as text ("attach", "source 1280x720", ...).
class RecordingProducer : public MovenaGL::MGLWindowViewProducer {
 public:
  int32_t AttachGLCurrent(SSystem::SObject *) override;
  int32_t DetachGLCurrent(SSystem::SObject *) override;
  int32_t AttachWindow(SSystem::SObject *) override;
  void DetachWindow(SSystem::SObject *) override;
  bool CanAttachGLCurrent() override { return true; }
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  void SetViewTargetSize(SSystem::SObject *, int32_t width, int32_t height) override;
  void SetViewSourceSize(SSystem::SObject *, int32_t width, int32_t height) override;
  void ViewToWindowPoint(double *point) override;
  void WindowToViewPoint(double *point) override;
  void *GetRenderContext(SSystem::SObject *, bool onScreen) override;
  void ReleaseRenderContext(SSystem::SObject *, void *, bool) override;
  void PresentView(SSystem::SObject *, uint64_t, bool frameEnd) override;

  std::vector<std::string> Calls();
  void Clear();
  // Window points are view points times this factor.
  std::atomic<double> viewScale{1.0};
  std::atomic<int32_t> attachAnswer{0};

 private:
  void Note(std::string call);
  std::mutex lock_;
  std::vector<std::string> calls_;
  int context_ = 0;
};

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the main thread's queued tasks until done() holds (at most 10 s of real time).
  void PumpUntil(const std::function<bool()> &done);
  // The open window's SDL state.
  static std::shared_ptr<kestrin::platform::sdl::SDLWindowState> StateOf(MovenaGL::MGLGenericWindow &window);
  static SDL_WindowID WindowIdOf(MovenaGL::MGLGenericWindow &window);
};

}  // namespace windowrig
