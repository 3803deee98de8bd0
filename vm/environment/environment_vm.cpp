/*
 * Takes a program through its life on the machine, with state_ as the gate between steps.
 * LoadEnvironment ends in kEnvironmentLoaded, which LoadMainModule requires; that leads to
 * kModuleLoaded for StaticInitialize, then kInitialized for CallMain, and a step called in another
 * state returns 1 without running. UnloadMainModule and the destructor bring the state back to
 * kEnvironmentLoaded. Failures of loading leave their message in errorText_, while script
 * exceptions go to the trace.
 */
#include "vm/environment/environment_vm.h"

#include "system/graphics/graphics_hooks.h"
#include "vm/objects/vm_text.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"
#include "system/xml/s_xml_document.h"
#include "system/file/s_file_interface.h"
#include "system/platform/trace.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::EnvironmentVM, "BVSMovena2::EnvironmentVM",
                            BVSMovena2::StandardVM, SSystem::SEnvironment)

namespace BVSMovena2 {
namespace {

const wchar_t kEnvironmentFailed[] = L"仮想マシン環境の読み込みに失敗しました";
const wchar_t kModuleLoadFailed[] = L"モジュールの読み込みに失敗しました";
const wchar_t kModuleInitFailed[] = L"モジュールの初期化に失敗しました";
constexpr uint64_t kReadShared = 18;

}  // namespace

EnvironmentVM::EnvironmentVM() = default;

EnvironmentVM::~EnvironmentVM() {
  const GraphicsHooks &hooks = GetGraphicsHooks();
  if (shaderLibrary_ != nullptr) {
    // The library must stop being the current one before it is released, or the graphics side
    // would keep a pointer to a released object. Another machine's current library is left in
    // place.
    if (hooks.getCurrentShaderLibrary != nullptr && hooks.setCurrentShaderLibrary != nullptr &&
        hooks.getCurrentShaderLibrary() == shaderLibrary_) {
      hooks.setCurrentShaderLibrary(nullptr);
    }
    if (hooks.releaseShaderLibrary != nullptr) hooks.releaseShaderLibrary(shaderLibrary_);
  }
  // The states are ordered, so this covers each later one too, including a main that has ended.
  if (state_ >= kModuleLoaded) {
    RemoveModule(&mainModule_);
    mainModule_.Unload();
    state_ = kEnvironmentLoaded;
  }
  // Threads and objects go before the environment part they may read.
  StandardVM::ReleaseAllObjects();
  SetEnvironment(nullptr);
}

uint32_t EnvironmentVM::OnBreak(ProcessorContext *, uint32_t status) { return status; }

void EnvironmentVM::ReleaseAllObjects() {
  StandardVM::ReleaseAllObjects();
  ResetEnvironment();
  mainModule_.Unload();
}

int32_t EnvironmentVM::AttachEnvironment() {
  SSystem::SEnvironmentInterface *none = nullptr;
  // Only the first environment to attach becomes the current one; when the exchange finds another
  // already there, it changes nothing.
  SSystem::CurrentEnvironment.compare_exchange_strong(none, static_cast<SSystem::SEnvironment *>(this));
  SetEnvironment(static_cast<SSystem::SEnvironment *>(this));
  InitializeEnvironment();
  return 0;
}

int32_t EnvironmentVM::LoadEnvironment(SSystem::SFileInterface *file,
                                       SSystem::SProgressiveUserInterface *owner) {
  errorText_.SetNull();
  AttachEnvironment();
  const int32_t parsed = LoadConfiguration(file, this);
  if (parsed != 0) {
    errorText_ = SSystem::SString(kEnvironmentFailed);
    return parsed;
  }
  // The 2 is passed on with the state unchanged, so LoadMainModule still refuses to run after an
  // update was started.
  if (IsAutoCheckUpdate() && CheckApplicationUpdate(owner) == 2) {
    errorText_.SetNull();
    return 2;
  }
  if (HasGameFiles()) {
    SSystem::SString text;
    // The second key is looked up only when the first lookup fails.
    if (!GetEnvironmentString(text, L"script\\online\\no_confirm")) {
      GetEnvironmentString(text, L"lindrel\\online\\no_confirm");
    }
    const bool noConfirm = text.Compare(L"true") == 0 && text.GetLength() == 4;
    if (const int32_t result = PrepareGameFiles(noConfirm, owner)) {
      errorText_.SetNull();
      return result;
    }
  }
  if (const int32_t result = CheckSystemRequirements()) {
    errorText_.SetNull();
    return result;
  }
  Startup();
  state_ = kEnvironmentLoaded;
  return 0;
}

int32_t EnvironmentVM::LoadMainModule(SSystem::SFileInterface *file) {
  if (state_ != kEnvironmentLoaded) return 1;
  // Holds only a file opened here. A file given by the caller leaves this null, so the delete
  // below does not touch it.
  SSystem::SFileInterface *opened = nullptr;
  if (file == nullptr) {
    SSystem::SString path;
    if (GetEnvironmentString(path, L"script\\src") || GetEnvironmentString(path, L"lindrel\\src")) {
      opened = StandardVM::OpenFile(path.GetWideCharArray(), kReadShared);
    }
    if (opened == nullptr) {
      errorText_ = SSystem::SString(kModuleLoadFailed);
      return 1;
    }
    file = opened;
  }
  const int32_t loaded = mainModule_.LoadModule(file);
  delete opened;
  if (loaded != 0) {
    errorText_ = SSystem::SString(kModuleLoadFailed);
    return loaded;
  }
  // AddModule returns a message on failure and null on success. The message goes to the trace, and
  // the caller gets the fixed text. The state stays kEnvironmentLoaded.
  if (const wchar_t *failure = AddModule(&mainModule_, -1)) {
    SSystem::Trace("%s\n", ToUtf8(SSystem::SString(failure)).c_str());
    DetachModule(&mainModule_);
    errorText_ = SSystem::SString(kModuleInitFailed);
    return 1;
  }
  state_ = kModuleLoaded;
  return 0;
}

int32_t EnvironmentVM::UnloadMainModule() {
  if (state_ >= kModuleLoaded) {
    RemoveModule(&mainModule_);
    mainModule_.Unload();
    state_ = kEnvironmentLoaded;
  }
  return 0;
}

// Builds a machine address from an entry offset in the module header. The segment word has the
// kind in its top 8 bits and the module number in the low 24, so module 5 gives kCodeKind *
// 0x1000000 + 5. The result 0 means that the module has no such entry, which callers treat as
// nothing to run.
uint64_t EnvironmentVM::EntryAddress(uint32_t headerWord) {
  const uint32_t entry = mainModule_.GetHeaderWord(headerWord);
  if (entry == ExecutableModule::kNoEntry) return 0;
  return MakeAddress(kCodeKind << 24 | (mainModule_.GetNumber() & 0xFFFFFF), entry);
}

int32_t EnvironmentVM::StaticInitialize() {
  if (state_ != kModuleLoaded) return 1;
  const uint64_t entry = EntryAddress(ExecutableModule::kInitializerWord);
  if (entry == 0) {
    state_ = kInitialized;
    return 0;
  }
  ThreadObject *main = GetMainThread();
  if (main == nullptr) return 1;
  // The state is kInitializing only during the call. It then falls back to kModuleLoaded, so after
  // a failure CallMain refuses to run and StaticInitialize can be called again.
  state_ = kInitializing;
  const wchar_t *failure = main->CallFunction(entry, nullptr, 0);
  state_ = kModuleLoaded;
  if (failure != nullptr) {
    SSystem::Trace("exception at StaticInitialize\n");
    return 1;
  }
  // The initialiser reports through this 64-bit register, with 0 as success. A 5 is returned as 5,
  // but 0x100000000 would be cut to 0 and becomes 1.
  if (const uint64_t acc = main->registers[BVSMovena2Processor::Register::kAcc]) {
    // A value whose low half is 0 still failed: it must not read as success.
    return static_cast<int32_t>(acc) != 0 ? static_cast<int32_t>(acc) : 1;
  }
  state_ = kInitialized;
  return 0;
}

int32_t EnvironmentVM::CallMain(const wchar_t *argument) {
  if (state_ != kInitialized) return 1;
  const uint64_t entry = EntryAddress(ExecutableModule::kMainWord);
  if (entry == 0) {
    state_ = kMainEnded;
    return 0;
  }
  ThreadObject *main = GetMainThread();
  if (main == nullptr) return 1;
  uint64_t words = 0;
  // The text is put on the main thread's own stack, and words receives the space it took, for the
  // release after the call. A null argument is passed as an empty text.
  if (main->PushStringArgument(words, argument != nullptr ? argument : L"", -1) != nullptr) return 1;
  const uint64_t text = main->registers[BVSMovena2Processor::Register::kSp];
  state_ = kMainRunning;
  const wchar_t *failure = main->CallFunction(entry, &text, 1);
  // Set before the failure check, so a main that threw has ended as well and cannot be called a
  // second time from this state.
  state_ = kMainEnded;
  if (failure != nullptr) {
    SSystem::Trace("exception at main\n");
    return 1;
  }
  main->ReleaseStackWords(static_cast<int64_t>(words));
  return 0;
}

int32_t EnvironmentVM::RunMainModule(const wchar_t *argument) {
  // The result can be dropped because a failed initialiser leaves the state short of kInitialized,
  // which makes CallMain return 1. The initialiser's own error value does not reach the caller.
  StaticInitialize();
  return CallMain(argument);
}

int32_t EnvironmentVM::SaveState(SSystem::SFileInterface *stream) {
  ThreadObject *call = LockCallThread();
  // Writing starts only if preparation returned 0, and the call thread is unlocked on either path.
  int32_t result = PrepareToSave(this, call);
  if (result == 0) result = SaveObjectDefault(stream, this, call);
  UnlockCallThread(call);
  return result;
}

int32_t EnvironmentVM::LoadState(SSystem::SFileInterface *stream) {
  ThreadObject *call = LockCallThread();
  int32_t result = LoadObjectDefault(stream, this, call);
  // Pointers are fixed up last, once the objects have been read and finished; the first nonzero
  // result stops the sequence.
  if (result == 0) result = FinishLoading(this, call);
  if (result == 0) result = FixUpPointers(this, call);
  UnlockCallThread(call);
  return result;
}

void EnvironmentVM::ReadOtherSection(const SSystem::SXMLDocument &section) {
  ReadConfigurationSection(section);
}

void EnvironmentVM::ReadConfigurationSection(const SSystem::SXMLDocument &section) {
  // Text and comments between sections come here too: only named elements count.
  if (SSystem::IsXmlTag(&section, L"module")) {
    ReadModuleSection(section);
  } else if (SSystem::IsXmlTag(&section, L"fonts")) {
    ReadFontsSection(section);
  } else if (SSystem::IsXmlTag(&section, L"sound")) {
    ReadSoundSection(section);
  } else if (SSystem::IsXmlTag(&section, L"opengl")) {
    ReadOpenGLSection(section);
  }
}

// These two sections are accepted and have no effect here; being virtual, they can be given one by
// a derived machine.
void EnvironmentVM::ReadModuleSection(const SSystem::SXMLDocument &) {}
void EnvironmentVM::ReadSoundSection(const SSystem::SXMLDocument &) {}

}  // namespace BVSMovena2
