// The GL rig: a window whose rendering thread owns a 64 x 64 pondrel window with an OpenGL ES 3.2
// context and runs posted procedures the way the SDL window does, and a window producer bound
// to it. GL work of a test, or of the scene tool's OpenGL frames, runs on that thread through
// the producer. It links no test support: a test binary tells it how to fail the running test.
#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/window_callbacks.h"

namespace gltest {

// A procedure made of a function.
class Lambda : public SSystem::SProcedure {
 public:
  explicit Lambda(std::function<void()> body) : body_(std::move(body)) {}
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

// Heap procedure that deletes itself after running.
class OneShot : public Lambda {
 public:
  using Lambda::Lambda;
  void OnEnd() override { delete this; }
};

class TestWindow : public MovenaGL::MGLAbstractWindow, public MovenaGL::MGLWindowMonitorInterface {
 public:
  TestWindow();
  ~TestWindow() override;

  // Posts follow the SDL window: window mode 0 from another thread returns after the run
  // (dropping the caller's lock holds meanwhile), 1 and 2 return once queued.
  int32_t PostRenderingThread(SSystem::SProcedure *procedure, int32_t mode) override;
  void AddFrameEndEvent(SSystem::SSignalEvent *) override {}
  bool GetFrameStatus(double *millisecondsSinceFrameStart) override;
  int32_t CaptureMouse(int32_t) override { return 1; }
  int32_t ReleaseMouse(int32_t) override { return 1; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

  bool IsRenderThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Whether the rendering thread made its window and GL context current; when not, the SDL
  // error of the failed step.
  bool HasContext() const { return context_ != nullptr; }
  const std::string &ContextError() const { return contextError_; }
  // Waits until everything queued so far has run.
  void Drain();
  // Runs a function on the rendering thread (no producer involved) and waits.
  void RunOnRenderThread(std::function<void()> body);

  std::atomic<bool> frameInProgress{false};
  std::atomic<int64_t> sinceFrameStart{0};
  // Window mode 0 posted from another thread returns once queued (tests of the caller's wait).
  std::atomic<bool> mode0ReturnsAtOnce{false};
  // Every post is refused (answers 1) without running anything.
  std::atomic<bool> refusePosts{false};
  std::atomic<int> posts{0};

 private:
  void Loop();
  void Enqueue(SSystem::SProcedure *procedure);

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<SSystem::SProcedure *> queue_;
  bool quit_ = false;
  bool ready_ = false;
  SDL_Window *window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string contextError_;
};

// A shader program with the matrix operations the default shader would supply left empty.
class TestProgram : public MovenaGL::MGLOpenGLShaderProgram {
 public:
  using MovenaGL::MGLOpenGLShaderProgram::MGLOpenGLShaderProgram;
  void SetPerspectiveViewMatrix(const float *) override {}
  void SetViewportMetrics(const float *) override {}
  void SetModelViewMatrix(const float *) override {}
};

// Holds the process's default image format and render mode from its making to its end: an
// attached window producer makes OpenGL the default, and outside an engine run nothing gives the
// plain defaults back, so a GL test that attaches one keeps one of these for later tests.
class KeptRenderDefaults {
 public:
  KeptRenderDefaults();
  ~KeptRenderDefaults();
  KeptRenderDefaults(const KeptRenderDefaults &) = delete;
  KeptRenderDefaults &operator=(const KeptRenderDefaults &) = delete;

 private:
  uint32_t imageFormat_ = 0;
  uint32_t imageDepth_ = 0;
  int32_t renderMode_ = 0;
};

// How the rig tells of a failure (a window without a GL context, a procedure refused or not
// run to its end): a test binary fails the running test (tests/support/gl_rig_failures.cpp);
// without a reporter the text goes to the trace. fatalSeen answers whether the running test
// already failed fatally, which ends a body early.
struct RigFailures {
  void (*report)(const std::string &text) = nullptr;
  bool (*fatalSeen)() = nullptr;
};
void SetRigFailures(RigFailures failures);

// System locks, SDL video, a window and a producer bound to it. A rig whose window has no GL
// context reports it: GL tests must not pass on a machine without GL.
class Rig {
 public:
  Rig();
  ~Rig();
  // Runs the body on the render thread with the producer attached and waits. Reports a failure
  // (and answers false) when the post was refused or the body did not run to its end.
  bool RunGL(std::function<void()> body);

  TestWindow *window = nullptr;
  MovenaGL::MGLOpenGLWindowProducer *producer = nullptr;

 private:
  KeptRenderDefaults keptDefaults_;
};

// Starts the system locks once per process.
void EnsureSystemLocks();

}  // namespace gltest
