/*
 * Starts a thread that creates an SDL window with a GL context and then takes procedures from a
 * first-in, first-out queue until told to quit. Other threads add to the queue; a caller that has
 * to wait wraps its work in a Completion on its own stack and sleeps until the rendering thread
 * marks it done. One mutex and one condition variable guard the queue and the ready and quit
 * flags. The rig makes the window before the producer that attaches to it, and detaches and
 * deletes the producer before the window.
 */
#include "tools/gl_rig/gl_rig.h"

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace gltest {

namespace {

RigFailures &Failures() {
  static RigFailures failures;
  return failures;
}

void Fail(const std::string &text) {
  if (Failures().report != nullptr) {
    Failures().report(text);
  } else {
    SSystem::Trace("%s\n", text.c_str());
  }
}

bool FatalSeen() { return Failures().fatalSeen != nullptr && Failures().fatalSeen(); }

}  // namespace

void SetRigFailures(RigFailures failures) { Failures() = failures; }

void EnsureSystemLocks() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
}

TestWindow::TestWindow() {
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock<std::mutex> guard(lock_);
  // The thread stores the context and the error text before it sets ready_ under the lock, so
  // after this wait HasContext and ContextError can be read without locking.
  wake_.wait(guard, [this] { return ready_; });
  RegisterWindow(this);
}

TestWindow::~TestWindow() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TestWindow::Loop() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  window_ = SDL_CreateWindow("gl rig", 64, 64, SDL_WINDOW_OPENGL);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  // A context that cannot be made current is dropped, so a non-null context_ means every step
  // succeeded.
  if (context_ && !SDL_GL_MakeCurrent(window_, context_)) {
    SDL_GL_DestroyContext(context_);
    context_ = nullptr;
  }
  // SDL's error text is per thread: keep it for the test thread's failure message.
  if (context_ == nullptr) contextError_ = SDL_GetError();
  {
    std::lock_guard<std::mutex> guard(lock_);
    ready_ = true;
  }
  wake_.notify_all();
  for (;;) {
    SSystem::SProcedure *procedure = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return quit_ || !queue_.empty(); });
      // Quitting alone does not end the loop: procedures still queued run first, and only an empty
      // queue gets here after quit_.
      if (queue_.empty()) break;
      procedure = queue_.front();
      queue_.pop_front();
    }
    try {
      procedure->Run();
    } catch (...) {
      SSystem::Trace("SDL rendering task threw an exception\n");
    }
    wake_.notify_all();
  }
  if (context_) SDL_GL_DestroyContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

namespace {

// Window mode 0 from another thread: signals the poster after the wrapped work ended.
class Completion : public SSystem::SProcedure {
 public:
  explicit Completion(SSystem::SProcedure *work) : work_(work) {}
  void OnBegin() override { work_->OnBegin(); }
  void Execute() override { work_->Execute(); }
  void OnEnd() override {
    // The work's own end comes first, and work_ is not touched after it, since a OneShot deletes
    // itself there. The flag is set under the lock because the poster may destroy this object once
    // it sees done.
    work_->OnEnd();
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    cv.notify_all();
  }
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;

 private:
  SSystem::SProcedure *work_;
};

}  // namespace

int32_t TestWindow::PostRenderingThread(SSystem::SProcedure *procedure, int32_t mode) {
  ++posts;
  if (procedure == nullptr || context_ == nullptr || refusePosts) return 1;
  if (mode > 2) return -1;
  if (IsRenderThread()) {
    // Queuing and waiting here would block the one thread that empties the queue, so mode 0 runs
    // in place.
    if (mode == 0) {
      if (Lock(0) != 0) return 1;
      procedure->Run();
      Unlock();
      return 0;
    }
  } else if (mode == 0 && !mode0ReturnsAtOnce) {
    Completion completion(procedure);
    Enqueue(&completion);
    // The procedure may need locks this caller holds; waiting with them held could block both
    // threads for good.
    const int32_t held = ReleaseAllLocks();
    {
      std::unique_lock<std::mutex> guard(completion.lock);
      completion.cv.wait(guard, [&] { return completion.done; });
    }
    RestoreLocks(held);
    return 0;
  }
  Enqueue(procedure);
  return 0;
}

bool TestWindow::GetFrameStatus(double *since) {
  if (since) *since = static_cast<double>(sinceFrameStart);
  return frameInProgress;
}

void TestWindow::Enqueue(SSystem::SProcedure *procedure) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(procedure);
  }
  wake_.notify_all();
}

void TestWindow::Drain() { RunOnRenderThread([] {}); }

void TestWindow::RunOnRenderThread(std::function<void()> body) {
  // Call this from another thread only: the rendering thread would wait for itself. Unlike a mode
  // 0 post, it also runs without a GL context and keeps the caller's lock holds.
  Lambda work(std::move(body));
  Completion completion(&work);
  Enqueue(&completion);
  std::unique_lock<std::mutex> guard(completion.lock);
  completion.cv.wait(guard, [&] { return completion.done; });
}

KeptRenderDefaults::KeptRenderDefaults() {
  MovenaGL::mglGetDefaultImageFormat(&imageFormat_, &imageDepth_);
  renderMode_ = MovenaGL::mglDefaultRenderMode.load();
}

KeptRenderDefaults::~KeptRenderDefaults() {
  MovenaGL::mglSetDefaultImageFormat(imageFormat_, imageDepth_);
  MovenaGL::mglDefaultRenderMode.store(renderMode_);
}

Rig::Rig() {
  EnsureSystemLocks();
  SDL_Init(SDL_INIT_VIDEO);
  window = new TestWindow;
  producer = new MovenaGL::MGLOpenGLWindowProducer;
  producer->AttachWindow(window);
  if (!window->HasContext()) {
    Fail("the GL rig has no OpenGL ES 3.2 context (EGL/Mesa missing?): " + window->ContextError());
  }
}

Rig::~Rig() {
  // The SDL window detaches on its own thread, where the GL context is current.
  window->RunOnRenderThread([this] { producer->DetachWindow(window); });
  delete producer;
  // Deleting the window joins its thread, which destroys the SDL window, so this has to precede
  // the release of SDL video.
  delete window;
  // Video is counted: a test holding two rigs keeps it for the other one's window.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Rig::RunGL(std::function<void()> body) {
  // The flag is set after the body: a fatal assertion inside it returns early, and the test has
  // already failed then.
  bool ran = false;
  Lambda work([&] {
    body();
    ran = true;
  });
  const int32_t answer = producer->Procedure(&work, MovenaGL::procedureSync);
  if (answer != 0) {
    Fail("the GL rig refused the procedure (no GL context?)");
    return false;
  }
  // After a fatal assertion the test has its failure already, so no second one is reported, but
  // the answer is still false.
  if (!ran && !FatalSeen()) Fail("the GL body did not run to its end");
  return ran;
}

}  // namespace gltest
