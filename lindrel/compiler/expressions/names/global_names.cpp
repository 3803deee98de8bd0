// Names outside the function: naked globals, object-mode globals and shared variables of the
// module, functions used as values, and the Catch block a name is read in.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/linker/bvs_execution_image_linker.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

constexpr std::int32_t kCatchNest = 40;
constexpr std::int32_t kTemplateNest = 54;
constexpr std::uint32_t kAccessField = 0x300;
constexpr char kPrivateFunction[] = "プライベートなメンバ関数を参照しています";

using Linker = BVSExecutionImageLinker;

// The index of the named object in the table, or -1.
std::int32_t IndexIn(BVSGlobal& table, const wchar_t* name) {
  std::int32_t index = -1;
  if (table.ResolveElementName(&index, name) != nullptr) return -1;
  return index;
}

// The linker completes the 4-byte index of the Load that follows at `codePosition`.
void RecordUse(BVSCompiler& c, Linker::NamedList list, const wchar_t* name, std::uint32_t codePosition) {
  BVSExecutionImageCompiler& image = c.Output != nullptr ? *c.Output : c.ModuleCode;
  ImageNamedLists& uses = image.GetNamedList(list);
  if (uses.FindValue(name) == nullptr) uses.InsertElement(name, new ImageNumberList);
  uses.FindValue(name)->Add(codePosition);
}

// Searches the table under the visible namespaces first, then as written; the name found. A
// name the declaration keeps under another (a file-private static) is looked up under that.
std::int32_t FindInTable(BVSCompiler& c, BVSGlobal& table, const wchar_t* name, EWideString& found) {
  if (const EWideString* alias = c.NameAliases.FindValue(name)) name = alias->GetText();
  for (const EWideString* prefix : c.VisiblePrefixes()) {
    const EWideString qualified = *prefix + L"::" + name;
    const std::int32_t index = IndexIn(table, qualified.GetText());
    if (index >= 0) {
      found = qualified;
      return index;
    }
  }
  found = name;
  return IndexIn(table, name);
}

}  // namespace

bool BVSCompiler::FindNakedGlobal(BVSTypeInfo& operand, const wchar_t* name) {
  for (const EWideString* prefix : VisiblePrefixes()) {
    const EWideString qualified = *prefix + L"::" + name;
    if (LoadNakedGlobalAddress(operand, qualified.GetText())) return true;
  }
  return LoadNakedGlobalAddress(operand, name);
}

std::int32_t BVSCompiler::FindGlobalVariable(const wchar_t* name, std::uint32_t codePosition, BVSTypeInfo& operand) {
  EWideString found;
  const std::int32_t index = FindInTable(*this, ModuleCode.GetGlobalPrototypes(), name, found);
  if (index < 0) return -1;
  RecordUse(*this, Linker::kNamed32First, found.GetText(), codePosition);
  if (const BVSTypeInfo* declared = DeclaredObjects.FindValue(found.GetText())) {
    operand = *declared;
  } else {
    operand = BVSTypeInfo(0, DuplicateTypeObject(ModuleCode.GetGlobalPrototypes().GetElementAt(index)));
  }
  return index;
}

std::int32_t BVSCompiler::FindSharedVariable(const wchar_t* name, std::uint32_t codePosition, BVSTypeInfo& operand) {
  EWideString found;
  const std::int32_t index = FindInTable(*this, ModuleCode.GetDataTable(), name, found);
  if (index < 0) return -1;
  RecordUse(*this, Linker::kNamed32Second, found.GetText(), codePosition);
  if (const BVSTypeInfo* declared = DeclaredObjects.FindValue(found.GetText())) {
    operand = *declared;
  } else {
    operand = BVSTypeInfo(0, MakeTypeReference(new BVSStructure(L"Global")));
  }
  return index;
}

bool BVSCompiler::FindFunctionValue(BVSTypeInfo& operand, const EQualifiedName& name) {
  std::vector<const EWideString*> classes = VisiblePrefixes();
  if (name.Scope.GetLength() != 0) classes.push_back(&name.Scope);
  const BVSClassInfo* scopeClass = GetScopeClass();
  const bool kept = BeginClassLookups();
  for (const EWideString* className : classes) {
    if (className == nullptr || className->GetLength() == 0) continue;
    BVSClassInfo* info = kept ? FindKeptClassInfo(className->GetText()) : FindClassInfo(className->GetText());
    if (info == nullptr) continue;
    const int position = info->MemberFunctionNames.FindTag(name.Name.GetText());
    if (position < 0) continue;
    const BVSClassInfo::MemberFunction* function = info->MemberFunctions.GetAt(static_cast<std::uint32_t>(position));
    if (function == nullptr) continue;
    // Inside the class itself everything is reachable; elsewhere only public members.
    const std::uint32_t reach = scopeClass == info ? kAccessField : 0;
    if ((function->Flags & kAccessField) > reach) {
      Warn(kPrivateFunction, FileName.GetText(), LineNumber);
      continue;
    }
    LoadFunctionAddress(operand, *function);
    return true;
  }
  if (BVSPrototypeInfo* function = FindFunctionPrototype(name.FullName.GetText(), false)) {
    LoadFunctionAddress(operand, *function);
    return true;
  }
  return false;
}

BVSCompiler::EControlNest* BVSCompiler::FindEnclosingCatch() {
  // Asked for every local a body loads: one pointer walk over the storage, innermost first.
  EControlNest* const* const first = ControlNests.GetData();
  for (EControlNest* const* at = first + ControlNests.GetLength(); at != first;) {
    EControlNest* nest = *--at;
    if (nest == nullptr) continue;
    if (nest->Kind == kCatchNest) return nest;
    if (nest->Kind == kTemplateNest) return nullptr;
  }
  return nullptr;
}
