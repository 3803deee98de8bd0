/*
 * Gives tests a working script context: a temporary folder tree, an object stack and pools, saving
 * and loading of objects, and script threads. Function entries, image objects, steps and recorded
 * calls are reached through `creator_`, which CreateThreadContext hands on, so thread contexts
 * share one set. Execute loops on `runState`; SetExecutionState, which other threads may call,
 * changes it and signals `stateEvent` to wake a suspended loop. Where hooks are given,
 * instructions and state changes go through them first, and the Base methods do the plain work.
 * Released objects move into pools by kind, from which TakeTemporary hands them out again.
 */
#include "tests/lindrel/runtime/support/context_double.h"

#include <cstdlib>
#include <filesystem>

#include "base/bsl_file_object.h"
#include "base/e_wide_string.h"
#include "base/saved_object_text.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/naked/naked_text.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/core/runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "system/thread/s_critical_section.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"

namespace {
// Raised in the processor status by each SetBaseExecutionState call, even if the state stays the
// same.
constexpr uint32_t kStateChangedBit = 0x20000000;
}  // namespace

TestContainer::~TestContainer() { elements.DeleteAll(); }

// The sign is tested before the cast, because -1 would turn into index 4294967295.
BVSObject *TestContainer::GetElementAt(int32_t index) {
  return index >= 0 ? elements.GetAt(static_cast<uint32_t>(index)) : nullptr;
}

// Null means the value was not stored, so the caller still owns it. Storing a null value also
// returns null and can't be told from a refusal.
BVSObject *TestContainer::SetElementAt(int32_t index, BVSObject *value) {
  if (index < 0 || !elements.SetAt(static_cast<uint32_t>(index), value)) return nullptr;
  return value;
}

// Goes down into each child before setting its parent. Empty slots are skipped but still count, so
// a child is given its real position.
void TestContainer::LinkChildren() {
  for (uint32_t i = 0; i < elements.count; ++i) {
    if (elements.items[i] == nullptr) continue;
    elements.items[i]->LinkChildren();
    elements.items[i]->SetParent(this, static_cast<int32_t>(i));
  }
}

ContextDouble::ContextDouble(bool withDiscRoot) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/script_runtime_test_XXXXXX";
  root_ = mkdtemp(pattern);
  SSystem::SystemPaths paths;
  paths.storage_root = root_ + "/storage";
  paths.local_root = root_ + "/local";
  paths.game_root = root_ + "/game";
  if (withDiscRoot) paths.disc_root = root_ + "/disc";
  // The disc folder is created in any case; `withDiscRoot` only decides whether the system is told
  // about it.
  for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root,
                                    root_ + "/disc"}) {
    std::filesystem::create_directories(folder);
  }
  // Has to be decided before the runtime is started below. A context that finds the runtime
  // already started leaves the configured paths alone, and its destructor doesn't finalize the
  // system.
  ownsSystem_ = BVSMovena2::Runtime().startCount.load() == 0;
  if (ownsSystem_) SSystem::ConfigureSystemPaths(paths);
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  BVSRuntime::EnableObjectLinkMutex(true);
  MakeEvents();
  // A real image with nothing in it: what a restored callback looks up there is simply absent.
  ownImage_ = std::make_unique<BVSExecutionImage>();
  image_ = ownImage_.get();
}

// Objects go first, while the image and the runtime they may use still exist. The image, the
// runtime, the system and the folders follow in that order.
ContextDouble::~ContextDouble() {
  localStack.Clear();
  argumentArray.DeleteElements();
  ReleaseReturnValue();
  stack.elements.DeleteAll();
  globals.elements.DeleteAll();
  arguments.elements.DeleteAll();
  // Emptied after ReleaseReturnValue, which may have just put the return value into one of these
  // pools.
  for (auto &[kind, pool] : pools_) {
    for (BVSObject *object : pool) delete object;
  }
  image_ = nullptr;
  ownImage_.reset();
  BVSRuntime::FinalizeScriptRuntime();
  if (ownsSystem_) SSystem::Finalize();
  // The constructor for thread contexts makes no folder, so they have nothing to remove.
  if (!root_.empty()) std::filesystem::remove_all(root_);
}

// Hands out the object released last and gives up ownership of it. Null means the pool is empty
// and the caller has to make a new one.
BVSObject *ContextDouble::TakeTemporary(int32_t kind) {
  auto &pool = pools_[kind];
  if (pool.empty()) return nullptr;
  BVSObject *object = pool.back();
  pool.pop_back();
  return object;
}

// Takes ownership. After recycling, the object is deleted if its kind isn't pooled or its pool
// already holds kPoolLimit objects; otherwise it is kept for TakeTemporary.
void ContextDouble::ReleaseTemporary(BVSObject *object) {
  if (object == nullptr) return;
  object->Recycle(this);
  if (!BVSKind::IsPooled(object->GetKind()) || pools_[object->GetKind()].size() >= kPoolLimit) {
    object->NotifyReferences(this);
    delete object;
    return;
  }
  {
    BVSRuntime::ObjectLinkLock lock;
    // A pooled object lives on, so references to the old value must be cut before somebody else
    // gets it. The qualified call runs the base class version even where a class overrides it.
    object->BVSObject::DetachReferences(object);
  }
  pools_[object->GetKind()].push_back(object);
}

void ContextDouble::PushObject(BVSObject *object) { stack.elements.Add(object); }

// Passes ownership to the caller. The slot is cleared so that no pointer to the object stays
// behind the lowered count.
BVSObject *ContextDouble::Pop() {
  if (stack.elements.count == 0) return nullptr;
  BVSObject *top = stack.elements.items[--stack.elements.count];
  stack.elements.items[stack.elements.count] = nullptr;
  return top;
}

size_t ContextDouble::PoolSize(int32_t kind) const {
  // Looks up with find because operator[] would add an empty pool and can't be used in a const
  // method.
  auto it = pools_.find(kind);
  return it == pools_.end() ? 0 : it->second.size();
}

// The default is used when the list is too short, the argument is null or its references lead
// nowhere; with two arguments, number 2 gets the default. Only an object that can't be turned into
// text is an error.
const char *ContextDouble::GetStringArgument(EWideString &out, const ObjectList &list,
                                             uint32_t number, const wchar_t *defaultText) {
  BVSObject *object = number < list.count ? FollowReferences(list.items[number]) : nullptr;
  if (object == nullptr) {
    out = defaultText != nullptr ? defaultText : L"";
    return nullptr;
  }
  if (object->ToString(&out) != nullptr) {
    return "文字列型引数に不正な型のオブジェクトが渡されました。";
  }
  return nullptr;
}

// Null for an unknown name is the signal that ReadObject turns into its own error message.
BVSObject *ContextDouble::CreateObject(const wchar_t *typeName) {
  const std::wstring name = typeName != nullptr ? typeName : L"";
  if (name == L"Thread") return new BVSThread(this);
  if (name == L"ThreadEvent") return new BVSThreadEvent();
  if (name == L"ThreadMutex") return new BVSThreadMutex();
  return nullptr;
}

// Writes one kind byte, a type name for kind 0 only, and then the object's own body. A null object
// is the single byte 255. ReadObject relies on this order.
const char *ContextDouble::WriteObject(BSLFileObject *file, BVSObject *object) {
  if (object != nullptr) object->LinkChildren();
  const uint8_t kind = object != nullptr ? static_cast<uint8_t>(object->GetKind()) : 255;
  if (file->Write(&kind, 1) != 1) return "オブジェクトの保存に失敗しました。";
  if (object == nullptr) return nullptr;
  if (kind == 0 && !file->WriteWideString(EWideString(object->GetTypeName()))) {
    return "Object type name write failed";
  }
  return object->Serialize(file, this);
}

// On failure the place stays null: it's cleared first and set only once the whole body has been
// read. On success the caller owns the object, and a saved null counts as success.
const char *ContextDouble::ReadObject(BSLFileObject *file, BVSObject **place) {
  *place = nullptr;
  uint8_t kind = 0;
  if (file->Read(&kind, 1) != 1) return "オブジェクトの読み込みに失敗しました。";
  BVSObject *object = nullptr;
  switch (kind) {
    case 255: return nullptr;
    case BVSKind::kReference: object = new BVSReference(); break;
    case BVSKind::kArray: object = new BVSArray(); break;
    case BVSKind::kHash: object = new BVSHash(); break;
    case BVSKind::kPointer: object = new BVSPointer(); break;
    case BVSKind::kBuffer: object = new BVSBuffer(); break;
    case BVSKind::kPointerReference: object = new BVSPointerReference(); break;
    case BVSKind::kInteger: object = new BVSInteger(); break;
    case BVSKind::kReal: object = new BVSReal(); break;
    case BVSKind::kString: object = new BVSString(); break;
    // The kind byte doesn't say which class to make, so the name must be read without error before
    // CreateObject is asked.
    case BVSKind::kByName: {
      SavedObjectReader reader{file, 0};
      EWideString name = reader.ReadText();
      if (reader.error != 0) return "Object type name read failed";
      object = CreateObject(name.GetText());
      if (object == nullptr) return "オブジェクトを生成できませんでした。";
      break;
    }
    default: return "オブジェクトの型が不正です。";
  }
  // A partly loaded object was never handed out, so it's deleted here.
  if (const char *message = object->Deserialize(file, this)) {
    delete object;
    return message;
  }
  *place = object;
  return nullptr;
}

// Equal texts give the same pointer, and null counts as the empty text. Each string has its own
// allocation, so earlier pointers stay valid as the table grows.
const wchar_t *ContextDouble::FindNamedString(const wchar_t *text) {
  auto &slot = named_[text != nullptr ? text : L""];
  if (!slot) slot = std::make_unique<std::wstring>(text != nullptr ? text : L"");
  return slot->c_str();
}

bool ContextDouble::ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) {
  return BVSNaked::ReadTextZ(out, object, offset);
}
bool ContextDouble::ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                                    uint32_t count) {
  return BVSNaked::ReadText(out, object, offset, count);
}
const char *ContextDouble::CallNativeByName(const wchar_t *, BVSObject *, uint32_t) {
  return "関数が見つかりません。";
}

// Only classes 1, 3 and 6 have a container here. Class 7 is answered entry by entry in
// GetHeapEntry.
BVSObject *ContextDouble::GetStorageRoot(int32_t storageClass) {
  switch (storageClass) {
    case 1: return &stack;
    case 3: return &globals;
    case 6: return &arguments;
    default: return nullptr;
  }
}

BVSMovena2::Object *ContextDouble::GetHeapEntry(int32_t storageClass, uint32_t index) {
  return storageClass == 7 && index < heap.size() ? heap[index] : nullptr;
}

// Compares pointers and not values, and returns the lowest position, or -1 if the object isn't on
// the stack.
int32_t ContextDouble::ObjectStackIndex(const BVSObject *object) {
  for (uint32_t i = 0; i < stack.elements.count; ++i) {
    if (stack.elements.items[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

// These are pointers into this context and must not be used after it is gone.
BVSContextServices::StopFields ContextDouble::GetStopFields() {
  return {&abortFlag, &processor, &waitAbortEvent, &stateEvent};
}

// ---- Script threads ----

ContextDouble::ContextDouble(ContextDouble *creator, ThreadHooks *hooks)
    : creator_(creator), hooks_(hooks) {
  // Balances the FinalizeScriptRuntime call in the destructor, which thread contexts run as well.
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  MakeEvents();
}

void ContextDouble::MakeEvents() {
  waitAbortEvent.kind = 0;
  idleEvent.kind = 0;
  stateEvent.kind = 0;
  // Execute waits on this event without ever resetting it, unlike `idleEvent`, so it depends on
  // `manualReset` being 0.
  stateEvent.manualReset = 0;
}

BVSContextServices *ContextDouble::CreateThreadContext(ThreadHooks *hooks) {
  // Passes on `creator_` and not `this`, so a thread started by another thread still uses the same
  // functions and call list.
  return new ContextDouble(creator_, hooks);
}

// The image is only borrowed. The stack is emptied so that nothing is left from an earlier run.
BVSRuntime::LegacyResult ContextDouble::InitializeContext(BVSExecutionImage *image) {
  image_ = image;
  stack.elements.DeleteAll();
  return {};
}

void ContextDouble::ReleaseContext() { stack.elements.DeleteAll(); }

// Finds nothing until an image is set, even if the name is registered. On failure `entry` is left
// untouched.
bool ContextDouble::FindFunctionEntry(const wchar_t *name, uint32_t *entry) {
  if (image_ == nullptr || name == nullptr) return false;
  auto it = creator_->functions.find(name);
  if (it == creator_->functions.end()) return false;
  *entry = it->second;
  return true;
}

BVSMovena2::Object *ContextDouble::GetImageObject(uint32_t selector) {
  if (image_ == nullptr) return nullptr;
  auto it = creator_->imageObjects.find(selector);
  return it == creator_->imageObjects.end() ? nullptr : it->second;
}

// Runs nothing: it records the entry and the arguments as text, with "?" for one that is null or
// can't be converted. The text is made before the lock is taken, so other threads wait only for
// the append.
const char *ContextDouble::CallFunction(uint32_t entry, const ObjectList &arguments) {
  Call call{entry, {}};
  for (uint32_t i = 0; i < arguments.count; ++i) {
    EWideString text;
    BVSObject *argument = FollowReferences(arguments.items[i]);
    if (argument == nullptr || argument->ToString(&text) != nullptr) text = L"?";
    call.arguments.emplace_back(text.GetText(), text.GetLength());
  }
  std::lock_guard<std::mutex> lock(creator_->callsMutex_);
  creator_->calls_.push_back(std::move(call));
  return nullptr;
}

// Works on this context's own list, while CallFunction adds to the creator's, so it has to be
// called on the creator. The list is moved out, and the next call returns only what came later.
std::vector<ContextDouble::Call> ContextDouble::TakeCalls() {
  std::lock_guard<std::mutex> lock(callsMutex_);
  return std::move(calls_);
}

// `idleEvent` is reset while instructions run and set while the context is suspended or done. A
// state that is neither running nor suspended ends the loop.
BVSRuntime::LegacyResult ContextDouble::Execute(int32_t state) {
  BSLResetEvent(&idleEvent);
  const int32_t before = SetExecutionState(state);
  for (;;) {
    const int32_t now = runState.load();
    if (now == kRunning) {
      const BVSRuntime::LegacyResult result = ExecuteInstruction();
      if (!result.IsSuccess()) {
        // A failed instruction ends in kFinished and does not bring back the earlier state.
        BSLSetEvent(&idleEvent);
        SetExecutionState(kFinished);
        return result;
      }
      continue;
    }
    if (now == kSuspended) {
      BSLSetEvent(&idleEvent);
      // The wait is limited to 100 ms and the state is read again each time, so a missed signal
      // only delays the resume.
      BSLSyncObject *event = &stateEvent;
      while (runState.load() == kSuspended) BSLWaitForMultipleObjects(1, &event, false, 100);
      BSLResetEvent(&idleEvent);
      continue;
    }
    BSLSetEvent(&idleEvent);
    // Putting the old state back lets a step call Execute itself: the inner run ends, the state is
    // kRunning again and the outer loop goes on. An interruption is kept so that the outer loop
    // stops too.
    if (now != kInterrupted) SetExecutionState(before);
    return {};
  }
}

BVSRuntime::LegacyResult ContextDouble::ExecuteInstruction() {
  return hooks_ != nullptr ? hooks_->ExecuteInstruction(this) : ExecuteBaseInstruction();
}

// Doesn't consult the hooks, so a hook can call it without coming back to itself. With no step set
// it finishes at once, otherwise Execute would loop forever.
BVSRuntime::LegacyResult ContextDouble::ExecuteBaseInstruction() {
  if (!creator_->step) {
    SetExecutionState(kFinished);
    return {};
  }
  return creator_->step(*this);
}

// The new state is stored before the status bit and the event, so a thread woken by the event
// already sees it. Returns the state it replaced.
int32_t ContextDouble::SetBaseExecutionState(int32_t state) {
  const int32_t old = runState.exchange(state);
  {
    SSystem::SCriticalSection::ScopedLock lock(BVSMovena2::Runtime().processorLock);
    processor.RaiseStatus(kStateChangedBit);
  }
  BSLSetEvent(&stateEvent);
  return old;
}

int32_t ContextDouble::SetExecutionState(int32_t state) {
  return hooks_ != nullptr ? hooks_->SetExecutionState(this, state) : SetBaseExecutionState(state);
}

void ContextDouble::ReleaseReturnValue() {
  // The field is cleared before the release, so nothing that runs during it can reach the value or
  // release it again.
  BVSObject *value = returnValue;
  returnValue = nullptr;
  ReleaseTemporary(value);
}

BSLSyncObject *ContextDouble::GetEvent(ContextEvent which) {
  switch (which) {
    case ContextEvent::kWaitAbort: return &waitAbortEvent;
    case ContextEvent::kIdle: return &idleEvent;
    case ContextEvent::kState: return &stateEvent;
  }
  return nullptr;
}

void ContextDouble::ResetWaitEvent() { BSLResetEvent(&waitAbortEvent); }

// Returns 0 when the handle was signalled, 2 when the wait was aborted, 4 on time-out and 1 if
// waiting failed or could never end. A negative time-out waits without limit.
int32_t ContextDouble::WaitForObject(BSLSyncObject *handle, int32_t timeoutMs, uint32_t flags) {
  const uint32_t timeout = timeoutMs < 0 ? kBSLWaitInfinite : static_cast<uint32_t>(timeoutMs);
  BSLSyncObject *objects[2];
  uint32_t count = 0;
  if (handle != nullptr) objects[count++] = handle;
  const bool abortable = (flags & kWaitAbortable) != 0;
  if (abortable) objects[count++] = &waitAbortEvent;
  BSLSyncObject never;  // a wait with nothing to wait for sleeps out its time-out
  if (count == 0) {
    if (timeoutMs < 0) return 1;
    objects[count++] = &never;
  }
  const uint32_t result = BSLWaitForMultipleObjects(count, objects, false, timeout);
  if (result == kBSLWaitTimeout) return 4;
  if (result >= count) return 1;
  // Without a handle, position 0 is either the abort event or `never`. With one, position 0 is the
  // handle and position 1 the abort event.
  if (handle == nullptr) return result == 0 && abortable ? 2 : 4;
  return result == 0 ? 0 : 2;
}

// Writes 4 + 8 + 4 + 8 = 24 fixed bytes, the return value as an object and a four-byte extension
// of 0. ReadProcessorState must follow the same order and sizes.
const char *ContextDouble::WriteProcessorState(BSLFileObject *file) {
  const uint32_t state = static_cast<uint32_t>(runState.load());
  const uint64_t counter = processor.registers[0];
  if (file->Write(&processor.ip, 4) != 4 || file->Write(&counter, 8) != 8 ||
      file->Write(&state, 4) != 4 || file->Write(&nakedStackHandle, 8) != 8) {
    return "Processor state write failed";
  }
  if (const char *message = WriteObject(file, returnValue)) return message;
  const uint32_t extension = 0;
  if (file->Write(&extension, 4) != 4) return "Processor extension write failed";
  return nullptr;
}

// Everything is read into locals first, so a short or bad file leaves the context as it was. The
// run state is read but not applied, and the stack handle goes to `savedNakedStack`.
const char *ContextDouble::ReadProcessorState(BSLFileObject *file) {
  uint32_t ip = 0, state = 0, extension = 0;
  uint64_t counter = 0, handle = 0;
  if (file->Read(&ip, 4) != 4 || file->Read(&counter, 8) != 8 || file->Read(&state, 4) != 4 ||
      file->Read(&handle, 8) != 8) {
    return BVSRuntime::LegacyCodeMessage(1);
  }
  BVSObject *value = nullptr;
  if (const char *message = ReadObject(file, &value)) return message;
  if (file->Read(&extension, 4) != 4) {
    // The loaded value doesn't belong to the context yet, so it has to be freed here.
    delete value;
    return BVSRuntime::LegacyCodeMessage(1);
  }
  processor.ip = ip;
  processor.registers[0] = counter;
  savedNakedStack = handle;
  // Must come before the assignment, or it would release the value just loaded instead of the old
  // one.
  ReleaseReturnValue();
  returnValue = value;
  return nullptr;
}
