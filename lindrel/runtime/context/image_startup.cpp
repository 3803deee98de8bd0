#include "lindrel/runtime/context/image_startup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "vm/environment/environment_vm.h"

namespace ImageStartup {

const char kMissingMemberMetadata[] = "Missing member metadata";
const char kMissingInitialImage[] = " クラスの初期値情報が見つかりません。";
const char kBadCallTarget[] = "関数呼び出し先の参照位置が不正です。";

namespace {

// The message lives as long as the process; one start-up at a time composes it.
const char *ComposeMessage(const std::string &text) {
  static thread_local std::string message;
  message = text;
  return message.c_str();
}

void StartPluginModules(BVSExecutionImage &image, BVSContext &context, bool start) {
  BVSMovena2::EnvironmentVM *environment = image.GetEnvironmentVM();
  if (environment == nullptr) return;
  for (BVSMovena2::PluginModuleEntry &module : environment->GetPluginModules()) {
    if (module.description == nullptr || (module.initialized != 0) == start) continue;
    void **functions = reinterpret_cast<void **>(context.GetPluginContextHandle());
    if (start) {
      if (module.description->initialize != nullptr) module.description->initialize(functions);
    } else if (module.description->finalize != nullptr) {
      module.description->finalize(functions);
    }
    module.initialized = start ? 1 : 0;
  }
}

// The shared objects from the data table: groups as copies, other entries from their
// prototypes, structures last so that each finds every other shared object made.
const char *CreateSharedObjects(BVSExecutionImage &image, BVSContext &context) {
  BVSGlobal &shared = image.GetWorkingShared();
  shared.DeleteContents();
  BVSGlobal &table = image.GetDataTable();
  std::vector<uint32_t> structures;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    BVSObject *entry = table.Elements().GetAt(i);
    const wchar_t *name = table.GetElementName(i);
    BVSObject *object = nullptr;
    if (entry != nullptr && entry->DynamicCast(&BVSGlobal::kClassRecord) != nullptr) {
      object = entry->Duplicate();
    } else if (entry != nullptr && entry->GetKind() == BVSKind::kByName) {
      object = new (std::nothrow) BVSInteger(0, BVSInteger::kFull);
      structures.push_back(shared.GetCount());
    } else if (const char *failure = context.CreateObjectFromType(&object, entry)) {
      return failure;
    }
    if (!shared.AddElement(name, object)) {
      delete object;
      return BVSContext::ResultCode(1);
    }
  }
  for (uint32_t position : structures) {
    BVSObject *object = nullptr;
    if (const char *failure = context.CreateObjectFromType(&object, table.Elements().GetAt(
                                                                         position))) {
      return failure;
    }
    if (!shared.Elements().SetAt(position, object)) {
      delete object;
      return BVSContext::ResultCode(1);
    }
    if (object != nullptr) object->SetParent(&shared, static_cast<int32_t>(position));
  }
  return nullptr;
}

const char *CreateGlobals(BVSExecutionImage &image, BVSContext &context) {
  BVSGlobal &globals = image.GetWorkingGlobals();
  globals.DeleteContents();
  BVSGlobal &prototypes = image.GetGlobalPrototypes();
  for (uint32_t i = 0; i < prototypes.GetCount(); ++i) {
    BVSObject *object = nullptr;
    if (const char *failure = context.CreateObjectFromType(&object, prototypes.Elements().GetAt(i))) {
      return failure;
    }
    if (!globals.AddElement(prototypes.GetElementName(i), object)) {
      delete object;
      return BVSContext::ResultCode(1);
    }
  }
  return nullptr;
}

// Gives every object of a working table its release notice, then lets go of the table.
void ReleaseWorkingTable(BVSGlobal &table, BVSContext &context) {
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    if (BVSObject *object = table.Elements().GetAt(i)) object->NotifyReferences(&context);
  }
  table.NotifyReferences(&context);
  table.DeleteContents();
}

}  // namespace

const char *BindClassInitializers(BVSExecutionImage &image) {
  const auto &classes = image.GetClasses();
  for (uint32_t i = 0; i < classes.GetLength(); ++i) {
    BVSClassInfo *info = classes.GetAt(i);
    if (info == nullptr) continue;
    info->DestructorList.RemoveAll();
    info->CollectDestructors(info);
    if (!info->IsNaked()) continue;
    const std::wstring name = std::wstring(info->FullName.GetText()) + L"::<image>";
    const FunctionEntry *entry = image.FindFunction(name.c_str());
    if (entry == nullptr) {
      return ComposeMessage(BVSContextText::ToUtf8(info->FullName.GetText()) +
                            kMissingInitialImage);
    }
    info->InitialImageAddress = entry->entry.address;
  }
  return nullptr;
}

const char *PrepareMemberFunctions(BVSExecutionImage &image) {
  const auto &classes = image.GetClasses();
  for (uint32_t i = 0; i < classes.GetLength(); ++i) {
    BVSClassInfo *info = classes.GetAt(i);
    if (info == nullptr || info->IsNaked()) continue;
    for (uint32_t f = 0; f < info->MemberFunctions.GetLength(); ++f) {
      BVSClassInfo::MemberFunction *function = info->MemberFunctions.GetAt(f);
      if (function == nullptr) return kMissingMemberMetadata;
      if ((function->Flags & 0x80000000u) == 0) continue;
      if ((function->Flags & 0x20u) != 0 && info->IsNativeClass()) continue;
      function->Kind = 4;
      function->FunctionEntry = 0;
      if (info->IsNativeClass()) {
        function->ObjectIndex = 0;
        function->MemberBase = 0;
        function->MemberCount = -1;
        function->FunctionBase = 0;
      }
    }
  }
  return nullptr;
}

namespace {

// Writes the low `bytes` bytes of the value (little-endian) at each code offset, whose
// operand spans `span` bytes; false when one lies outside the code.
bool WriteAtOffsets(BVSExecutionImage &image, const ImageNumberList &offsets, uint64_t value, int bytes, int span) {
  uint8_t *code = image.GetCode().GetData();
  const uint32_t length = image.GetCodeLength();
  for (uint32_t k = 0; k < offsets.GetLength(); ++k) {
    const uint64_t at = offsets.GetAt(k);
    if (code == nullptr || at + static_cast<uint64_t>(span) > length) return false;
    for (int b = 0; b < bytes; ++b) code[at + static_cast<uint64_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
  }
  return true;
}

// A call target that names no function: past every code image, so a call stops on the fetch
// check instead of running whatever lies at the placeholder's address.
constexpr uint32_t kNoFunctionAddress = 0xFFFFFFFFu;

// Writes each function's code address into the 32 bits at every offset recorded under its
// name; `span` bytes from each offset must lie in the code. A name without a function does not
// stop the start: its operands get kNoFunctionAddress when `missingFaults` is set and keep what
// they hold otherwise.
const char *WriteFunctionAddresses(BVSExecutionImage &image, const ImageNamedLists &references,
                                   int span, bool missingFaults) {
  for (const auto *element : references) {
    const ImageNumberList *offsets = element->GetValue();
    if (offsets == nullptr || offsets->GetLength() == 0) continue;
    const FunctionEntry *entry = image.FindFunction(element->GetTag().GetText());
    if (entry == nullptr && !missingFaults) continue;
    const uint32_t address = entry != nullptr ? entry->entry.address : kNoFunctionAddress;
    if (!WriteAtOffsets(image, *offsets, address, 4, span)) return kBadCallTarget;
  }
  return nullptr;
}

}  // namespace

const char *BindCallTargets(BVSExecutionImage &image) {
  return WriteFunctionAddresses(image, image.GetFunctionReferences(), 4, true);
}

// The low half of each 64-bit address takes the symbol's address; the high half keeps the code
// region's tag. A symbol no piece defines keeps its placeholder: code that jumps there stops on
// the machine's fetch check, and an image that never uses it still starts.
const char *BindSymbolAddresses(BVSExecutionImage &image) {
  return WriteFunctionAddresses(image, image.GetSymbolReferences(), 8, false);
}

// Naked data addresses are written by name; the symbol of that name gives the tagged address
// (region tag in the top byte, the offset in its data image below).
const char *BindDataAddresses(BVSExecutionImage &image) {
  for (int which = 0; which < 3; ++which) {
    for (const auto *element : image.GetDataReferences(which)) {
      const ImageNumberList *offsets = element->GetValue();
      if (offsets == nullptr || offsets->GetLength() == 0) continue;
      // A name no piece defines keeps its null placeholder: a use faults on the machine.
      const auto *symbol = image.GetNakedSymbols().FindValue(element->GetTag().GetText());
      if (symbol == nullptr) continue;
      if (!WriteAtOffsets(image, *offsets, symbol->words[1], 8, 8)) return kBadCallTarget;
    }
  }
  return nullptr;
}

const char *InitializeImage(BVSExecutionImage &image, BVSContext &context) {
  StartPluginModules(image, context, true);
  // Naked code reaches the image's code and data as the first module's segments.
  image.SetSegmentRegions(&image.GetCode(), &image.GetWorkingGlobalData(), &image.GetConstantData(),
                          &image.GetSharedData());
  // The objects an earlier run left in the machine go. The machine's global and shared objects
  // are the working tables themselves: the image serves them from there.
  image.ResetObjectTables();
  // The header becomes module 0's: the machine's default stack and heap block sizes follow it.
  image.GetModuleHeader().SetHeaderWords(image.GetHeader().words);
  image.SetModuleAt(0, &image.GetModuleHeader());
  if (const char *failure = BindClassInitializers(image)) return failure;
  if (const char *failure = BindCallTargets(image)) return failure;
  if (const char *failure = BindSymbolAddresses(image)) return failure;
  if (const char *failure = BindDataAddresses(image)) return failure;
  if (const char *failure = PrepareMemberFunctions(image)) return failure;
  if (const char *failure = CreateSharedObjects(image, context)) return failure;
  if (const char *failure = CreateGlobals(image, context)) return failure;
  BVSBuffer &working = image.GetWorkingGlobalData();
  BVSBuffer &initial = image.GetInitialGlobalData();
  const int32_t length = std::min(working.GetLength(), initial.GetLength());
  if (length > 0) std::memcpy(working.GetData(), initial.GetData(), static_cast<size_t>(length));
  return nullptr;
}

void ReleaseImage(BVSExecutionImage &image, BVSContext &context) {
  ReleaseWorkingTable(image.GetWorkingGlobals(), context);
  ReleaseWorkingTable(image.GetWorkingShared(), context);
  StartPluginModules(image, context, false);
}

}  // namespace ImageStartup
