/*
 * Owns the script threads and passes events to the attached processors, which it holds as plain
 * pointers. The thread lists are guarded by lock_, a recursive mutex, so a command run during a
 * walk may add, retire or clear threads; those taken away meanwhile wait in retired_ so that
 * running code keeps a live object. The script machines that a stop must reach are guarded by a
 * separate mutex, stopTargetsLock_. Saving writes the threads and then one element per processor,
 * tagged with its name, by which loading finds it again.
 */
#include "scenario/kernel/ngl_kernel.h"

#include <algorithm>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/platform/trace.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

BSL_IMPLEMENT_CREATABLE_CLASS(NGLKernel, "SellundraGL::NGLKernel", NGLKernel::Create, NGLObject)

namespace {

const MovenaGL::MGLClassRegistration kKernelRegistration(NGLKernel::kClassRecord);

// Null counts as the empty name.
bool SameName(const SSystem::SString &name, const wchar_t *text) {
  const SSystem::SString other(text != nullptr ? text : L"");
  return CompareUnits(name, other) == 0;
}

}  // namespace

NGLKernel::~NGLKernel() { Clear(); }

template <class Visit>
void NGLKernel::WalkThreads(Visit visit) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ListedWalk listed(*this);
  Walk &walk = listed.walk;
  // Threads appended while walking are visited; a clear moves the walk back.
  while (walk.next < threads_.size()) {
    // The index moves on before the visit, which RetireThread relies on. Walking A, B, C, the
    // index is 2 while B is visited; if B retires, it drops to 1, where C now stands.
    NGLThread *thread = threads_[walk.next++].get();
    visit(thread);
  }
}

template <class Call>
void NGLKernel::EachProcessor(Call call) {
  // By place, the list looked at again after each call: a hook may clear the kernel (a host
  // callback going back to its title), which ends the pass.
  for (size_t i = 0; i < processors_.size(); ++i) call(processors_[i]);
}

void NGLKernel::DeleteAllThreads() {
  // Declared outside the locked block, so threads not kept in retired_ are destroyed after the
  // lock taken here is let go.
  std::vector<std::unique_ptr<NGLThread>> dropped;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    runningThread_ = nullptr;
    dropped.swap(threads_);
    // A walk in progress goes on from the start of the new list and so visits threads added after
    // the clear.
    for (Walk *walk : walks_) walk->next = 0;
    // A step may be running one of them (a command that loads or clears): kept with the retired
    // ones, so that it finishes its command on a live thread.
    if (!walks_.empty()) {
      for (auto &thread : dropped) retired_.push_back(std::move(thread));
    }
  }
}

// Moves ownership to retired_, so pointers to the thread stay valid for now. A thread that is not
// in the list is ignored.
void NGLKernel::RetireThread(NGLThread *thread) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (size_t i = 0; i < threads_.size(); ++i) {
    if (threads_[i].get() != thread) continue;
    retired_.push_back(std::move(threads_[i]));
    threads_.erase(threads_.begin() + static_cast<int64_t>(i));
    // Running walks neither skip nor repeat a thread.
    for (Walk *walk : walks_) {
      if (walk->next > i) --walk->next;
    }
    return;
  }
}

// Compares addresses without looking into the thread, so the pointer may be one whose thread is
// already gone.
bool NGLKernel::IsRetired(const NGLThread *thread) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return std::any_of(retired_.begin(), retired_.end(), [&](const auto &held) { return held.get() == thread; });
}

void NGLKernel::Clear() {
  DeleteAllThreads();
  {
    // Declared before the lock guard, so it is destroyed after it: the threads are freed once this
    // hold on the lock has ended.
    std::vector<std::unique_ptr<NGLThread>> retired;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // While a step runs, one of them may be the thread whose command cleared: the step's end.
    if (walks_.empty()) retired.swap(retired_);
  }
  std::vector<NGLEpicFuncProcessor *> processors;
  // The list is emptied before the hooks run, so a hook that calls Clear again finds no processors
  // and none is told twice. Passes of EachProcessor in progress end for the same reason.
  processors.swap(processors_);
  for (NGLEpicFuncProcessor *processor : processors) processor->OnKernelClear();
  modules_ = nullptr;
  defaultValue_.Clear();
  Sorvath::LObjPtr sorvathObject;  // let go after the lock: its release may run script code
  {
    // RequestStop takes the same mutex, so it sees the script targets either all set or all gone.
    std::lock_guard<std::mutex> hold(stopTargetsLock_);
    scripting_.language = -1;
    scripting_.calmeth = nullptr;
    sorvathObject = std::move(scripting_.sorvathObject);
    scripting_.sorvathObject = Sorvath::LObjPtr();
    calmeth_ = nullptr;
  }
}

// The machine set here is the one RequestStop prefers; null makes it fall back to the machine of
// the scripting context.
void NGLKernel::SetCalmethMachine(Calmeth::CMVirtualMachine *machine) {
  std::lock_guard<std::mutex> hold(stopTargetsLock_);
  calmeth_ = machine;
}

void NGLKernel::AttachProcessor(NGLEpicFuncProcessor *processor) {
  if (processor == nullptr) return;
  // The kernel does not take ownership: Clear drops the pointers without deleting. The order of
  // attaching is the order in which hooks run and in which FindProcessor searches.
  processors_.push_back(processor);
  processor->SetKernel(this);
}

void NGLKernel::SuspendAll() {
  WalkThreads([](NGLThread *thread) { thread->Suspend(); });
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // A count and not a flag, so nested suspensions each need their own ResumeAll. It is saved with
  // the threads.
  ++suspended_;
}

void NGLKernel::ResumeAll() {
  WalkThreads([](NGLThread *thread) { thread->Resume(); });
  std::lock_guard<std::recursive_mutex> hold(lock_);
  --suspended_;
}

NGLThread *NGLKernel::CreateThread(const wchar_t *module, const wchar_t *label, const NGLScriptValue &value,
                                   const wchar_t *name) {
  auto thread = std::make_unique<NGLThread>(modules_, value);
  thread->SetName(SSystem::SString(name != nullptr ? name : L""));
  thread->SetKernel(this, &scripting_);
  // A failed jump leaves the thread with nothing to run; it is not reported.
  thread->Jump(module, label, NGLThread::controlThread);
  NGLThread *made = thread.get();
  // AddThread owns the thread from here on and has already destroyed it when it refuses, so the
  // pointer kept above is returned only on success.
  return AddThread(thread.release()) == 0 ? made : nullptr;
}

// Takes ownership in every case: a thread refused because the list is full is deleted. Returns 0
// when added, 1 for null or a full list.
int32_t NGLKernel::AddThread(NGLThread *thread) {
  std::unique_ptr<NGLThread> owned(thread);
  if (owned == nullptr) return 1;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (threads_.size() >= kMaxThreads) return 1;
  // A refused thread uses up no id, as the number is taken after the limit check. After 2147483647
  // the ids go on from -2147483648 up to -1.
  const int32_t id = nextThreadId_;
  owned->SetThreadId(id);
  // Counted in unsigned arithmetic: after -1 comes 100, so ids never come back to 0.
  nextThreadId_ = id == -1 ? 100 : static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
  owned->SetKernel(this, &scripting_);
  threads_.push_back(std::move(owned));
  return 0;
}

// The lock covers only the search. The pointer returned is not owned by the caller and lasts only
// as long as the kernel keeps the thread.
NGLThread *NGLKernel::FindThreadById(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto &thread : threads_) {
    if (thread->GetThreadId() == id) return thread.get();
  }
  return nullptr;
}

// Names need not be unique: the first match in list order wins. Null finds the first thread
// without a name.
NGLThread *NGLKernel::FindThreadByName(const wchar_t *name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto &thread : threads_) {
    if (SameName(thread->GetName(), name)) return thread.get();
  }
  return nullptr;
}

uint64_t NGLKernel::GetThreadCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return threads_.size();
}

NGLThread *NGLKernel::GetThreadAt(uint64_t index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Null beyond the end, since the list may have shrunk after the caller asked for the count.
  return index < threads_.size() ? threads_[index].get() : nullptr;
}

void NGLKernel::ResetProcessors() {
  EachProcessor([](NGLEpicFuncProcessor *processor) { processor->Reset(); });
}

void NGLKernel::FadeOutAll(int64_t timeMs) {
  EachProcessor([&](NGLEpicFuncProcessor *processor) { processor->FadeOutAll(timeMs); });
}

void NGLKernel::ReleaseAll() {
  EachProcessor([](NGLEpicFuncProcessor *processor) { processor->ReleaseAll(); });
}

bool NGLKernel::IsSkipRequested(int32_t waitType) {
  // Stops at the first processor that agrees, so those after it are not asked; CheckWaitSkip
  // cannot count on being called.
  for (size_t i = 0; i < processors_.size(); ++i) {
    if (processors_[i]->CheckWaitSkip(waitType)) return true;
  }
  return false;
}

void NGLKernel::ConsumeSkipRequest(int32_t waitType) {
  EachProcessor([&](NGLEpicFuncProcessor *processor) { processor->OnWaitEnd(waitType); });
}

int64_t NGLKernel::ScaleEffectTime(int64_t timeMs, int32_t waitType) {
  // The results are chained: if the first processor turns 1000 into 500, the second is given 500.
  // Without processors the time comes back unchanged.
  EachProcessor([&](NGLEpicFuncProcessor *processor) { timeMs = processor->ScaleEffectTime(timeMs, waitType); });
  return timeMs;
}

namespace {

// The text on the system trace and, when there is one, to the error tracer: an error as one.
void TellKernelText(SSystem::SParserErrorInterface *tracer, const SSystem::SString &message, bool error) {
  SSystem::SByteArray bytes;
  const char *utf8 = message.GetUTF8(bytes);
  // The text goes in as an argument, not as the format, so percent signs in a script message are
  // printed as they are.
  SSystem::Trace("%s", utf8 != nullptr ? utf8 : "");
  if (tracer == nullptr) return;
  SSystem::SStringParser empty;
  SSystem::SString text(message);
  if (error) {
    tracer->ReportError(&empty, text.GetWideCharArray());
  } else {
    tracer->ReportWarning(&empty, text.GetWideCharArray());
  }
}

}  // namespace

void NGLKernel::Trace(const wchar_t *text) { TellKernelText(tracer_, SSystem::SString(text != nullptr ? text : L""), false); }

void NGLKernel::TraceError(const wchar_t *text) {
  const std::wstring placed = GetErrorPlace() + (text != nullptr ? text : L"");
  TellKernelText(tracer_, SSystem::SString(placed.c_str()), true);
}

std::wstring NGLKernel::GetErrorPlace() {
  NGLThread *thread = runningThread_;
  // A queued command is not the one the position names.
  if (thread == nullptr || thread->GetQueueLength() != 0) return {};
  const NGLThread::CodePosition &at = thread->GetPosition();
  // The position may have no block, or an index outside the block's commands, so each link is
  // checked before the child is fetched.
  if (at.block == nullptr || at.block->element == nullptr || at.block->module == nullptr || at.index < 0 ||
      at.index >= static_cast<int64_t>(at.block->element->GetChildCount())) {
    return {};
  }
  const SSystem::SXMLDocument *command = at.block->element->GetChildAt(static_cast<uint32_t>(at.index));
  if (command == nullptr || command->line <= 0) return {};
  const auto wide = [](const SSystem::SString &text) {
    return text.GetLength() != 0 ? std::wstring(SSystem::SString(text).GetWideCharArray()) : std::wstring();
  };
  return wide(sourcePrefix_) + wide(at.block->module->GetName()) + L":" + std::to_wstring(command->line) + L": ";
}

void NGLKernel::ReportException(Sorvath::LObject *exception) {
  if (exception == nullptr) return;
  Sorvath::LString text;
  exception->ToString(text);
  std::wstring message = L"exception: ";
  // The cast relies on wchar_t being as wide as the units of LString.
  message.append(reinterpret_cast<const wchar_t *>(text.c_str()), text.GetLength());
  message += L"\n";
  // Other objects can be thrown as well; they are reported by their text alone, without a source
  // location.
  if (auto *thrown = dynamic_cast<Sorvath::LExceptionObj *>(exception)) {
    Sorvath::LString file;
    Sorvath::LExceptionObj::SourceLocation where;
    if (thrown->GetSourceLocation(file, where)) {
      message += L"  thrown from '";
      message.append(reinterpret_cast<const wchar_t *>(file.c_str()), file.GetLength());
      message += L"' at line " + std::to_wstring(where.line) + L"\n";
    }
  }
  TraceError(message.c_str());
}

void NGLKernel::RequestStop() {
  // The flag is set before any machine is told. lock_ is not taken, because a walk holds it during
  // each visit and the stop would have to wait for the running step.
  stopRequested_.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> hold(stopTargetsLock_);
  Calmeth::CMVirtualMachine *machine = calmeth_;
  if (machine == nullptr && scripting_.calmeth != nullptr) machine = scripting_.calmeth->GetMachine();
  if (machine != nullptr) machine->RequestStop();
  // Sorvath evaluations run as engine calls of their machine: its stop reaches them the same way.
  if (Sorvath::LVirtualMachine *sorvath = GetSorvathMachine()) sorvath->RequestStop();
}

bool NGLKernel::IsAtRest() {
  // With thread saving off, SaveState leaves the threads out, so what they are doing does not
  // matter.
  if (threadSavingOff_) return true;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (auto &thread : threads_) {
    if (!thread->IsAtRest()) return false;
  }
  return true;
}

NGLEpicFuncProcessor *NGLKernel::FindProcessor(const BSLClassRecord *cls) {
  for (NGLEpicFuncProcessor *processor : processors_) {
    // A processor of a derived class matches too; the first one attached wins.
    if (processor->IsKindOf(cls)) return processor;
  }
  return nullptr;
}

int32_t NGLKernel::SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) {
  if (element == nullptr) return 0;
  if (!threadSavingOff_) {
    SSystem::SXMLDocument *threads = element->ProvideElement(SSystem::SXMLDocument::xmlTag, L"threads");
    threads->SetAttrInteger(L"next_thread_id", nextThreadId_);
    threads->SetAttrInteger(L"suspended", suspended_);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A plain loop over the list: saving a thread must not add or remove threads.
    for (auto &thread : threads_) thread->SaveState(threads->AddElement(L"thread"), kernel);
  }
  for (NGLEpicFuncProcessor *processor : processors_) {
    SSystem::SXMLDocument *state = element->AddElement(nullptr);
    processor->SaveState(state, kernel);
    // Set after the processor has written its state, so the tag is the name LoadState looks for,
    // even if the processor changed it.
    state->SetTag(processor->GetProcessorName());
  }
  return 0;
}

int32_t NGLKernel::LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) {
  if (element == nullptr) return 0;
  if (!threadSavingOff_) {
    SSystem::SXMLDocument *threads = element->FindElement(SSystem::SXMLDocument::xmlTag, L"threads");
    // The present threads go even when the saved state has no thread element.
    DeleteAllThreads();
    if (threads != nullptr) {
      // Attributes that are absent leave the present counters as they are.
      nextThreadId_ = static_cast<int32_t>(threads->GetAttrInteger(L"next_thread_id", nextThreadId_));
      suspended_ = static_cast<int32_t>(threads->GetAttrInteger(L"suspended", suspended_));
      for (uint32_t i = 0; i < threads->GetChildCount(); ++i) {
        SSystem::SXMLDocument *saved = threads->GetChildAt(i);
        if (!SSystem::IsXmlTag(saved, L"thread")) continue;
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (threads_.size() >= kMaxThreads) break;
        // AddThread is bypassed here, since it would give the thread a new id and advance the
        // counter just restored. Its limit is therefore checked separately, and saved threads
        // beyond it are dropped.
        auto thread = std::make_unique<NGLThread>(modules_, NGLScriptValue());
        thread->SetKernel(this, &scripting_);
        thread->LoadState(saved, kernel);
        threads_.push_back(std::move(thread));
      }
    }
  }
  for (NGLEpicFuncProcessor *processor : processors_) {
    const wchar_t *name = processor->GetProcessorName();
    SSystem::SXMLDocument *state = element->FindElement(SSystem::SXMLDocument::xmlTag, name != nullptr ? name : L"");
    // A processor without a saved element keeps its present state.
    if (state != nullptr) processor->LoadState(state, kernel);
  }
  return 0;
}

void NGLKernel::OnLoaded(NGLKernel *kernel) {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Threads are told before processors. The hooks must not change the thread list, as this loop,
    // unlike WalkThreads, does not follow changes.
    for (auto &thread : threads_) thread->OnLoaded(kernel);
  }
  for (NGLEpicFuncProcessor *processor : processors_) processor->OnLoaded(kernel);
}

}  // namespace SellundraGL
