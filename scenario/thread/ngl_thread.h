// One cooperative line of execution through scenario modules: a current position and a stack
// of saved ones, a status, a clock that stops while suspended, the command state kept between
// turns, a queue of elements to run first and pending interrupts. Stepped by its kernel's
// system thread; only the interrupt list is touched from others, under the thread's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scenario/module/ngl_module.h"
#include "scenario/object/ngl_object.h"
#include "scenario/script/ngl_script_value.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {
class LInstantEvaluator;
class LTaskObj;
}  // namespace Sorvath

namespace SellundraGL {

class NGLModuleManager;

class NGLThread : public NGLObject {
  BSL_DECLARE_RUNTIME_CLASS(NGLThread)

 public:
  enum Status : int32_t { statusExecute = 0, statusSuspend = 1, statusHalt = 2 };
  enum Control : uint32_t {
    controlThread = 1,
    controlCalled = 2,
    controlLoop = 4,
    controlNoInterrupt = 0x10,
  };
  // A saved stack deeper than this is cut: each entry holds a module use.
  static constexpr uint64_t kMaxStackDepth = 256;
  static constexpr uint64_t kMaxQueuedElements = 256;
  static constexpr uint64_t kMaxPendingInterrupts = 256;

  struct CodePosition {
    const NGLModule::CodeBlock *block = nullptr;
    int64_t index = 0;
    uint32_t control = 0;
  };
  struct InterruptRequest {
    SSystem::SString module;
    SSystem::SString label;
    bool call = false;
  };

  NGLThread(NGLModuleManager *modules, const NGLScriptValue &value);
  NGLThread(const NGLThread &) = delete;
  NGLThread &operator=(const NGLThread &) = delete;
  ~NGLThread() override;

  NGLKernel *GetKernel() override { return kernel_; }
  // True once the kernel let the thread go (terminated, or dropped by a load or a clear). A
  // command that called out (a skip ask, a host callback, a script evaluation) asks it before
  // going on with what it read before: the windows, layers, channels and variables it would use
  // may be the loaded game's, or gone.
  bool IsRetired() const;
  // The module table that counts this thread's uses of the modules it runs in.
  NGLModuleManager *GetModuleManager() const { return modules_; }
  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *) override {}

  virtual int32_t GetStatus() const { return status_; }
  virtual void Suspend();
  virtual void Resume();
  virtual int64_t GetTick() const;
  // False only while a script call of the thread's task is unfinished.
  virtual bool IsAtRest();
  virtual NGLCode *GetCurrentElement();
  // After the element from GetCurrentElement ran and its handler gave "done".
  virtual void Advance();
  virtual int32_t TakeInterrupt();
  // 0 found (in this or an enclosing frame), 1 not found. Every frame the search looks past
  // is left, found or not: a label found nowhere leaves the thread at its bottom frame.
  virtual int32_t JumpToLabel(const wchar_t *label, uint32_t control);
  virtual int32_t PushPosition(int64_t offset);
  virtual int32_t PopPosition();
  virtual void ReturnTo(uint32_t mask);
  // Takes a use of the block's module and gives up the one of the old position.
  virtual int32_t SetPosition(const NGLModule::CodeBlock *block, int64_t index, uint32_t control);
  virtual int32_t Jump(const wchar_t *module, const wchar_t *label, uint32_t control);
  virtual bool IsSkippable(int32_t waitType) const;
  virtual void PermitSkip(int32_t waitType);
  virtual void PermitSkipMask(uint32_t mask);
  virtual void ProhibitSkip(int32_t waitType);
  virtual void ProhibitSkipMask(uint32_t mask);
  // 0 queued, 1 refused (interrupts disabled, or too many pending). Any system thread.
  virtual int32_t Interrupt(const wchar_t *module, const wchar_t *label, bool call);
  virtual void SetInterruptDisabled(bool disabled);
  // Takes the element.
  virtual void QueueElement(NGLCode *element);
  virtual void ClearQueue();

  // Pops while the position is past its block's end; false when the thread halted.
  bool SettlePosition();
  // Ends the thread where it stands, whatever it waits for: every frame is left (each
  // frame's module use given back once), queued elements, pending interrupts and the
  // commands' wait states are dropped, and the status is halt.
  void Halt();
  const wchar_t *GetCurrentModuleName();
  void RemoveLocalState(const NGLCode *command);
  SSystem::SXMLDocument &GetLocalState() { return localState_; }

  // The thread's compiled form of an expression (or of a statement block, keyed by the
  // address of the element's own text), compiled on first use; a compile error is traced
  // once and the uncompiled evaluator kept. Null without a Sorvath machine.
  Sorvath::LInstantEvaluator *GetSorvathEvaluator(const wchar_t *text);
  Sorvath::LInstantEvaluator *GetStatementEvaluator(const SSystem::SString *text);
  // Made on first use on the kernel's Sorvath machine; null without one.
  Sorvath::LTaskObj *GetTask();

  void SetKernel(NGLKernel *kernel, const NGLScriptContext *scripting);
  int32_t GetThreadId() const { return threadId_; }
  void SetThreadId(int32_t id) { threadId_ = id; }
  const SSystem::SString &GetName() const { return name_; }
  void SetName(const SSystem::SString &name) { name_ = name; }
  const CodePosition &GetPosition() const { return current_; }
  const std::vector<CodePosition> &GetStack() const { return stack_; }
  int32_t GetSuspendCount() const { return suspendCount_; }
  uint32_t GetSkippableMask() const { return skippable_; }
  int64_t GetFrameTimeout() const { return frameTimeout_; }
  NGLScriptValue &GetValue() { return value_; }
  uint64_t GetQueueLength() const { return queue_.size(); }
  uint64_t GetPendingInterrupts();

 private:
  static int64_t NowMicroseconds();
  void StopClock();
  void StartClock();
  void RestartAt(int64_t tick);
  void ReleaseBlock(const NGLModule::CodeBlock *block);
  bool RetainBlock(const NGLModule::CodeBlock *block);
  bool HasChildAt(const CodePosition &position) const;
  void WritePosition(SSystem::SXMLDocument *element, const CodePosition &position) const;
  CodePosition ReadPosition(SSystem::SXMLDocument *element);
  void WriteInstance(SSystem::SXMLDocument *element) const;
  void ReadInstance(SSystem::SXMLDocument *element);

  NGLModuleManager *modules_;
  NGLScriptValue value_;
  NGLKernel *kernel_ = nullptr;
  const NGLScriptContext *scripting_ = nullptr;
  int32_t threadId_ = 0;
  SSystem::SString name_;
  std::vector<CodePosition> stack_;
  CodePosition current_;
  int32_t status_ = statusExecute;
  int64_t clockStart_ = 0;  // microseconds
  double stoppedMs_ = 0;
  bool stopped_ = false;
  int32_t suspendCount_ = 0;
  uint32_t skippable_ = 0xFFFFFFFFu;
  int64_t frameTimeout_ = 100;
  std::vector<std::unique_ptr<NGLCode>> queue_;
  int64_t queueCount_ = 0;
  SSystem::SXMLDocument localState_;
  std::recursive_mutex lock_;  // the pending interrupts
  std::vector<InterruptRequest> interrupts_;
  std::atomic<bool> interruptsDisabled_{false};  // mirrors the current frame's bit for Interrupt
  Sorvath::LObjPtr task_;
  std::vector<std::pair<SSystem::SString, std::unique_ptr<Sorvath::LInstantEvaluator>>> expressions_;  // by text
  // By the address of the command's text; the text kept beside it tells a text that now lies
  // where a freed one lay (a module evicted and another loaded) from the one compiled.
  struct StatementEntry {
    const SSystem::SString *address;
    SSystem::SString text;
    std::unique_ptr<Sorvath::LInstantEvaluator> evaluator;
  };
  std::vector<StatementEntry> statements_;
};

}  // namespace SellundraGL
