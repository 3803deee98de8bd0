// A generic window on the host video driver (Mesa's surfaceless EGL): the frame that
// RenderWindows presents is what the host reads back.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "system/thread/system_locks.h"

namespace {

// Attaches nothing itself: the window has already made its GL context current. Its view's
// context is an unattached paint buffer: the paint below clears through GL directly.
class PixelsProducer : public MovenaGL::MGLWindowViewProducer {
 public:
  int32_t AttachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t DetachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t AttachWindow(SSystem::SObject *) override { return 0; }
  void DetachWindow(SSystem::SObject *) override {}
  bool CanAttachGLCurrent() override { return true; }
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  void *GetRenderContext(SSystem::SObject *, bool) override {
    return static_cast<MovenaGL::MGLPaintContextInterface *>(&context_);
  }

 private:
  MovenaGL::MGLPaintBuffer context_;
};

class ClearingPaint : public MovenaGL::MGLPaintInterface {
 public:
  void OnPaint(MovenaGL::MGLAbstractWindow *, void *) override {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glError = glGetError();
    ++paints;
  }
  GLenum glError = GL_NO_ERROR;
  int paints = 0;
};

struct PixelsFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  int frames = 0;
};

void CapturePixelsFrame(void *user, SDL_Window *window) {
  auto *frame = static_cast<PixelsFrame *>(user);
  SDL_GetWindowSizeInPixels(window, &frame->width, &frame->height);
  frame->rgba.assign(static_cast<size_t>(frame->width) * frame->height * 4, 0);
  if (PDSDL_ReadPixels(window, frame->width, frame->height, frame->rgba.data())) ++frame->frames;
}

TEST(GenericWindowPixels, RenderWindowsPresentsThePaintedFrame) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  PDSDL_SetCanvas(64, 48, 60.0f);
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  PixelsFrame frame;
  PDSDL_SetFrameHook(CapturePixelsFrame, &frame);
  {
    MovenaGL::MGLGenericWindow window(new PixelsProducer);
    ClearingPaint paint;
    window.SetPaintInterface(&paint);
    ASSERT_EQ(window.CreateWindow(L"pixels", 64, 48, 0, nullptr), 0) << "no GL window on this machine";
    kestrin::platform::sdl::RenderWindows();
    EXPECT_EQ(paint.paints, 1);
    EXPECT_EQ(paint.glError, static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(frame.frames, 1) << "the host read no frame back";
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    int worst = 0;
    const int expected[4] = {51, 102, 153, 255};
    for (size_t i = 0; i < frame.rgba.size(); ++i) {
      worst = std::max(worst, std::abs(frame.rgba[i] - expected[i % 4]));
    }
    EXPECT_LE(worst, 1) << "every pixel is the cleared colour";
    window.SetPaintInterface(nullptr);
  }
  PDSDL_SetFrameHook(nullptr, nullptr);
  SDL_Quit();
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

}  // namespace
