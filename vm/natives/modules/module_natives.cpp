// The "SSystem_Module_" natives and those of "SSystem::VolatileObject".
#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/modules/module_object.h"
#include "system/file/s_file_interface.h"

namespace BVSMovena2 {
namespace {

// A name argument; null stands for the empty name.
bool ModuleNameArgument(ProcessorContext *context, uint64_t address, std::u16string &name) {
  bool present = false;
  return ReadOptionalText(context, address, name, present);
}

}  // namespace

Object *NewModuleObject(ProcessorContext *, uint32_t) { return new ModuleObject; }
Object *NewVolatileObject(ProcessorContext *, uint32_t) { return new BVSVolatileObject; }

const wchar_t *ModuleNative_LoadModule(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *module = LookUpObject<ModuleObject>(c, args[0]);
  if (module == nullptr) return L"invalid this pointer at Module::LoadModule";
  std::u16string path;
  if (!ModuleNameArgument(c, args[1], path)) return L"invalid pointer for pszFileName at Module::LoadModule";
  const int32_t result = module->LoadByPath(MachineOf(c), path, -1);
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *ModuleNative_ReadModule(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *module = LookUpObject<ModuleObject>(c, args[0]);
  if (module == nullptr) return L"invalid this pointer at Module::ReadModule";
  auto *file = LookUpObject<SSystem::SFileInterface>(c, args[1]);
  if (file == nullptr) return L"invalid object pointer at pFile at Module::ReadModule";
  ResultRegister(c) = static_cast<uint64_t>(module->LoadFromFile(MachineOf(c), file));
  return nullptr;
}

const wchar_t *ModuleNative_FindFunction(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *module = LookUpObject<ExecutableModule>(c, args[0]);
  if (module == nullptr) return L"invalid this pointer at Module::FindFunction";
  std::u16string name;
  if (!ModuleNameArgument(c, args[1], name)) return L"invalid pointer for pszFuncName at Module::FindFunction";
  ResultRegister(c) = 0;
  const auto *function = module->FindFunction(name.data(), static_cast<uint32_t>(name.size()));
  if (function != nullptr) {
    ResultRegister(c) = MakeAddress(kCodeKind << 24 | (module->GetNumber() & 0xFFFFFF), function->record.start);
  }
  return nullptr;
}

const wchar_t *ModuleNative_FindVariable(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *module = LookUpObject<ExecutableModule>(c, args[0]);
  if (module == nullptr) return L"invalid this pointer at Module::FindVariable";
  std::u16string name;
  if (!ModuleNameArgument(c, args[1], name)) return L"invalid pointer for pszFuncName at Module::FindVariable";
  ResultRegister(c) = 0;
  const auto *symbol = module->FindSymbol(name.data(), static_cast<uint32_t>(name.size()));
  if (symbol != nullptr) ResultRegister(c) = symbol->record.address;
  return nullptr;
}

const wchar_t *VolatileObjectNative_AttachVolatileInterface(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *object = LookUpObject<BVSVolatileObject>(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at VolatileObject::AttachVolatileInterface";
  object->SetVolatileInterface(args[1]);
  return nullptr;
}

}  // namespace BVSMovena2
