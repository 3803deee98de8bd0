// The set-up and the step loop of a kernel: a kernel made by its class name, its module
// manager, the script machines the caller gives it, its processors, and a step that runs each
// thread until it waits. Everything runs on the thread that calls Step, except Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_module_manager.h"

namespace MovenaGL {
class MGLSprite;
}

namespace SellundraGL {

class NGLKernelHost {
 public:
  // Elements one thread may run in one step: a loop that never waits cannot hang the host.
  static constexpr uint64_t kMaxElementsPerStep = 4096;

  // Module files open through the front manager when there is one (it must outlive the host).
  explicit NGLKernelHost(MovenaGL::S3DScenarioModuleManager *front = nullptr);
  NGLKernelHost(const NGLKernelHost &) = delete;
  NGLKernelHost &operator=(const NGLKernelHost &) = delete;
  // Threads go first, then the processors, then the modules they held.
  ~NGLKernelHost();

  NGLKernel &GetKernel() { return *kernel_; }
  NGLModuleManager &GetModules() { return *modules_; }
  // Taken; attached in the order given, which is the order commands are looked up in.
  void AddProcessor(NGLEpicFuncProcessor *processor);
  // The engine's processors, made by their class names, in their fixed order.
  void AddStandardProcessors();
  // The sprite the graphics screens are attached below (it must outlive the host, or be
  // unset first); each step ticks it with the step's time. None: screens attach nowhere.
  void SetSpriteRoot(MovenaGL::MGLSprite *root);
  MovenaGL::MGLSprite *GetSpriteRoot() const { return spriteRoot_; }
  // A new thread at the module's label (or its start).
  NGLThread *Start(const wchar_t *module, const wchar_t *label = nullptr, const wchar_t *name = L"main");

  // Ticks the sprite root, then runs every running thread until it waits, halts or used its
  // share; then each processor's idle turn. True while some thread has not halted.
  bool Step(int64_t elapsedMs);
  bool AllHalted();
  // Asks every thread to end; safe from any thread. The next step (or the running one,
  // before its next element) halts every thread whatever it waits for, and so does every
  // later step: a stopped host runs nothing more. A script statement running then is stopped
  // too, wherever it loops.
  void Stop() {
    stopRequested_.store(true, std::memory_order_relaxed);
    kernel_->RequestStop();
  }
  bool IsStopRequested() const { return stopRequested_.load(std::memory_order_relaxed); }
  int64_t GetElapsedMs() const { return elapsedMs_; }

  // Saved state of the whole kernel, and a load into this host (threads replaced).
  void SaveState(SSystem::SXMLDocument &element);
  void LoadState(SSystem::SXMLDocument &element);

 private:
  void RunThread(NGLThread *thread);
  void HaltAll();

  std::unique_ptr<NGLModuleManager> modules_;
  std::unique_ptr<NGLKernel> kernel_;
  std::vector<std::unique_ptr<NGLEpicFuncProcessor>> processors_;
  int64_t elapsedMs_ = 0;
  MovenaGL::MGLSprite *spriteRoot_ = nullptr;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace SellundraGL
