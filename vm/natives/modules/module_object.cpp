#include "vm/natives/modules/module_object.h"

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_support.h"
#include "vm/natives/files/file_object.h"
#include "vm/objects/stream_io.h"
#include "system/file/s_file_interface.h"
#include "system/platform/trace.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ModuleObject, "BVSMovena2::ModuleObject",
                            BVSMovena2::BVSVolatileObject, BVSMovena2::ExecutableModule)

namespace BVSMovena2 {
namespace {

// Module numbers are 24 bits in a code address.
constexpr uint32_t kModuleNumberLimit = 0xFFFFFF;
constexpr uint64_t kModuleReadFlags = 18;

std::string ModuleTraceUtf8(const wchar_t *text) {
  std::string out;
  for (const wchar_t *p = text; p != nullptr && *p != 0; ++p) {
    const auto c = static_cast<uint32_t>(*p);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18 & 0x07)));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

StandardVM *ModuleMachineOf(VirtualMachine *machine) {
  return machine != nullptr ? BSLCast<StandardVM>(static_cast<BSLObject *>(static_cast<Object *>(machine)))
                            : nullptr;
}

}  // namespace

ModuleObject::~ModuleObject() {
  if (linkedMachine_ != nullptr) linkedMachine_->DetachModule(this);
}

const wchar_t *ModuleObject::GetTypeName() const { return L"SSystem::Module"; }

void ModuleObject::UnlinkFrom(StandardVM *machine) {
  if (linkedMachine_ != nullptr) {
    StandardVM *holder = machine != nullptr ? machine : linkedMachine_;
    holder->RemoveModule(this);
    holder->DetachModule(this);  // a finaliser that failed left it in the table
    Unload();
    linkedMachine_ = nullptr;
  }
  modulePath_.clear();
}

void ModuleObject::ReleaseResources(VirtualMachine *machine, ProcessorContext *) {
  UnlinkFrom(ModuleMachineOf(machine));
}

bool ModuleObject::LinkInto(StandardVM *machine, int32_t number) {
  if (number >= 0 && machine->GetModule(static_cast<uint32_t>(number)) != nullptr) {
    SSystem::Trace("%s\n", "module number already in use");
    Unload();
    return false;
  }
  if (const wchar_t *failure = machine->AddModule(this, number)) {
    SSystem::Trace("%s\n", ModuleTraceUtf8(failure).c_str());
    machine->DetachModule(this);
    Unload();
    return false;
  }
  if (GetNumber() == ExecutableModule::kNoEntry || machine->GetModule(GetNumber()) != this) {
    // The table had no room for it.
    machine->DetachModule(this);
    Unload();
    return false;
  }
  linkedMachine_ = machine;
  return true;
}

int32_t ModuleObject::LoadByPath(StandardVM *machine, const std::u16string &path, int32_t number) {
  UnlinkFrom(machine);
  if (machine == nullptr) return 1;
  SSystem::SFileInterface *file = machine->OpenFile(WideOfUnits(path).c_str(), kModuleReadFlags);
  if (file == nullptr) return 1;
  int32_t result = LoadModule(file);
  delete file;
  if (result != 0) {
    Unload();
    return result;
  }
  if (!LinkInto(machine, number)) return 1;
  modulePath_ = path;
  return 0;
}

int32_t ModuleObject::LoadFromFile(StandardVM *machine, SSystem::SFileInterface *file) {
  UnlinkFrom(machine);
  if (machine == nullptr || file == nullptr) return 1;
  if (LoadModule(file) != 0) {
    Unload();
    return 1;
  }
  return LinkInto(machine, -1) ? 0 : 1;
}

int32_t ModuleObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  const auto length = static_cast<uint32_t>(modulePath_.size());
  const uint32_t number = IsLinked() ? GetNumber() : 0xFFFFFFFF;
  return WriteU64(stream, GetVolatileInterface()) && WriteU32(stream, length) &&
                 WriteExact(stream, modulePath_.data(), 2 * uint64_t{length}) && WriteU32(stream, number)
             ? 0
             : 1;
}

int32_t ModuleObject::SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                        ProcessorContext *context) {
  return SaveObject(stream, machine, context);
}

int32_t ModuleObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *) {
  uint64_t interface = 0;
  uint32_t length = 0, number = 0;
  std::u16string path;
  // A record cut short (in the length, the path or the number) is a damaged heap, not an
  // object saved without a path: answering 0 would pass the truncated save off as good and
  // drop the module the object held, so the load fails instead.
  if (!ReadU64(stream, interface) || !ReadU32(stream, length)) return 1;
  SetVolatileInterface(interface);
  if (length == 0xFFFFFFFF) length = 0;
  if (!ReadSavedUnits(stream, length, path) || !ReadU32(stream, number)) return 1;
  StandardVM *vm = ModuleMachineOf(machine);
  UnlinkFrom(vm);
  if (path.empty()) return 0;
  // A saved number beyond the 24 bits of a code address names no module.
  if (number != 0xFFFFFFFF && number > kModuleNumberLimit) return 1;
  if (vm == nullptr) return 1;
  return LoadByPath(vm, path, number == 0xFFFFFFFF ? -1 : static_cast<int32_t>(number));
}

int32_t ModuleObject::LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                        ProcessorContext *context) {
  return LoadObject(stream, machine, context);
}

}  // namespace BVSMovena2
