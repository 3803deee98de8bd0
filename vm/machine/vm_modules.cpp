// Modules of the standard machine: placing, registering (relocate, link, map the images),
// initialisers and finalisers, and function look-ups across modules.
#include <string>

#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"
#include "vm/objects/vm_text.h"
#include "vm/threads/thread_object.h"

namespace BVSMovena2 {
namespace {

constexpr uint32_t kImageKinds[4] = {kCodeKind, kGlobalKind, kConstantKind, kSharedDataKind};
// Module numbers fit the selector's 24-bit index.
constexpr uint32_t kMaxModules = 0x1000000;

}  // namespace

ExecutableModule *StandardVM::GetModule(uint32_t number) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return number < modules_.size() ? modules_[number] : nullptr;
}

void StandardVM::SetModuleAt(uint32_t number, ExecutableModule *module) {
  if (number >= kMaxModules) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (number >= modules_.size()) modules_.resize(number + 1, nullptr);
  modules_[number] = module;
}

uint32_t StandardVM::PlaceModule(ExecutableModule *module, int32_t number) {
  uint32_t at;
  if (number < 0) {
    at = 0;
    while (at < modules_.size() && modules_[at] != nullptr) ++at;
  } else {
    at = static_cast<uint32_t>(number);
  }
  if (at >= kMaxModules) return ExecutableModule::kNoEntry;
  if (at >= modules_.size()) modules_.resize(at + 1, nullptr);
  modules_[at] = module;
  return at;
}

void StandardVM::RegisterModule(uint32_t number, ExecutableModule *module) {
  module->Relocate(number, classImports_, systemCallImports_);
  module->Link(modules_.data(), static_cast<uint32_t>(modules_.size()));
  for (uint32_t i = 0; i < 4; ++i) {
    auto &list = images_[i];
    if (number >= list.size()) list.resize(number + 1, nullptr);
    Object *image = module->GetImage(kImageKinds[i]);
    list[number] = image;
    image->SetSelector(kImageKinds[i] << 24 | number);
  }
  module->SetNumber(number);
  OnModuleAdded(number, module);
}

void StandardVM::SetSegmentRegions(Object *code, Object *globals, Object *constants,
                                   Object *shared) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  Object *regions[4] = {code, globals, constants, shared};
  for (uint32_t i = 0; i < 4; ++i) {
    images_[i].clear();
    if (regions[i] == nullptr) continue;
    images_[i].push_back(regions[i]);
    regions[i]->SetSelector(kImageKinds[i] << 24);
  }
}

const wchar_t *StandardVM::AddModuleOnThread(ThreadObject *thread, ExecutableModule *module,
                                             int32_t number) {
  if (module == nullptr) return nullptr;
  uint32_t at;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    at = PlaceModule(module, number);
    if (at == ExecutableModule::kNoEntry) return nullptr;
    RegisterModule(at, module);
  }
  if (thread == nullptr) return nullptr;
  for (uint32_t offset : module->GetInitializers()) {
    const uint64_t address = MakeAddress(kCodeKind << 24 | at, offset);
    if (const wchar_t *failure = thread->CallFunction(address, nullptr, 0)) return failure;
  }
  return nullptr;
}

const wchar_t *StandardVM::AddModule(ExecutableModule *module, int32_t number) {
  ThreadObject *thread = LockCallThread();
  const wchar_t *result = AddModuleOnThread(thread, module, number);
  UnlockCallThread(thread);
  return result;
}

const wchar_t *StandardVM::RemoveModuleOnThread(ThreadObject *thread, ExecutableModule *module) {
  if (module == nullptr) return nullptr;
  if (thread != nullptr) {
    const uint32_t number = module->GetNumber();
    for (uint32_t offset : module->GetFinalizers()) {
      const uint64_t address = MakeAddress(kCodeKind << 24 | (number & 0xFFFFFF), offset);
      if (const wchar_t *failure = thread->CallFunction(address, nullptr, 0)) return failure;
    }
  }
  DetachModule(module);
  return nullptr;
}

const wchar_t *StandardVM::RemoveModule(ExecutableModule *module) {
  ThreadObject *thread = LockCallThread();
  const wchar_t *result = RemoveModuleOnThread(thread, module);
  UnlockCallThread(thread);
  return result;
}

void StandardVM::DetachModule(ExecutableModule *module) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  uint32_t number = 0;
  while (number < modules_.size() && modules_[number] != module) ++number;
  if (number >= modules_.size()) return;
  OnModuleRemoved(number, module);
  modules_[number] = nullptr;
  for (auto &list : images_) {
    if (number < list.size()) list[number] = nullptr;
  }
  for (uint32_t kind : kImageKinds) module->GetImage(kind)->SetSelector(0);
  module->SetNumber(ExecutableModule::kNoEntry);
}

uint64_t StandardVM::FindFunction(const wchar_t *name) {
  const std::u16string key = ToUnits(name);
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  for (uint32_t number = 0; number < modules_.size(); ++number) {
    if (modules_[number] == nullptr) continue;
    const auto *function =
        modules_[number]->FindFunction(key.data(), static_cast<uint32_t>(key.size()));
    if (function != nullptr) {
      return MakeAddress(kCodeKind << 24 | number, function->record.start);
    }
  }
  return 0;
}

int32_t StandardVM::FindFunctionAt(FunctionLocation &result, uint64_t address) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint32_t selector = SelectorOf(address);
  for (ExecutableModule *module : modules_) {
    if (module == nullptr || module->GetCode().GetSelector() != selector) continue;
    result.module = module;
    result.entry = nullptr;
    result.name.clear();
    const uint32_t offset = OffsetOf(address);
    for (const auto &function : module->GetFunctions()) {
      const uint64_t start = function.record.start;
      if (static_cast<int32_t>(function.record.length) < 0) continue;
      if (start <= offset && offset < start + function.record.length) {
        result.entry = &function.record;
        result.name = function.name;
        return 0;
      }
    }
    return 1;
  }
  return 1;
}

void StandardVM::OnModuleAdded(uint32_t, ExecutableModule *) {}
void StandardVM::OnModuleRemoved(uint32_t, ExecutableModule *) {}
void StandardVM::OnThreadAttached(ThreadObject *) {}
void StandardVM::OnThreadDetached(ThreadObject *) {}

}  // namespace BVSMovena2
