// The run loop of a context: instruction dispatch, script exceptions, execution states, the
// pause and suspend handshake with other threads, and waits.
#include <cinttypes>
#include <cstdio>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/core/runtime.h"
#include "system/platform/trace.h"
#include "system/thread/s_critical_section.h"

namespace {

// How long a parked run loop waits for a state change before it looks again.
constexpr uint32_t kParkStepMs = 100;

bool IsRealObject(BSLSyncObject *object) {
  return object != nullptr && object != reinterpret_cast<BSLSyncObject *>(~uintptr_t{0});
}

// Waits for one object; true when it was signalled (or acquired) in time.
bool WaitFor(BSLSyncObject *object, uint32_t timeoutMs) {
  BSLSyncObject *objects[1] = {object};
  return BSLWaitForMultipleObjects(1, objects, false, timeoutMs) == 0;
}

// Sleeps on the wait clock (which tests replace) by waiting for an event nobody signals.
void SleepOnWaitClock(uint32_t timeoutMs) {
  BSLSyncObject never;
  WaitFor(&never, timeoutMs);
}

}  // namespace

void BVSContext::BindCode() {
  code_ = image != nullptr ? image->GetCodeStart() : nullptr;
  codeLength_ = code_ != nullptr ? image->GetCodeLength() : 0;
  frameRecipes_.CodeBound();
}

void BVSContext::CreateMissingEvents() {
  std::lock_guard<std::mutex> hold(BSLSyncWaitLock());
  auto make = [](BSLSyncObject *&object, uint8_t kind, uint8_t manualReset) {
    if (object != nullptr) return;
    object = new (std::nothrow) BSLSyncObject;
    if (object == nullptr) return;
    object->kind = kind;
    object->manualReset = manualReset;
  };
  make(waitEvent, 0, 1);
  make(idleEvent, 0, 1);
  make(stateEvent, 0, 0);
  make(suspendMutex, 1, 0);
}

int32_t BVSContext::SetExecutionState(int32_t state) {
  return threadHooks_ != nullptr ? threadHooks_->SetExecutionState(this, state)
                                 : SetBaseExecutionState(state);
}

int32_t BVSContext::SetBaseExecutionState(int32_t state) {
  const int32_t previous = runState.exchange(state);
  {
    SSystem::SCriticalSection::ScopedLock lock(BVSMovena2::Runtime().processorLock);
    RaiseStatus(BVSMovena2Processor::Status::kInterrupt);
  }
  if (IsRealObject(stateEvent)) BSLSetEvent(stateEvent);
  return previous;
}

void BVSContext::ParkWhilePaused() {
  if (IsRealObject(idleEvent)) BSLSetEvent(idleEvent);
  while (GetExecutionState() == kPause) {
    if (threadHooks_ != nullptr) threadHooks_->WhileParked(this);
    if (IsRealObject(stateEvent)) {
      WaitFor(stateEvent, kParkStepMs);
    } else {
      SleepOnWaitClock(kParkStepMs);
    }
  }
  if (IsRealObject(idleEvent)) BSLResetEvent(idleEvent);
  if (threadHooks_ != nullptr) threadHooks_->AfterParked(this);
}

BVSRuntime::LegacyResult BVSContext::Execute(int32_t state) {
  return RunSteps(state, [this] { return ExecuteInstruction(); });
}

int32_t BVSContext::BeginRun(int32_t state) {
  CreateMissingEvents();
  if (IsRealObject(idleEvent)) BSLResetEvent(idleEvent);
  BindCode();
  return SetExecutionState(state);
}

BVSRuntime::LegacyResult BVSContext::EndRun(int32_t previous, const char *result) {
  if (IsRealObject(idleEvent)) BSLSetEvent(idleEvent);
  if (GetExecutionState() != kInterrupt) SetExecutionState(previous);
  return LegacyResultOf(result);
}

BVSRuntime::LegacyResult BVSContext::ExecuteBaseInstruction() {
  return LegacyResultOf(StepInstruction());
}

const char *BVSContext::StepOtherInstruction() {
  // A position at or past the end stops the run, like an invalid opcode.
  if (ip >= codeLength_) return kCodeOutOfRange;
  const uint8_t opcode = code_[ip];
  if ((opcode & 0x80) == 0) return kInvalidOpcode;
  const wchar_t *unhandled = Run();
  if (unhandled == nullptr) return nullptr;
  return RaiseScriptException(ReportUnhandledNakedException(unhandled));
}

const char *BVSContext::ReportUnhandledNakedException(const wchar_t *text) {
  const std::string utf8 = BVSContextText::ToUtf8(text);
  errorText = utf8.c_str();
  SSystem::Trace("unhandle exception error\n");
  SSystem::Trace("%s\n\n", utf8.c_str());
  SSystem::Trace("ip=%08X:%08X\n", codeSelector, ip);
  for (int r = 0; r < 256; r += 4) {
    auto hi = [this](int i) { return static_cast<uint32_t>(registers[i] >> 32); };
    auto lo = [this](int i) { return static_cast<uint32_t>(registers[i]); };
    SSystem::Trace("r%d=%08X:%08X r%d=%08X:%08X r%d=%08X:%08X r%d=%08X:%08X\n", r, hi(r), lo(r),
                   r + 1, hi(r + 1), lo(r + 1), r + 2, hi(r + 2), lo(r + 2), r + 3, hi(r + 3),
                   lo(r + 3));
  }
  return errorText.GetText();
}

const char *BVSContext::RaiseScriptException(const char *result) {
  const char *message = ResultText(result);
  BVSRuntime::ReportExceptionBeforeCatch(message, ip, static_cast<int32_t>(GetExecutionState()),
                                         errorText.GetText());
  ClearArguments();
  EWideString text;
  BVSContextText::AppendUtf8(text, message);
  char position[32];
  std::snprintf(position, sizeof position, " (ip=%08X)", ip);
  BVSContextText::AppendUtf8(text, position);
  auto *code = new (std::nothrow) BVSInteger(0x80000000, BVSInteger::kFull);
  if (code != nullptr && arguments.Elements().Add(code) < 0) delete code;
  auto *string = new (std::nothrow) BVSString(text.GetText());
  if (string != nullptr && arguments.Elements().Add(string) < 0) delete string;

  uint32_t frames = objectStack.GetBlockCount();
  BVSStack::EStackBlock *tryFrame = nullptr;
  uint32_t tryIndex = 0;
  for (uint32_t i = frames; i-- > catchFloor;) {
    BVSStack::EStackBlock *block = objectStack.GetBlock(i);
    if (block != nullptr && (block->flags & BVSStack::EStackBlock::kHasExitPosition) != 0) {
      tryFrame = block;
      tryIndex = i;
      break;
    }
  }
  if (tryFrame == nullptr) return message;
  while (objectStack.GetBlockCount() > tryIndex + 1) {
    if (objectStack.PopBlock(nullptr, this) != nullptr) break;
  }
  objectStack.TrimToBlock(this);
  objectStack.UpdateCurrentFrame();
  tryFrame->flags &=
      ~(BVSStack::EStackBlock::kFrameBegins | BVSStack::EStackBlock::kHasExitPosition);
  ip = tryFrame->exitPosition;
  tryFrame->exitPosition = 0;
  return nullptr;
}

int32_t BVSContext::Suspend(uint32_t timeoutMs) {
  if (GetExecutionState() == kHalt) return 1;
  if (!IsRealObject(suspendMutex) || !WaitFor(suspendMutex, timeoutMs)) return 4;
  const int32_t previous = SetExecutionState(kPause);
  if (IsRealObject(idleEvent) && WaitFor(idleEvent, timeoutMs)) {
    suspendCount.fetch_add(1);
    return 0;
  }
  SetExecutionState(previous);
  BSLReleaseMutex(suspendMutex);
  return 4;
}

int32_t BVSContext::Resume() {
  if (IsRealObject(suspendMutex)) BSLReleaseMutex(suspendMutex);
  uint64_t count = suspendCount.load();
  while (count != 0 && !suspendCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count == 1) SetExecutionState(kRun);
  return 0;
}

int32_t BVSContext::WaitForObject(BSLSyncObject *object, int32_t timeout, uint32_t flags) {
  const uint32_t timeoutMs = timeout < 0 ? kBSLWaitInfinite : static_cast<uint32_t>(timeout);
  BSLSyncObject *handles[2];
  uint32_t count = 0;
  if (IsRealObject(object)) handles[count++] = object;
  const uint32_t waitIndex = count;
  if ((flags & 1) != 0 && IsRealObject(waitEvent)) handles[count++] = waitEvent;
  if (count == 0) {
    if (timeoutMs != 0) SleepOnWaitClock(timeoutMs);
    return 4;
  }
  const uint32_t result = BSLWaitForMultipleObjects(count, handles, false, timeoutMs);
  if (result == kBSLWaitTimeout) return 4;
  if (result >= count) return 1;
  return result == waitIndex ? 2 : 0;
}

int32_t BVSContext::SetWaitEvent() {
  if (IsRealObject(waitEvent)) BSLSetEvent(waitEvent);
  return 0;
}

void BVSContext::ResetWaitEvent() {
  if (IsRealObject(waitEvent)) BSLResetEvent(waitEvent);
}

BSLSyncObject *BVSContext::GetEvent(ContextEvent which) {
  switch (which) {
    case ContextEvent::kWaitAbort: return waitEvent;
    case ContextEvent::kIdle: return idleEvent;
    case ContextEvent::kState: return stateEvent;
  }
  return nullptr;
}
