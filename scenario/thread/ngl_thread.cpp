/*
 * Steps a scenario thread through code blocks: GetCurrentElement hands out the element to run and
 * Advance moves past it, popping finished blocks until one with an element left is found or the
 * thread halts. Queued elements run ahead of the code at the current position, and interrupts are
 * taken between two elements. The current position and each stacked one hold a use of their
 * module, so jumps, pushes, pops and loading must keep those uses paired. A clock that can be
 * stopped supplies the thread's tick. The recursive lock covers the interrupt list, the suspend
 * count and the two caches of compiled script text. SaveState and LoadState write and rebuild the
 * positions, queue, instance and local storage.
 */
#include "scenario/thread/ngl_thread.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_module_manager.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLThread, "SellundraGL::NGLThread", NGLObject)

namespace {

// The clock counts in microseconds and ticks are milliseconds, so conversions multiply by 1000 and
// divide by this: 2500000 counts give tick 2500.
constexpr int64_t kTicksPerSecond = 1000000;
// A saved tick is the game's: held to about 139 years either way, so the clock's microsecond
// arithmetic cannot overflow.
constexpr int64_t kMaxTickMs = int64_t{1} << 42;

// SaveState indexes this table by status_, so the entries must stand in the order of the status
// values. The null entry closes it for GetAttrEnum, which is given no count.
const SSystem::SXMLDocument::NameValueEntry kStatusNames[] = {
    {L"execute", NGLThread::statusExecute}, {L"suspend", NGLThread::statusSuspend}, {L"halt", NGLThread::statusHalt}, {nullptr, 0}};

struct ControlName {
  const wchar_t *name;
  uint32_t bit;
};
// Words used for the control bits in saved positions, read and written through this one table. A
// bit without an entry here is not written to a saved position.
constexpr ControlName kControlNames[] = {
    {L"thread", NGLThread::controlThread}, {L"called", NGLThread::controlCalled}, {L"loop", NGLThread::controlLoop}};

SSystem::SString Wide(const wchar_t *text) { return SSystem::SString(text != nullptr ? text : L""); }

std::wstring WideOf(const SSystem::SString &text) {
  std::wstring out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

// Turns a list such as "called loop" into bits. Words may be parted by spaces, commas, bars or
// tabs, and unknown words add nothing.
uint32_t ParseControl(const SSystem::SString &text) {
  uint32_t bits = 0;
  std::wstring word;
  // The added space ends the last word, which would otherwise be collected but not looked up: in
  // "called loop" the inner space settles "called" and the added one "loop".
  const std::wstring all = WideOf(text) + L" ";
  for (wchar_t c : all) {
    if (c == L' ' || c == L',' || c == L'|' || c == L'\t') {
      for (const ControlName &entry : kControlNames) {
        if (word == entry.name) bits |= entry.bit;
      }
      word.clear();
    } else {
      word += c;
    }
  }
  return bits;
}

}  // namespace

NGLThread::NGLThread(NGLModuleManager *modules, const NGLScriptValue &value)
    : modules_(modules), value_(value), clockStart_(NowMicroseconds()) {
  localState_.SetTag(L"local_storage");
}

// Gives back module uses through modules_, so the module manager must still be alive when a thread
// is destroyed.
NGLThread::~NGLThread() {
  statements_.clear();
  expressions_.clear();
  task_ = Sorvath::LObjPtr();
  // Every position holds a use of its module: the stacked ones too, so counts balance.
  ReleaseBlock(current_.block);
  current_.block = nullptr;
  for (const CodePosition &position : stack_) ReleaseBlock(position.block);
  stack_.clear();
}

// Both pointers are borrowed, and either may be null: the methods that use them test them first.
void NGLThread::SetKernel(NGLKernel *kernel, const NGLScriptContext *scripting) {
  kernel_ = kernel;
  scripting_ = scripting;
}

int64_t NGLThread::NowMicroseconds() { return static_cast<int64_t>(SDL_GetTicksNS() / 1000); }

// Keeps the elapsed time as a double, so the part below a millisecond survives a stop and a start.
void NGLThread::StopClock() {
  stoppedMs_ = static_cast<double>(NowMicroseconds() - clockStart_) * 1000.0 / kTicksPerSecond;
  stopped_ = true;
}

// Moves the start point back by the time already counted, so the tick goes on from where it
// stopped. With 2500 ms counted, the start lies 2500000 microseconds before now, and the time
// spent stopped is left out.
void NGLThread::StartClock() {
  clockStart_ = NowMicroseconds() - static_cast<int64_t>(std::llround(kTicksPerSecond * stoppedMs_ / 1000.0));
  stopped_ = false;
}

void NGLThread::RestartAt(int64_t tick) {
  // At the bound of 2^42 ms the start point moves by about 4.4e15 microseconds, and GetTick's
  // product with 1000 reaches about 4.4e18, still below the 64-bit limit of about 9.2e18.
  stoppedMs_ = static_cast<double>(std::clamp(tick, -kMaxTickMs, kMaxTickMs));
  StartClock();
}

int64_t NGLThread::GetTick() const {
  if (stopped_) return std::llround(stoppedMs_);
  return (NowMicroseconds() - clockStart_) * 1000 / kTicksPerSecond;
}

void NGLThread::Suspend() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Suspensions nest: the first one changes the status and stops the clock, later ones just count.
  if (suspendCount_++ != 0) return;
  status_ = statusSuspend;
  if (!stopped_) StopClock();
}

void NGLThread::Resume() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // After two calls of Suspend the first Resume leaves the count at 1 and stops here; the second
  // brings it to 0 and lets the thread run. A halted thread keeps its status.
  if (--suspendCount_ >= 1 || status_ != statusSuspend) return;
  status_ = statusExecute;
  if (stopped_) StartClock();
}

// The index is tested for being negative before it is compared with the child count, since
// positions read from saved data can carry any number.
bool NGLThread::HasChildAt(const CodePosition &position) const {
  return position.block != nullptr && position.block->element != nullptr && position.index >= 0 &&
         position.index < static_cast<int64_t>(position.block->element->GetChildCount());
}

// Returns null when the thread is not executing or its position has no element. A queued element
// stays owned by the queue, and the pointer ends when Advance erases it.
NGLCode *NGLThread::GetCurrentElement() {
  if (status_ != statusExecute) return nullptr;
  if (!queue_.empty()) {
    // Marks the front element as handed out. Advance then drops it from the queue and leaves the
    // code index alone.
    queueCount_ = 1;
    return queue_.front().get();
  }
  if (!HasChildAt(current_)) return nullptr;
  return AsCode(current_.block->element->GetChildAt(static_cast<uint32_t>(current_.index)));
}

// Leaves each block whose index has run past its last element. The loop ends because PopPosition
// halts the thread once the stack is empty.
bool NGLThread::SettlePosition() {
  while (status_ != statusHalt && !HasChildAt(current_)) PopPosition();
  return status_ != statusHalt;
}

void NGLThread::Advance() {
  if (status_ != statusExecute) return;
  // A taken interrupt has moved the thread to its label, which is run next, not skipped.
  if (TakeInterrupt() == 1) {
    SettlePosition();
    return;
  }
  // A count of 0 means that the finished element came from the code, even if it has just queued
  // others. The index then moves past it first, and the queued elements run before the element
  // after it.
  if (queueCount_ != 0 && !queue_.empty()) {
    --queueCount_;
    queue_.erase(queue_.begin());
    return;
  }
  ++current_.index;
  SettlePosition();
}

// Takes the oldest pending request and moves the thread to its label. Returns 1 once a request was
// taken, even when its jump failed, and 0 when there was none or the current position bars
// interrupts; barred requests stay pending.
int32_t NGLThread::TakeInterrupt() {
  if ((current_.control & controlNoInterrupt) != 0) return 0;
  InterruptRequest request;
  {
    // The lock covers just the removal from the list; the jump below, which may acquire a module,
    // runs without it.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (interrupts_.empty()) return 0;
    request = std::move(interrupts_.front());
    interrupts_.erase(interrupts_.begin());
  }
  // The element that just finished is behind the return point, unless it was a queued one.
  const int64_t returnOffset = queueCount_ != 0 && !queue_.empty() ? 0 : 1;
  ClearQueue();
  const std::wstring module = WideOf(request.module), label = WideOf(request.label);
  // A jump that finds nothing leaves the thread where the finished element leads, as an
  // advance without the interrupt would: that element never runs twice.
  if (request.call) {
    // The push adds the offset to the current position as well as the stacked copy, so popping
    // after a failed jump lands behind the finished element. When the push is refused the index
    // has not moved, and the offset is added by hand below.
    const bool pushed = PushPosition(returnOffset) == 0;
    if (pushed && Jump(module.c_str(), label.c_str(), controlCalled) != 0) {
      PopPosition();
    } else if (!pushed) {
      current_.index += returnOffset;
    }
  } else if (Jump(module.c_str(), label.c_str(), 0) != 0) {
    current_.index += returnOffset;
  }
  localState_.RemoveAllElements();
  return 1;
}

// Looks for the label in the current block, then outwards through the callers' blocks. Returns 0
// when found and 1 when not.
int32_t NGLThread::JumpToLabel(const wchar_t *label, uint32_t control) {
  if (current_.block == nullptr) return 1;
  const SSystem::SString name = Wide(label);
  // Each frame the search looks past is left, found or not: a call to a label found nowhere
  // therefore pops past its own frame and ends the thread.
  int64_t index = NGLModule::FindLabel(current_.block, name);
  while (index < 0) {
    if (stack_.empty()) return 1;
    PopPosition();
    index = NGLModule::FindLabel(current_.block, name);
  }
  current_.index = index;
  // The bits are added to those the position has, while a jump into a named module replaces them.
  current_.control |= control;
  return 0;
}

bool NGLThread::RetainBlock(const NGLModule::CodeBlock *block) {
  if (block == nullptr || modules_ == nullptr) return false;
  return modules_->RetainModule(block->module);
}

void NGLThread::ReleaseBlock(const NGLModule::CodeBlock *block) {
  if (block != nullptr && modules_ != nullptr) modules_->ReleaseModule(block->module);
}

// Copies the current position onto the stack, leaving the thread where it is for a following jump.
// With index 4 and offset 1, both the copy and the current position end at 5. A refusal returns 1
// before anything has changed.
int32_t NGLThread::PushPosition(int64_t offset) {
  if (current_.block == nullptr) return 1;
  if (stack_.size() >= kMaxStackDepth) return 1;
  // Two positions now stand for this block, the current one and its copy, so a second use is
  // taken; PopPosition gives one back.
  RetainBlock(current_.block);
  current_.index += offset;
  stack_.push_back(current_);
  return 0;
}

int32_t NGLThread::PopPosition() {
  ReleaseBlock(current_.block);
  if (!stack_.empty()) {
    // The stacked position's use passes to the current one with the copy, so none is taken or
    // released here.
    current_ = stack_.back();
    stack_.pop_back();
  } else {
    current_.block = nullptr;
    current_.index = 0;
    status_ = statusHalt;
  }
  // The control bits belong to the position, so the flag that Interrupt reads must follow
  // whichever position is now current.
  interruptsDisabled_.store((current_.control & controlNoInterrupt) != 0, std::memory_order_relaxed);
  return 0;
}

// Pops up to and including the nearest position that has a bit of the mask, and so continues in
// the one that pushed it. If none has such a bit, every position is popped and the thread halts.
void NGLThread::ReturnTo(uint32_t mask) {
  while (true) {
    const bool met = (current_.control & mask) != 0;
    PopPosition();
    if (met || status_ == statusHalt) return;
  }
}

// Drops queued elements, pending interrupts and local state, then gives back the module use of
// each position by popping them one at a time.
void NGLThread::Halt() {
  ClearQueue();
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    interrupts_.clear();
  }
  localState_.RemoveAllElements();
  while (current_.block != nullptr || !stack_.empty()) PopPosition();
  status_ = statusHalt;
}

int32_t NGLThread::SetPosition(const NGLModule::CodeBlock *block, int64_t index, uint32_t control) {
  // The new use is taken before the old one is given back, so when both blocks belong to one
  // module its count does not drop to nothing in between.
  RetainBlock(block);
  ReleaseBlock(current_.block);
  current_ = CodePosition{block, index, control};
  interruptsDisabled_.store((control & controlNoInterrupt) != 0, std::memory_order_relaxed);
  return 0;
}

// Moves the current position and leaves the stack as it is when a module is named; without one the
// search in JumpToLabel may pop frames. Returns 1 on failure, and a failure with a named module
// leaves the position untouched.
int32_t NGLThread::Jump(const wchar_t *module, const wchar_t *label, uint32_t control) {
  if (module == nullptr || *module == 0) return JumpToLabel(label, control);
  if (modules_ == nullptr) return 1;
  NGLModule *target = modules_->AcquireModule(module);
  if (target == nullptr) return 1;
  const NGLModule::CodeBlock *block = target->FindBlock(target->GetCode());
  if (block == nullptr) {
    modules_->ReleaseModule(target);
    return 1;
  }
  int64_t start = 0;
  // FindLabel gives a negative number for a missing label, which becomes 0 here: a named module is
  // then entered at its first element, where JumpToLabel would fail.
  if (label != nullptr && *label != 0) start = std::max<int64_t>(NGLModule::FindLabel(block, Wide(label)), 0);
  // The acquired use is the position's: one use per position.
  ReleaseBlock(current_.block);
  current_ = CodePosition{block, start, control};
  interruptsDisabled_.store((control & controlNoInterrupt) != 0, std::memory_order_relaxed);
  return 0;
}

bool NGLThread::IsRetired() const { return kernel_ != nullptr && kernel_->IsRetired(this); }

// Each wait type has one bit of the mask. The type is reduced to its low five bits, so the shift
// stays in range: type 33 uses bit 1.
bool NGLThread::IsSkippable(int32_t waitType) const { return (skippable_ >> (static_cast<uint32_t>(waitType) & 31)) & 1; }
void NGLThread::PermitSkip(int32_t waitType) { skippable_ |= 1u << (static_cast<uint32_t>(waitType) & 31); }
void NGLThread::PermitSkipMask(uint32_t mask) { skippable_ |= mask; }
void NGLThread::ProhibitSkip(int32_t waitType) { skippable_ &= ~(1u << (static_cast<uint32_t>(waitType) & 31)); }
void NGLThread::ProhibitSkipMask(uint32_t mask) { skippable_ &= ~mask; }

int32_t NGLThread::Interrupt(const wchar_t *module, const wchar_t *label, bool call) {
  // Reads the atomic copy of the current position's bit, so a request can be refused without
  // taking the lock or touching the position. Returns 1 when refused, here or because the list is
  // full, and 0 when the request was added.
  if (interruptsDisabled_.load(std::memory_order_relaxed)) return 1;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (interrupts_.size() >= kMaxPendingInterrupts) return 1;
  interrupts_.push_back(InterruptRequest{Wide(module), Wide(label), call});
  return 0;
}

uint64_t NGLThread::GetPendingInterrupts() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return interrupts_.size();
}

// The bit is set on the current position alone. Returning to a caller brings back the caller's own
// setting through PopPosition.
void NGLThread::SetInterruptDisabled(bool disabled) {
  if (disabled) current_.control |= controlNoInterrupt;
  else current_.control &= ~static_cast<uint32_t>(controlNoInterrupt);
  interruptsDisabled_.store(disabled, std::memory_order_relaxed);
}

// Takes ownership in every case: an element refused because the queue is full is deleted here, so
// the caller must not use it after the call.
void NGLThread::QueueElement(NGLCode *element) {
  std::unique_ptr<NGLCode> owned(element);
  if (owned == nullptr || queue_.size() >= kMaxQueuedElements) return;
  queue_.push_back(std::move(owned));
}

void NGLThread::ClearQueue() {
  queue_.clear();
  queueCount_ = 0;
}

const wchar_t *NGLThread::GetCurrentModuleName() {
  if (current_.block == nullptr || current_.block->module == nullptr) return nullptr;
  return const_cast<SSystem::SString &>(current_.block->module->GetTitle()).GetWideCharArray();
}

// Removes the first entry whose tag equals the command's; further entries with the same tag stay.
void NGLThread::RemoveLocalState(const NGLCode *command) {
  const SSystem::SString tag = command != nullptr ? command->tag : SSystem::SString();
  for (uint32_t i = 0; i < localState_.GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = localState_.GetChildAt(i);
    if (child->type != SSystem::SXMLDocument::xmlTag || CompareUnits(child->tag, tag) != 0) continue;
    localState_.children.RemoveBetween(i, 1);
    return;
  }
}

void NGLThread::WritePosition(SSystem::SXMLDocument *element, const CodePosition &position) const {
  element->SetAttrInteger(L"ip", position.index);
  std::wstring control;
  for (const ControlName &entry : kControlNames) {
    if ((position.control & entry.bit) == 0) continue;
    if (!control.empty()) control += L' ';
    control += entry.name;
  }
  element->SetAttrString(L"ctrl", control.c_str());
  if (position.block == nullptr || position.block->module == nullptr) return;
  SSystem::SString name = position.block->module->GetName();
  element->SetAttrString(L"module", name.GetWideCharArray());
  // The block's place in its module is written as child numbers joined by commas, such as "0,2,1".
  std::wstring path;
  for (uint64_t step : position.block->path) {
    if (!path.empty()) path += L',';
    path += std::to_wstring(step);
  }
  element->SetAttrString(L"code_nest", path.c_str());
}

// The returned position holds a use of its module if its block was found, and the caller must keep
// or release it. In the other cases the block is null and no use is held.
NGLThread::CodePosition NGLThread::ReadPosition(SSystem::SXMLDocument *element) {
  CodePosition position;
  position.index = element->GetAttrInteger(L"ip", 0);
  position.control = ParseControl(element->GetAttrString(L"ctrl"));
  const SSystem::SString *module = element->FindAttrText(L"module");
  if (module == nullptr || modules_ == nullptr) return position;
  SSystem::SString name(*module);
  NGLModule *found = modules_->AcquireModule(name.GetWideCharArray());
  if (found == nullptr) return position;
  // The first number stands for the code element itself.
  SSystem::SXMLDocument *at = found->GetCode();
  // The added comma closes the last number. For "0,2,1" the first number is passed over, then the
  // walk goes to child 2 of the code element and to child 1 of that one.
  const std::wstring path = WideOf(element->GetAttrString(L"code_nest")) + L",";
  std::wstring number;
  bool first = true;
  for (wchar_t c : path) {
    if (c != L',') {
      number += c;
      continue;
    }
    if (!first && at != nullptr) {
      bool error = false;
      const int64_t step = SSystem::SString(number.c_str()).AsInteger(10, false, &error);
      // A step that is no number or out of range makes the place null, and it stays null for the
      // rest of the path.
      at = !error && step >= 0 && step < static_cast<int64_t>(at->GetChildCount()) ? at->GetChildAt(static_cast<uint32_t>(step))
                                                                                   : nullptr;
    }
    first = false;
    number.clear();
  }
  position.block = at != nullptr ? found->FindBlock(at) : nullptr;
  // Without a block ReleaseBlock could not find the module later, so the use acquired above is
  // given back now.
  if (position.block == nullptr) modules_->ReleaseModule(found);
  return position;
}

void NGLThread::WriteInstance(SSystem::SXMLDocument *element) const {
  if (value_.GetKind() == 1) {
    NGLScriptContext none;
    value_.WriteXML(scripting_ != nullptr ? *scripting_ : none, element);
  } else if (value_.GetKind() == 0) {
    Calmeth::CMContext::WriteObjectXML(value_.calmethObject, scripting_ != nullptr ? scripting_->calmeth : nullptr,
                                       element);
    element->SetAttrString(L"type", L"calmeth");
  }
}

// The type attribute picks the script engine: "sorvath" with its machine present takes the first
// branch, and the rest is read as a Calmeth object from the first tag child. A failed Calmeth load
// leaves a null object.
void NGLThread::ReadInstance(SSystem::SXMLDocument *element) {
  if (scripting_ == nullptr) return;
  if (element->GetAttrString(L"type").Compare(L"sorvath") == 0 && scripting_->GetSorvathMachine() != nullptr) {
    if (value_.GetKind() != 1) value_.AssignSorvath(Sorvath::LValue());
    value_.ReadXML(*scripting_, element, value_.GetSorvath() != nullptr && value_.GetSorvath()->m_pObject);
    return;
  }
  if (scripting_->calmeth == nullptr) return;
  SSystem::SXMLDocument *first = nullptr;
  for (uint32_t i = 0; first == nullptr && i < element->GetChildCount(); ++i) {
    if (element->GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) first = element->GetChildAt(i);
  }
  Calmeth::CMObject *loaded = first != nullptr ? Calmeth::CMContext::LoadObjectFromXML(scripting_->calmeth, first) : nullptr;
  value_.AssignCalmeth(loaded);
  // The load's own reference is given back after the value has been assigned, since releasing it
  // first could end the object.
  if (loaded != nullptr) scripting_->calmeth->ReleaseObject(loaded);
  // An exception left pending by the load would otherwise show up in whatever script runs next.
  if (scripting_->calmeth->GetPendingException() != nullptr) scripting_->calmeth->ClearPendingException();
}

int32_t NGLThread::SaveState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (element == nullptr) return 0;
  element->SetTag(L"thread");
  element->SetAttrInteger(L"tick", GetTick());
  if (status_ >= 0 && status_ <= 2) element->SetAttrString(L"status", kStatusNames[status_].name);
  else element->RemoveAttribute(L"status");
  element->SetAttrInteger(L"thread_id", threadId_);
  element->SetAttrInteger(L"suspended", suspendCount_);
  SSystem::SString name(name_);
  element->SetAttrString(L"name", name.GetWideCharArray());
  element->SetAttrHexInteger(L"skippable", skippable_);
  element->SetAttrInteger(L"frame_timeout", frameTimeout_);
  // The current position is written as the first "stack" element, which is how LoadState tells it
  // from the stacked ones.
  WritePosition(element->AddElement(L"stack"), current_);
  if (!queue_.empty()) {
    SSystem::SXMLDocument *microcodes = element->AddElement(L"microcodes");
    microcodes->SetAttrInteger(L"queue_count", queueCount_);
    for (const auto &queued : queue_) {
      SSystem::SXMLDocument *copy = microcodes->AddElement(nullptr);
      copy->CopyFrom(*queued);
    }
  }
  // Written from the top of the stack down. With A below B on the stack and C current, the
  // elements come out as C, B, A.
  for (size_t i = stack_.size(); i-- > 0;) WritePosition(element->AddElement(L"stack"), stack_[i]);
  if (!value_.IsNull()) WriteInstance(element->AddElement(L"instance"));
  SSystem::SXMLDocument *local = element->AddElement(L"local_storage");
  local->CopyFrom(localState_);
  local->SetTag(L"local_storage");
  return 0;
}

// Attributes that are absent keep the thread's present values. Positions are replaced once a
// "stack" element is met, and the queue once "microcodes" is.
int32_t NGLThread::LoadState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (element == nullptr) return 0;
  RestartAt(element->GetAttrInteger(L"tick", GetTick()));
  status_ = static_cast<int32_t>(element->GetAttrEnum(L"status", kStatusNames, status_));
  threadId_ = static_cast<int32_t>(element->GetAttrInteger(L"thread_id", threadId_));
  suspendCount_ = static_cast<int32_t>(element->GetAttrInteger(L"suspended", suspendCount_));
  name_ = element->GetAttrString(L"name", SSystem::SString(name_).GetWideCharArray());
  skippable_ = static_cast<uint32_t>(element->GetAttrHexInteger(L"skippable", skippable_));
  frameTimeout_ = element->GetAttrInteger(L"frame_timeout", frameTimeout_);
  bool first = true;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = element->GetChildAt(i);
    if (child->type != SSystem::SXMLDocument::xmlTag) continue;
    if (SSystem::IsXmlTag(child, L"stack")) {
      if (first) {
        // The saved positions replace whatever this thread held, uses given back.
        for (const CodePosition &position : stack_) ReleaseBlock(position.block);
        stack_.clear();
        // The saved position is read while the old one still holds its use, so a module that both
        // share stays in use throughout.
        const CodePosition read = ReadPosition(child);
        ReleaseBlock(current_.block);
        current_ = read;
        first = false;
      } else if (stack_.size() < kMaxStackDepth) {
        // Inserting at the bottom undoes the order of saving: B goes in first, then A below it.
        stack_.insert(stack_.begin(), ReadPosition(child));
      }
    } else if (SSystem::IsXmlTag(child, L"microcodes")) {
      ClearQueue();
      for (uint32_t k = 0; k < child->GetChildCount(); ++k) {
        auto *copy = new NGLCode;
        copy->CopyFrom(*child->GetChildAt(k));
        // The queue now owns the copy, or has deleted it if the saved list was longer than the
        // limit.
        QueueElement(copy);
      }
      // Set after the loop because ClearQueue has reset it. It tells Advance whether the front
      // element had already been handed out when the state was saved.
      queueCount_ = queue_.empty() ? 0 : child->GetAttrInteger(L"queue_count", 0);
    } else if (SSystem::IsXmlTag(child, L"instance")) {
      ReadInstance(child);
    } else if (SSystem::IsXmlTag(child, L"local_storage")) {
      localState_.CopyFrom(*child);
      localState_.SetTag(L"local_storage");
    }
  }
  // The current position was assigned directly above, so the atomic copy of its interrupt bit has
  // to be brought up to date here.
  interruptsDisabled_.store((current_.control & controlNoInterrupt) != 0, std::memory_order_relaxed);
  return 0;
}

// Makes the task on first use and keeps it in task_ for later calls. Returns null while there is
// no kernel or no Sorvath machine.
Sorvath::LTaskObj *NGLThread::GetTask() {
  if (!task_ && kernel_ != nullptr) {
    if (Sorvath::LVirtualMachine *vm = kernel_->GetSorvathMachine()) {
      task_ = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
    }
  }
  return static_cast<Sorvath::LTaskObj *>(task_.Get());
}

// Looks at task_ directly, so asking does not create a task. A thread without a task, or whose
// task has no function or has finished, is at rest.
bool NGLThread::IsAtRest() {
  auto *task = static_cast<Sorvath::LTaskObj *>(task_.Get());
  return task == nullptr || !task->m_pFunction || task->IsFinished();
}

namespace {

// Compiled for the class of "this": the thread's own Sorvath object, else the kernel default's.
bool CompileFor(Sorvath::LInstantEvaluator &evaluator, NGLKernel *kernel, const NGLScriptValue &value,
                const SSystem::SString &text, bool statements) {
  const NGLScriptValue *self = &value;
  if (self->GetSorvath() == nullptr || !self->GetSorvath()->m_pObject) self = &kernel->GetDefaultValue();
  Sorvath::LClass *scope = self->GetSorvath() != nullptr && self->GetSorvath()->m_pObject
                               ? self->GetSorvath()->m_pObject->GetClass()
                               : nullptr;
  std::u32string units;
  for (uint32_t i = 0; i < text.GetLength(); ++i) units += static_cast<char32_t>(text.GetText()[i]);
  const bool compiled = statements ? evaluator.CompileStatements(units.c_str(), scope, 0, nullptr)
                                   : evaluator.CompileExpression(units.c_str(), scope, 0, nullptr);
  // The error is traced here, and both callers store the evaluator whatever the result. Faulty
  // text is thus reported when it is compiled, not again each time it is fetched from the cache.
  if (!compiled) kernel->TraceError(SSystem::SString(evaluator.message).GetWideCharArray());
  return compiled;
}

}  // namespace

// Returns the compiled form of an expression, compiling it the first time its text is seen. Null
// means there is no kernel or machine; text that fails to compile still gives an evaluator.
Sorvath::LInstantEvaluator *NGLThread::GetSorvathEvaluator(const wchar_t *text) {
  if (kernel_ == nullptr || kernel_->GetSorvathMachine() == nullptr) return nullptr;
  const SSystem::SString key(text != nullptr ? text : L"");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The list is kept sorted by text. The search gives the matching entry or the place where a new
  // one must go to keep that order.
  auto place = std::lower_bound(expressions_.begin(), expressions_.end(), key,
                                [](const auto &entry, const SSystem::SString &k) { return CompareUnits(entry.first, k) < 0; });
  if (place != expressions_.end() && CompareUnits(place->first, key) == 0 && place->second) return place->second.get();
  auto evaluator = std::make_unique<Sorvath::LInstantEvaluator>(kernel_->GetSorvathMachine());
  CompileFor(*evaluator, kernel_, value_, key, false);
  Sorvath::LInstantEvaluator *made = evaluator.get();
  if (place != expressions_.end() && CompareUnits(place->first, key) == 0) place->second = std::move(evaluator);
  else expressions_.emplace(place, key, std::move(evaluator));
  return made;
}

// Caches by the address of the string, which spares comparing long texts during the search. The
// thread owns the evaluator it returns.
Sorvath::LInstantEvaluator *NGLThread::GetStatementEvaluator(const SSystem::SString *text) {
  if (kernel_ == nullptr || kernel_->GetSorvathMachine() == nullptr || text == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto place = std::lower_bound(statements_.begin(), statements_.end(), text,
                                [](const StatementEntry &entry, const SSystem::SString *k) { return entry.address < k; });
  const bool sameAddress = place != statements_.end() && place->address == text;
  // An address alone proves nothing, as the string there may have changed or another may have
  // taken its place. The stored copy of the text must match too.
  if (sameAddress && place->evaluator && CompareUnits(place->text, *text) == 0) return place->evaluator.get();
  auto evaluator = std::make_unique<Sorvath::LInstantEvaluator>(kernel_->GetSorvathMachine());
  CompileFor(*evaluator, kernel_, value_, *text, true);
  Sorvath::LInstantEvaluator *made = evaluator.get();
  if (sameAddress) {
    place->text = *text;
    // This destroys the evaluator compiled from the earlier text, so a pointer to it must not be
    // kept across a call with the same address and new text.
    place->evaluator = std::move(evaluator);
  } else {
    statements_.insert(place, StatementEntry{text, *text, std::move(evaluator)});
  }
  return made;
}

}  // namespace SellundraGL
