// Locals of a block and the names visible from a class scope. Naked locals live below the
// frame base (register 9), each taking its size rounded up to 8 bytes; a function's frame
// size covers the deepest sum of locals over its nested blocks.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using declarations::kStructureNest;
using declarations::kClassNest;
using declarations::kNamespaceNest;
using declarations::kUnionNest;
using declarations::kFunctionNest;
using declarations::kTemplateNest;

constexpr auto kFrameBaseRegister = static_cast<std::int32_t>(machine_registers::kFrameBase);
// Parent entries with a larger access word are not inherited scopes.
constexpr std::uint32_t kHighestParentAccess = 256;

using Nest = BVSCompiler::EControlNest;

// The class a block belongs to: a member function's class, or the class, structure, union or
// namespace that the block opens.
const EWideString& NestClassScope(const Nest& nest) {
  if (nest.ClassName.GetLength() != 0) return nest.ClassName;
  static const EWideString kNone;
  switch (nest.Kind) {
    case kStructureNest:
    case kClassNest:
    case kNamespaceNest:
    case kUnionNest: return nest.ScopeName;
    default: return kNone;
  }
}

std::int32_t ClampFrame(std::int64_t bytes) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

// The qualifier of a scoped name: the text before its last "::" outside angle brackets.
EWideString Qualifier(const EWideString& name) {
  const wchar_t* text = name.GetText();
  const std::uint32_t length = name.GetLength();
  std::int32_t angle = 0;
  std::uint32_t cut = 0;
  bool found = false;
  for (std::uint32_t i = 0; i + 1 < length; ++i) {
    if (text[i] == L'<') {
      ++angle;
    } else if (text[i] == L'>') {
      if (angle > 0) --angle;
    } else if (angle == 0 && text[i] == L':' && text[i + 1] == L':') {
      cut = i;
      found = true;
      ++i;
    }
  }
  return found ? EWideString::FromChars(text, cut) : EWideString();
}

bool Holds(const EObjArray<EWideString>& names, const EWideString& name) {
  for (const EWideString* held : names) {
    if (held != nullptr && *held == name) return true;
  }
  return false;
}

// Each class is visited once: re-opened classes can make parent chains circular.
void AddParents(Nest& nest, BVSClassInfo* info, std::vector<const BVSClassInfo*>& visited) {
  if (info == nullptr || std::find(visited.begin(), visited.end(), info) != visited.end()) return;
  visited.push_back(info);
  for (const BVSClassInfo::ParentClass* parent : info->ParentClasses) {
    if (parent == nullptr || parent->Class == nullptr || parent->Access > kHighestParentAccess) continue;
    if (parent->Class->FullName == info->FullName) continue;
    nest.UsingNamespaces.Add(new EWideString(parent->Class->FullName));
    nest.AddEnclosingNamespaces(parent->Class->FullName.GetText());
    AddParents(nest, parent->Class, visited);
  }
}

}  // namespace

namespace declarations {

// Places every block's locals area below its enclosing blocks' and raises each function's
// frame size to the deepest sum.
void LayOutFrames(EObjArray<BVSCompiler::EControlNest>& nests) {
  std::int64_t sum = 0;
  BVSCompiler::EControlNest* function = nullptr;
  for (BVSCompiler::EControlNest* nest : nests) {
    if (nest == nullptr) continue;
    if (nest->Kind == kFunctionNest) {
      sum = nest->LocalsSize;
      function = nest;
      function->FrameSize = std::max(function->FrameSize, ClampFrame(sum));
      continue;
    }
    nest->FrameBase = -ClampFrame(sum);
    sum += nest->LocalsSize;
    if (function != nullptr) function->FrameSize = std::max(function->FrameSize, ClampFrame(sum));
  }
}

}  // namespace declarations

std::int32_t BVSCompiler::NewestLocalNumber() const {
  const std::uint32_t top = ControlNests.GetLength() - 1;
  const EControlNest* nest = ControlNests.GetAt(top);
  auto number = static_cast<std::int32_t>(nest->LocalObjects.GetLength()) - 1;
  if (nest->Kind == kFunctionNest) return number;
  for (std::uint32_t k = top; k-- > 0;) {
    const EControlNest* outer = ControlNests.GetAt(k);
    if (outer == nullptr) continue;
    number += static_cast<std::int32_t>(outer->LocalObjects.GetLength());
    if (outer->Kind == kFunctionNest) break;
  }
  return number;
}

void BVSCompiler::AddLocalVariable(EControlNest* nest, const wchar_t* name, BVSTypeInfo* record) {
  if (nest == nullptr || record == nullptr) {
    delete record;
    return;
  }
  nest->LocalObjects.Add(record);
  nest->LocalNames.AddTag(name != nullptr ? name : L"");
  if (NakedMode == 0) return;

  declarations::LayOutFrames(ControlNests);
  // A type without a naked place still takes one 8-byte slot; an array of handles takes one
  // slot per element (its initialisation stores that many).
  std::uint64_t size = 0;
  std::int64_t bytes = 8;
  if (declarations::NakedPlacement(record->TypeObject, &size) == nullptr) {
    bytes = (static_cast<std::int64_t>(size) + 7) & ~std::int64_t{7};
  }
  nest->LocalsSize = ClampFrame(nest->LocalsSize + bytes);
  const std::int64_t displacement = static_cast<std::int64_t>(nest->FrameBase) - nest->LocalsSize;
  OperandLocation::SetMemory(*record, kFrameBaseRegister, -1, 0,
                             static_cast<std::int32_t>(std::max<std::int64_t>(
                                 displacement, std::numeric_limits<std::int32_t>::min())));
  declarations::LayOutFrames(ControlNests);
  // An array or structure: what an element access at a variable index may reach in bounds.
  if (Output != nullptr && !BVSTypeInfo::IsPrimitiveObject(record->TypeObject)) {
    const std::int32_t low = OperandLocation::Displacement(*record);
    const std::int64_t high = std::min<std::int64_t>(std::int64_t{low} + bytes, std::numeric_limits<std::int32_t>::max());
    Output->NoteFrameAggregate(low, static_cast<std::int32_t>(high));
  }
}

EWideString BVSCompiler::GetCurrentScopeName() const {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) return EWideString();
    const EWideString& scope = NestClassScope(*nest);
    if (scope.GetLength() != 0) return scope;
  }
  return EWideString();
}

void BVSCompiler::OpenClassScope(EControlNest* nest) {
  if (nest == nullptr || TargetImage == nullptr) return;
  BVSClassInfo* info = nullptr;
  const EWideString& scope = NestClassScope(*nest);
  if (scope.GetLength() != 0) info = TargetImage->FindClassInfo(scope.GetText());
  if (info == nullptr && nest->ScopeName.GetLength() != 0) info = TargetImage->FindClassInfo(nest->ScopeName.GetText());
  if (info == nullptr) return;
  nest->AddEnclosingNamespaces(info->FullName.GetText());
  nest->AddParentClasses(info);
}

void BVSCompiler::EControlNest::AddEnclosingNamespaces(const wchar_t* name) {
  if (name == nullptr) return;
  EWideString qualifier = Qualifier(EWideString(name));
  while (qualifier.GetLength() != 0) {
    if (!Holds(UsingNamespaces, qualifier)) UsingNamespaces.Add(new EWideString(qualifier));
    qualifier = Qualifier(qualifier);
  }
}

void BVSCompiler::EControlNest::AddParentClasses(BVSClassInfo* info) {
  std::vector<const BVSClassInfo*> visited;
  AddParents(*this, info, visited);
}
