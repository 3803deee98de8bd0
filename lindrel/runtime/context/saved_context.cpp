// A saved script context ("Lindrel Script Context"): a record file of six records (the image's
// symbol table, the processor state with the result object, the working globals, the object
// stack, the argument array and the object heap), and the object records every body uses for
// its children. Loading reads everything first and then commits in stages, so references
// find their targets by owner path only when every root is back.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/bsl_sync_object.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/wait_clock_nap.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/heap_dummy.h"
#include "lindrel/runtime/image/image_format.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "vm/core/runtime.h"
#include "system/platform/port_log.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"
#include <SDL3/SDL_timer.h>

namespace {

const char kDescription[] = "Lindrel Script Context";
const char kLogTag[] = "KestrinVantle";

const char kHeaderWriteFailed[] = "ファイルヘッダを書き込めませんでした。";
const char kHeaderReadFailed[] = "ファイルヘッダを読み込めませんでした。";
const char kObjectWriteFailed[] = "オブジェクトの保存に失敗しました。";
const char kObjectReadFailed[] = "オブジェクトの読み込みに失敗しました。";
const char kInvalidKind[] = "オブジェクトの型が不正です。";
const char kNotCreated[] = "オブジェクトを生成できませんでした。";
const char kTypeNameWriteFailed[] = "Object type name write failed";
const char kTypeNameReadFailed[] = "Object type name read failed";
const char kStateWriteFailed[] = "Processor state write failed";
const char kExtensionWriteFailed[] = "Processor extension write failed";
const char kTruncatedState[] = "Truncated processor state";
const char kInvalidState[] = "Invalid saved execution status";
const char kBadExtension[] = "Invalid or truncated processor extension";
const char kNakedStackLost[] = "Saved naked stack does not resolve to a legacy Buffer";
const char kContextNotFound[] = "コンテキストの読み込みに失敗しました。";
// Saved objects nest at most this deep (a damaged save could nest without end).
const char kTooDeep[] = "保存されたオブジェクトの入れ子が深すぎます。";
constexpr uint32_t kMaxObjectDepth = 256;

constexpr int32_t kResultCodeFailure = 1;
constexpr int32_t kResultCodeInvalid = 3;

using ImageIO::LoadU32;
using ImageIO::LoadU64;
using ImageIO::StoreU32;
using ImageIO::StoreU64;

// Offsets of the processor state block.
enum : uint32_t {
  kIpAt = 0,
  kCodeSegmentAt = 4,
  kStateAt = 8,
  kElapsedAt = 12,
  kStackTagAt = 20,
  kNakedStackAt = 28,
  kRegistersAt = 36,
};
static_assert(kRegistersAt + 256 * 8 == BVSContext::kProcessorStateSize);

// Counts the nesting of object records for a scope.
class DepthScope {
 public:
  explicit DepthScope(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope &) = delete;
  DepthScope &operator=(const DepthScope &) = delete;
  bool TooDeep() const { return depth_ > kMaxObjectDepth; }

 private:
  uint32_t &depth_;
};

// Holds the exclusive system lock for a scope (none when the system is not started).
class ExclusiveSystemLock {
 public:
  ExclusiveSystemLock() : lock_(SSystem::SystemLock) {
    if (lock_ != nullptr && lock_->Lock(-1) != 0) lock_ = nullptr;
  }
  ~ExclusiveSystemLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  ExclusiveSystemLock(const ExclusiveSystemLock &) = delete;
  ExclusiveSystemLock &operator=(const ExclusiveSystemLock &) = delete;

 private:
  SSystem::SSharableMutex *lock_;
};

// Gives a loaded object back to the context unless it was committed.
class LoadedObjectGuard {
 public:
  LoadedObjectGuard(BVSContext &context, BVSObject *&object) : context_(context), object_(object) {}
  ~LoadedObjectGuard() {
    if (object_ != nullptr) context_.ReleaseTemporary(object_);
  }
  LoadedObjectGuard(const LoadedObjectGuard &) = delete;
  LoadedObjectGuard &operator=(const LoadedObjectGuard &) = delete;

 private:
  BVSContext &context_;
  BVSObject *&object_;
};

}  // namespace

// The script threads of the context, and those their bodies began (listed under their own
// contexts), held for a save (resumed whatever its result) or for a load (restarted only after
// a successful commit). The lists are walked under their mutex.
class BVSContext::ScriptThreadsPaused {
 public:
  enum Purpose { kSave, kLoad };
  ScriptThreadsPaused(BVSContext &context, Purpose purpose) : context_(context), purpose_(purpose) { Suspend(); }
  ~ScriptThreadsPaused() {
    if (purpose_ == kSave) Release();
  }
  ScriptThreadsPaused(const ScriptThreadsPaused &) = delete;
  ScriptThreadsPaused &operator=(const ScriptThreadsPaused &) = delete;

  // A load refused before it changed anything: the suspended threads go on as after a save.
  void ResumeUnchanged() {
    if (released_) return;
    released_ = true;
    ForEach(&BVSThread::ResumeAfterSave);
  }

  // Lets the threads go on now (once).
  void Release() {
    if (released_) return;
    released_ = true;
    ForEach(purpose_ == kSave ? &BVSThread::ResumeAfterSave : &BVSThread::RestartAfterLoad);
  }

 private:
  // Every running thread is told under the list mutex; the wait for each to rest looks at the
  // list under it but waits without it, since a thread on its way to rest may need the list.
  // Only threads still listed are looked at: one destroyed meanwhile has left the list.
  void Suspend() {
    // A thread begun by one on its way to rest is told in the next round.
    std::vector<BVSThread *> told;
    for (;;) {
      std::vector<BVSThread *> resting;
      {
        SSystem::SCriticalSection::ScopedLock hold(BVSRuntime::ThreadListMutex());
        for (BVSThread *thread : BVSThread::ThreadsUnder(&context_)) {
          if (std::find(told.begin(), told.end(), thread) != told.end() || !thread->IsRunning()) continue;
          told.push_back(thread);
          if (thread->BeginSuspendForSave()) resting.push_back(thread);
        }
      }
      if (resting.empty()) return;
      while (!resting.empty()) {
        {
          SSystem::SCriticalSection::ScopedLock hold(BVSRuntime::ThreadListMutex());
          // A thread let go again meanwhile (a script's Resume) is no longer waited for.
          const std::vector<BVSThread *> listed = BVSThread::ThreadsUnder(&context_);
          std::erase_if(resting, [&](BVSThread *thread) {
            return std::find(listed.begin(), listed.end(), thread) == listed.end() ||
                   thread->GetSuspendCount() == 0 || thread->IsAtRestForSave();
          });
        }
        if (!resting.empty()) BVSRuntime::NapOnWaitClock();
      }
    }
  }

  void ForEach(void (BVSThread::*step)(BVSContextServices *)) {
    SSystem::SCriticalSection::ScopedLock hold(BVSRuntime::ThreadListMutex());
    for (BVSThread *thread : BVSThread::ThreadsUnder(&context_)) (thread->*step)(&context_);
  }

  BVSContext &context_;
  Purpose purpose_;
  bool released_ = false;
};

// ---- object records

const char *BVSContext::WriteObject(BSLFileObject *file, BVSObject *object) {
  DepthScope depth(savedObjectDepth);
  if (depth.TooDeep()) return kTooDeep;
  if (object == nullptr) {
    const uint8_t none = 255;
    return file->Write(&none, 1) == 1 ? nullptr : kObjectWriteFailed;
  }
  object->LinkChildren();
  const auto kind = static_cast<uint8_t>(object->GetKind());
  if (file->Write(&kind, 1) != 1) return kObjectWriteFailed;
  if (kind == BVSKind::kByName) {
    const wchar_t *name = object->GetTypeName();
    if (!file->WriteWideString(EWideString(name != nullptr ? name : L""))) return kTypeNameWriteFailed;
  }
  return object->Serialize(file, this);
}

const char *BVSContext::ReadObject(BSLFileObject *file, BVSObject **place) {
  *place = nullptr;
  DepthScope depth(savedObjectDepth);
  if (depth.TooDeep()) return kTooDeep;
  uint8_t kind = 0;
  if (file->Read(&kind, 1) != 1) return kObjectReadFailed;
  BVSObject *object = nullptr;
  switch (kind) {
    case BVSKind::kNone: return nullptr;
    case BVSKind::kByName: {
      EWideString name;
      if (!file->ReadWideString(name)) return kTypeNameReadFailed;
      object = CreateObject(0, name.GetText(), nullptr);
      break;
    }
    case BVSKind::kReference: object = new BVSReference; break;
    case BVSKind::kArray: object = new BVSArray; break;
    case BVSKind::kHash: object = new BVSHash; break;
    case BVSKind::kInteger: object = new BVSInteger; break;
    case BVSKind::kReal: object = new BVSReal(0.0, BVSReal::kPlain); break;
    case BVSKind::kString: object = new BVSString; break;
    case BVSKind::kPointer: object = new BVSPointer; break;
    case BVSKind::kPointerReference: object = new BVSPointerReference; break;
    case BVSKind::kBuffer: object = new BVSBuffer; break;
    default: return kInvalidKind;
  }
  if (object == nullptr) return kNotCreated;
  if (const char *message = object->Deserialize(file, this)) {
    delete object;
    return message;
  }
  *place = object;
  return nullptr;
}

// ---- storage roots of saved references

BVSObject *BVSContext::GetStorageRoot(int32_t storageClass) {
  switch (storageClass) {
    case 1: return &objectStack;
    case 6: return &arguments;
    default: break;
  }
  if (image == nullptr) return nullptr;
  switch (storageClass) {
    case 3: return &image->GetWorkingGlobals();
    case 4: return &image->GetWorkingShared();
    case 7: return &image->GetHeapDummy(0);
    case 8: return &image->GetHeapDummy(1);
    default: return nullptr;
  }
}

BVSMovena2::Object *BVSContext::GetHeapEntry(int32_t storageClass, uint32_t index) {
  if (image == nullptr || (storageClass != 7 && storageClass != 8)) return nullptr;
  BVSMovena2::MachineLock hold(image);
  return image->GetHeap(storageClass == 7 ? BVSMovena2::kNormalObjectKind : BVSMovena2::kSharedObjectKind)
      .GetAt(index);
}

// ---- save indices

void BVSContext::AssignSaveIndices() {
  if (image != nullptr) {
    image->GetWorkingGlobals().LinkChildren();
    image->GetWorkingShared().LinkChildren();
  }
  objectStack.LinkChildren();
  arguments.LinkChildren();
}

// ---- the processor state

namespace {

// The state a save records: paused and stepping runs stay so, anything else runs.
int32_t SavedRunState(int32_t state) {
  return state == BVSContext::kPause || state == BVSContext::kStepping ? state : BVSContext::kRun;
}

}  // namespace

const char *BVSContext::WriteProcessorState(BSLFileObject *file) {
  uint8_t block[kProcessorStateSize] = {};
  StoreU32(block + kIpAt, ip);
  StoreU32(block + kCodeSegmentAt, codeSelector);
  // A save records a running state: a stop that reaches the context while it saves ends this
  // run, not the game (a save that kept it would end every later run that loads it before
  // its first line).
  StoreU32(block + kStateAt, static_cast<uint32_t>(SavedRunState(GetExecutionState())));
  StoreU64(block + kElapsedAt, elapsedTime);
  StoreU64(block + kStackTagAt, stackSegmentTag);
  StoreU64(block + kNakedStackAt, nakedStackAddress);
  for (uint32_t r = 0; r < 256; ++r) StoreU64(block + kRegistersAt + 8 * r, registers[r]);
  if (file->Write(block, sizeof block) != sizeof block) return kStateWriteFailed;
  if (const char *message = WriteObject(file, resultObject)) return message;
  const uint8_t extension[4] = {};
  return file->Write(extension, 4) == 4 ? nullptr : kExtensionWriteFailed;
}

const char *BVSContext::ReadProcessorState(BSLFileObject *file) {
  uint8_t block[kProcessorStateSize];
  if (file->Read(block, sizeof block) != sizeof block) return kTruncatedState;
  const uint32_t state = LoadU32(block + kStateAt);
  if (state > kInterrupt) return kInvalidState;
  BVSObject *loaded = nullptr;
  LoadedObjectGuard guard(*this, loaded);
  if (const char *message = ReadObject(file, &loaded)) return message;
  uint8_t extension[4];
  if (file->Read(extension, 4) != 4 || LoadU32(extension) != 0) return kBadExtension;

  // Commit.
  ContextSegmentTable *table = image != nullptr ? &ContextSegmentTable::Of(image) : nullptr;
  if (table != nullptr && stackSegmentTag != 0) {
    table->Release(static_cast<uint32_t>(stackSegmentTag >> 56), &objectStack.Elements());
  }
  ip = LoadU32(block + kIpAt);
  codeSelector = LoadU32(block + kCodeSegmentAt);
  // The loaded state runs from a full mapping.
  entryMapping.valid = false;
  // The loaded run goes on in the saved state; a stop that reached this context meanwhile
  // stays (the host asked for it after the load began).
  const auto resumed = static_cast<int32_t>(state);
  int32_t now = runState.load();
  while (now != kInterrupt && !runState.compare_exchange_weak(now, resumed)) {
  }
  if (now != resumed && now != kInterrupt) {
    SSystem::SCriticalSection::ScopedLock lock(BVSMovena2::Runtime().processorLock);
    RaiseStatus(BVSMovena2Processor::Status::kInterrupt);
  }
  elapsedTime = LoadU64(block + kElapsedAt);
  lastSampleTime = static_cast<uint32_t>(SDL_GetTicks());
  const uint64_t savedTag = LoadU64(block + kStackTagAt);
  stackSegmentTag = savedTag;
  nakedStackAddress = LoadU64(block + kNakedStackAt);
  nakedStackBuffer = nullptr;
  for (uint32_t r = 0; r < 256; ++r) registers[r] = LoadU64(block + kRegistersAt + 8 * r);
  ReleaseTemporary(resultObject);
  resultObject = loaded;
  loaded = nullptr;
  if (savedTag != 0 && table != nullptr) {
    // The saved entry when it is free or already ours, else the first free one, else none.
    const uint32_t entry = table->Claim(static_cast<uint32_t>(savedTag >> 56), &objectStack.Elements());
    stackSegmentTag = uint64_t{entry} << 56;
  } else {
    stackSegmentTag = savedTag & 0xFF00000000000000ull;
  }
  return nullptr;
}

const char *BVSContext::ResolveNakedStack() {
  if (nakedStackAddress == 0) return nullptr;
  if (image == nullptr) return ResultCode(kResultCodeInvalid);
  BVSMovena2::MachineLock hold(image);
  auto *buffer = BSLCast<BVSBuffer>(image->GetObject(static_cast<uint32_t>(nakedStackAddress >> 32)));
  nakedStackBuffer = buffer;
  nakedStackResets = image->GetResetCount();
  return buffer != nullptr ? nullptr : kNakedStackLost;
}

// ---- saving

namespace {

// Opens a record, runs its body and closes it; the record's own message when it cannot be
// opened, else the body's result.
template <typename Body>
const char *WriteRecord(BMCFile &file, const char *tag, const char *openFailure, Body body) {
  if (file.DescendRecord(tag) != 0) return openFailure;
  if (const char *result = body()) return result;
  return file.AscendRecord() == 0 ? nullptr : openFailure;
}

}  // namespace

const char *BVSContext::Save(BSLFileObject *target) {
  if (target == nullptr) return ResultCode(kResultCodeInvalid);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, kDescription);
  BMCFile file;
  if ((target->GetOpenFlags() & 1u) == 0 || file.Open(target, &header) != 0) return kHeaderWriteFailed;
  if (image == nullptr) return ResultCode(kResultCodeInvalid);

  ScriptThreadsPaused threads(*this, ScriptThreadsPaused::kSave);
  ExclusiveSystemLock system;

  AssignSaveIndices();
  image->GetHeapDummy(0).LinkChildren();
  image->GetHeapDummy(1).LinkChildren();
  TraceRestore("save-indexed");
  // Heap objects name their types as symbols and prepare their saved form.
  for (uint32_t kind : {BVSMovena2::kNormalObjectKind, BVSMovena2::kSharedObjectKind,
                        BVSMovena2::kThreadObjectKind}) {
    image->GetHeap(kind).PrepareToSave(image, this);
  }

  const char *result = WriteRecord(file, "classvec", "クラスベクタの書き出しに失敗しました。", [&] {
    return image->WriteSymbolTable(&file) == 0 ? nullptr : ResultCode(kResultCodeFailure);
  });
  if (result == nullptr) {
    result = WriteRecord(file, "context ", "コンテキストの書き出しに失敗しました。",
                         [&] { return WriteProcessorState(&file); });
  }
  if (result == nullptr) {
    result = WriteRecord(file, "global  ", "大域変数の書き出しに失敗しました。",
                         [&] { return image->GetWorkingGlobals().Serialize(&file, this); });
  }
  if (result == nullptr) {
    result = WriteRecord(file, "stack   ", "スタックの書き出しに失敗しました。",
                         [&] { return objectStack.Serialize(&file, this); });
  }
  if (result == nullptr) {
    result = WriteRecord(file, "argument", "引数の書き出しに失敗しました。",
                         [&] { return arguments.Serialize(&file, this); });
  }
  if (result == nullptr) {
    result = WriteRecord(file, "heap    ", "ヒープテーブルの書き出しに失敗しました。", [&] {
      return image->SaveHeapState(this, &file) == 0 ? nullptr : ResultCode(kResultCodeFailure);
    });
  }
  if (result == nullptr) result = SaveExtension(&file);
  if (result != nullptr) return result;  // the record file closes what it opened
  return file.Close() == 0 ? nullptr : ResultCode(kResultCodeFailure);
}

const char *BVSContext::SaveExtension(BSLFileObject *) { return nullptr; }
const char *BVSContext::LoadExtension(BSLFileObject *) { return nullptr; }

// ---- loading

namespace {
std::atomic<BVSContext::LoadHook> g_loadHook{nullptr};
}  // namespace

void BVSContext::InstallLoadHook(LoadHook hook) { g_loadHook.store(hook); }

void BVSContext::DiscardStateForLoad() {
  BVSGlobal &globals = image->GetWorkingGlobals();
  ObjectList *lists[] = {&arguments.Elements(), &objectStack.Elements(), &globals.Elements()};
  for (ObjectList *list : lists) {
    for (uint32_t i = 0; i < list->count; ++i) {
      if (BVSObject *object = list->items[i]) object->NotifyReferences(this);
    }
  }
  BVSObject *owners[] = {&arguments, &objectStack, &globals};
  for (BVSObject *owner : owners) {
    if (BVSReference *first = owner->GetReferrers()) first->DetachReferences(owner);
  }
  arguments.DeleteElements();
  objectStack.Clear();
  globals.DeleteContents();
}

const char *BVSContext::Load(BSLFileObject *source) {
  BMCFile file;
  if (source == nullptr || file.Open(source, nullptr) != 0) return kHeaderReadFailed;
  // From here on a failure leaves the context halted.
  auto fail = [this](const char *result) {
    SetExecutionState(kHalt);
    return result;
  };
  if (image == nullptr) return fail(ResultCode(kResultCodeInvalid));

  ScriptThreadsPaused threads(*this, ScriptThreadsPaused::kLoad);
  // As for a save: no sprite handler (run under the system lock on the engine's loop) runs on
  // the globals while they are replaced, nor begins between the hook and the load.
  ExclusiveSystemLock system;
  if (const LoadHook hook = g_loadHook.load()) hook(image, this);

  if (file.DescendRecord("classvec") == 0) {
    const int symbols = image->ReadSymbolTable(&file);
    // A saved table that names other classes at the image's numbers belongs to another image
    // (or was damaged): refused before anything changed, so the context stays as it was.
    if (symbols == BVSMovena2::StandardVM::kNameListMismatch) {
      threads.ResumeUnchanged();
      return ResultCode(kResultCodeFailure);
    }
    if (symbols != 0) return fail(ResultCode(kResultCodeFailure));
    file.AscendRecord();
  }
  if (file.DescendRecord("context ") != 0) return fail(kContextNotFound);
  if (const char *message = ReadProcessorState(&file)) return fail(message);
  file.AscendRecord();

  DiscardStateForLoad();

  struct Record {
    const char *tag;
    const char *missing;
  };
  const Record records[] = {
      {"global  ", "大域変数の読み込みに失敗しました。"},
      {"stack   ", "スタックの読み込みに失敗しました。"},
      {"argument", "引数の読み込みに失敗しました。"},
      {"heap    ", "ヒープテーブルの読み込みに失敗しました。"},
  };
  for (int i = 0; i < 4; ++i) {
    if (file.DescendRecord(records[i].tag) != 0) return fail(records[i].missing);
    const char *result = nullptr;
    switch (i) {
      case 0: result = image->GetWorkingGlobals().Deserialize(&file, this); break;
      case 1: result = objectStack.Deserialize(&file, this); break;
      case 2: result = arguments.Deserialize(&file, this); break;
      default:
        result = image->LoadHeapState(this, &file) == 0 ? nullptr : ResultCode(kResultCodeFailure);
        break;
    }
    if (result != nullptr) return fail(result);
    file.AscendRecord();
  }

  // Commit: references find their targets once every root is back.
  struct Stage {
    const char *name;
    BVSObject *root;
  };
  const Stage stages[] = {
      {"before-global-commit", &image->GetWorkingGlobals()},
      {"before-stack-commit", &objectStack},
      {"before-arg-commit", &arguments},
  };
  auto logFailure = [](const char *stage, const char *result) {
    const char *text = ResultText(result);
    kestrin::platform::sdl::LogMessage(
        4, kLogTag, "Primary restore failed stage=%s code=%d message=%s", stage,
        static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result))),
        text != nullptr ? text : "");
    return result;
  };
  for (const Stage &stage : stages) {
    TraceRestore(stage.name);
    if (const char *result = stage.root->ResolveLoadedReferences(this)) {
      return fail(logFailure(stage.name, result));
    }
  }
  if (resultObject != nullptr) {
    if (const char *result = resultObject->ResolveLoadedReferences(this)) return fail(result);
  }
  TraceRestore("before-processor-commit");
  if (const char *result = ResolveNakedStack()) {
    return fail(logFailure("before-processor-commit", result));
  }
  if (const char *result = LoadExtension(&file)) return fail(result);
  file.Close();
  threads.Release();
  TraceRestore("load-complete");
  return nullptr;
}
