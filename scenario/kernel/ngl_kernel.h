// The container in which scenario modules run: threads, command processors, the script
// machines and context, the module manager and the error tracer. It numbers and finds
// threads, passes the kernel-wide hooks to every processor in attach order, reports texts,
// and saves and restores its whole state as one element. Made by class name.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "scenario/object/ngl_epic_processor.h"
#include "scenario/script/ngl_script_value.h"
#include "scenario/thread/ngl_thread.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string.h"

namespace Calmeth {
class CMVirtualMachine;
}  // namespace Calmeth

namespace SellundraGL {

class NGLModuleManager;

class NGLKernel : public NGLObject {
  BSL_DECLARE_RUNTIME_CLASS(NGLKernel)

 public:
  static constexpr uint64_t kMaxThreads = 1024;

  NGLKernel() = default;
  NGLKernel(const NGLKernel &) = delete;
  NGLKernel &operator=(const NGLKernel &) = delete;
  ~NGLKernel() override;
  static BSLObject *Create() { return new NGLKernel; }

  NGLKernel *GetKernel() override { return this; }
  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *kernel) override;

  virtual void Clear();
  virtual void SuspendAll();
  virtual void ResumeAll();
  // The new thread, owned by the kernel; null when the kernel holds its limit of threads.
  virtual NGLThread *CreateThread(const wchar_t *module, const wchar_t *label, const NGLScriptValue &value,
                                  const wchar_t *name);
  // Takes the thread; 1 (and the thread deleted) past the thread limit.
  virtual int32_t AddThread(NGLThread *thread);
  virtual NGLThread *FindThreadById(int32_t id);
  virtual NGLThread *FindThreadByName(const wchar_t *name);
  virtual void ResetProcessors();
  virtual void FadeOutAll(int64_t timeMs);
  virtual void ReleaseAll();
  virtual bool IsSkipRequested(int32_t waitType);
  virtual void ConsumeSkipRequest(int32_t waitType);
  virtual int64_t ScaleEffectTime(int64_t timeMs, int32_t waitType);
  // Never read as a format.
  virtual void Trace(const wchar_t *text);
  virtual void ReportException(Sorvath::LObject *exception);
  virtual bool IsAtRest();

  NGLEpicFuncProcessor *FindProcessor(const BSLClassRecord *cls);
  // Out of the thread list, kept alive until the kernel is cleared (it may be running). Threads
  // a load or a clear drops while a step runs are kept so too, until a clear outside a step.
  void RetireThread(NGLThread *thread);
  bool IsRetired(const NGLThread *thread);
  // An expression's value; a null "this" becomes the default value (the caller's too).
  NGLScriptValue EvaluateValue(const wchar_t *text, NGLScriptValue &self, bool reference);
  // The text with each "%(expression)" replaced by its value's text and "%c" by c.
  SSystem::SString ExpandText(const wchar_t *text, const NGLScriptValue &self);
  // Where Calmeth errors go: the error tracer, else the system trace as "parser"; each report
  // after the running command's place (GetErrorPlace).
  SSystem::SParserErrorInterface *GetCalmethTracer();
  // An expression's error (a compile error, an exception): traced after the running command's
  // place. Trace itself (a module's own trace lines) adds none.
  void TraceError(const wchar_t *text);
  // Where the command that runs now stands: "MODULE:LINE: ", MODULE the module's name after the
  // source prefix; empty outside a command, or for a command not read from a module's text.
  std::wstring GetErrorPlace();
  // The thread whose command the host runs now; null between commands.
  void SetRunningThread(NGLThread *thread) { runningThread_ = thread; }
  NGLThread *GetRunningThread() const { return runningThread_; }
  // Shown before a module's name in an error's place: the folder a tool's user named the
  // modules in, with its "/" (empty by default: the name alone).
  void SetSourcePrefix(const SSystem::SString &prefix) { sourcePrefix_ = prefix; }
  // Runs work(context) on the kernel's Calmeth context as one engine call of its machine, so
  // that the kernel's stop reaches a statement that never ends; false (nothing run) without a
  // context, once stopped, or while the machine ends.
  template <class Work>
  bool RunCalmeth(Work &&work);
  // Ends the evaluation in flight (the stop of the Calmeth machine and of the Sorvath one) and
  // every later one; safe from any thread.
  void RequestStop();
  bool IsStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }

  // Set-up (done by the host).
  void AttachProcessor(NGLEpicFuncProcessor *processor);
  void SetModuleManager(NGLModuleManager *modules) { modules_ = modules; }
  NGLModuleManager *GetModuleManager() const { return modules_; }
  void SetErrorTracer(SSystem::SParserErrorInterface *tracer) { tracer_ = tracer; }
  SSystem::SParserErrorInterface *GetErrorTracer() const { return tracer_; }
  void SetCalmethMachine(Calmeth::CMVirtualMachine *machine);
  Calmeth::CMVirtualMachine *GetCalmethMachine() const { return calmeth_; }
  Sorvath::LVirtualMachine *GetSorvathMachine() const { return scripting_.GetSorvathMachine(); }
  NGLScriptContext &GetScriptContext() { return scripting_; }
  NGLScriptValue &GetDefaultValue() { return defaultValue_; }
  void SetThreadSavingOff(bool off) { threadSavingOff_ = off; }
  const std::vector<NGLEpicFuncProcessor *> &GetProcessors() const { return processors_; }
  int32_t GetNextThreadId() const { return nextThreadId_; }
  int32_t GetSuspendedCount() const { return suspended_; }

  // The threads in order; for the host's step, on the kernel's own thread.
  uint64_t GetThreadCount();
  NGLThread *GetThreadAt(uint64_t index);
  // visit(thread) for each thread in order, as a walk: threads added meanwhile are visited, and
  // one retired meanwhile makes the walk neither skip nor repeat another. The visits run outside
  // the kernel's lock: they run the threads' commands and scripts.
  template <class Visit>
  void StepThreads(Visit &&visit);

 private:
  struct Walk {
    uint64_t next = 0;
  };
  // A walk listed for its lifetime, so that an exception out of a visit leaves no record
  // behind on the stack it unwound.
  class ListedWalk {
   public:
    explicit ListedWalk(NGLKernel &kernel) : kernel_(kernel) {
      std::lock_guard<std::recursive_mutex> hold(kernel_.lock_);
      kernel_.walks_.push_back(&walk);
    }
    ~ListedWalk() {
      std::vector<std::unique_ptr<NGLThread>> finished;
      {
        std::lock_guard<std::recursive_mutex> hold(kernel_.lock_);
        kernel_.walks_.erase(std::find(kernel_.walks_.begin(), kernel_.walks_.end(), &walk));
        // The last walk out lets the threads retired under it go: no visit runs on them now.
        if (kernel_.walks_.empty()) finished.swap(kernel_.retired_);
      }
    }
    ListedWalk(const ListedWalk &) = delete;
    ListedWalk &operator=(const ListedWalk &) = delete;
    Walk walk;

   private:
    NGLKernel &kernel_;
  };
  void DeleteAllThreads();
  template <class Visit>
  void WalkThreads(Visit visit);
  template <class Call>
  void EachProcessor(Call call);

  // The Calmeth errors' sink of GetCalmethTracer: the error tracer (or the system trace), each
  // report after the place.
  class PlacedErrors : public SSystem::SParserErrorInterface {
   public:
    explicit PlacedErrors(NGLKernel &kernel) : kernel_(kernel) {}
    void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override;
    void ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) override;

   private:
    NGLKernel &kernel_;
  };

  NGLScriptContext scripting_;
  NGLScriptValue defaultValue_;
  Calmeth::CMVirtualMachine *calmeth_ = nullptr;
  SSystem::SParserErrorInterface *tracer_ = nullptr;
  PlacedErrors placedErrors_{*this};
  NGLThread *runningThread_ = nullptr;
  SSystem::SString sourcePrefix_;
  NGLModuleManager *modules_ = nullptr;
  std::vector<NGLEpicFuncProcessor *> processors_;
  std::vector<std::unique_ptr<NGLThread>> threads_;
  std::vector<Walk *> walks_;
  std::vector<std::unique_ptr<NGLThread>> retired_;
  bool threadSavingOff_ = false;
  std::atomic<bool> stopRequested_{false};
  int32_t nextThreadId_ = 1;
  std::recursive_mutex lock_;
  // The machines a stop reaches (the Calmeth machine, the scripting context's machines): a
  // stop posted from another thread reads them while the kernel's own thread may clear them.
  std::mutex stopTargetsLock_;
  int32_t suspended_ = 0;
};

template <class Work>
bool NGLKernel::RunCalmeth(Work &&work) {
  Calmeth::CMContext *ctx = scripting_.calmeth;
  if (ctx == nullptr || IsStopRequested()) return false;
  Calmeth::CMEngineCall call(*ctx);
  // A stop posted just before the call was counted did not reach it: looked at again.
  if (!call || IsStopRequested()) return false;
  work(*ctx);
  return true;
}

template <class Visit>
void NGLKernel::StepThreads(Visit &&visit) {
  ListedWalk listed(*this);
  Walk &walk = listed.walk;
  std::unique_lock<std::recursive_mutex> hold(lock_);
  while (walk.next < threads_.size()) {
    NGLThread *thread = threads_[walk.next++].get();
    hold.unlock();
    visit(thread);
    hold.lock();
  }
}

}  // namespace SellundraGL
