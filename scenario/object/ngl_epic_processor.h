// Command processors: the abstract processor, and the processor with a command table that
// every concrete one derives from. A handler returns 1 (done, move on), 2 (the thread's
// position was set by the command) or 3 (wait: run the same element on the next turn).
#pragma once

#include <cstdint>
#include <vector>

#include "scenario/object/ngl_object.h"
#include "scenario/script/ngl_script_value.h"
#include "system/string/s_string.h"

namespace SellundraGL {

class NGLCode;
class NGLEpicFuncProcessor;
class NGLThread;

enum NGLCommandResult : int32_t { commandDone = 1, commandMoved = 2, commandWait = 3 };
// Wait types shared by every processor.
enum NGLWaitType : int32_t { waitTimed = 0, waitMessage = 1, waitEffect = 2, waitEvent = 3 };

using NGLCommandHandler = int32_t (*)(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);

// One command of a processor class; static storage, linked once at start-up.
struct NGLCommandNode {
  const wchar_t *name;
  NGLCommandHandler handler;
  const NGLCommandNode *next;
};

// Links the nodes in declaration order; the head is the last one.
const NGLCommandNode *LinkCommandNodes(NGLCommandNode *nodes, uint64_t count);

class NGLEpicProcessor : public NGLObject {
  BSL_DECLARE_RUNTIME_CLASS(NGLEpicProcessor)
};

class NGLEpicFuncProcessor : public NGLEpicProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLEpicFuncProcessor)

 public:
  NGLEpicFuncProcessor(const NGLCommandNode *head, const wchar_t *processorName);
  NGLEpicFuncProcessor(const NGLEpicFuncProcessor &) = delete;
  NGLEpicFuncProcessor &operator=(const NGLEpicFuncProcessor &) = delete;

  NGLKernel *GetKernel() override { return kernel_; }
  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override = 0;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override = 0;
  void OnLoaded(NGLKernel *kernel) override = 0;

  virtual const wchar_t *GetProcessorName();
  virtual void LoadConfiguration(SSystem::SXMLDocument *configuration);
  // Exact, case-sensitive; a null name is the empty one.
  virtual NGLCommandHandler FindCommand(const wchar_t *name);
  virtual void OnIdle();
  virtual void Reset();
  virtual void FadeOutAll(int64_t timeMs);
  virtual void ReleaseAll();
  virtual bool CheckWaitSkip(int32_t waitType);
  virtual void OnWaitEnd(int32_t waitType);
  virtual int64_t ScaleEffectTime(int64_t timeMs, int32_t waitType);
  virtual void SetKernel(NGLKernel *kernel);
  virtual void OnKernelClear();

  uint64_t GetCommandCount() const { return nodes_.size(); }

  // Attribute expressions, in the thread's language with its value (or the kernel's default
  // value) as "this". Without a kernel: the default, an empty value, the text unchanged.
  int64_t EvaluateInteger(NGLThread *thread, const wchar_t *text, int64_t defaultValue);
  double EvaluateReal(NGLThread *thread, const wchar_t *text, double defaultValue);
  bool EvaluateBoolean(NGLThread *thread, const wchar_t *text, bool defaultValue);
  // In Calmeth the parsed form is kept on the command element, parsed only once.
  bool EvaluateCondition(NGLThread *thread, NGLCode *command, const wchar_t *text, bool defaultValue);
  NGLScriptValue EvaluateValue(NGLThread *thread, const wchar_t *text, bool reference);
  SSystem::SString ExpandText(NGLThread *thread, const wchar_t *text);

 private:
  NGLKernel *kernel_ = nullptr;
  std::vector<SSystem::SString> names_;  // in the order added
  std::vector<uint32_t> sorted_;         // positions in names_, by name
  std::vector<const NGLCommandNode *> nodes_;
  SSystem::SString processorName_;
};

}  // namespace SellundraGL
