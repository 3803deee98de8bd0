// Steps the declaration code shares: which naked types need destruction, the naked call of a
// member on a temporary, the thin steps over the expression compiler, and the end of a
// function body.
#include "lindrel/compiler/declarations/declaration_steps.h"

#include <cwchar>
#include <unordered_set>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

constexpr char kNakedObjectArray[] = "object 配列は naked モードでは生成出来ません";
using machine_registers::kThisRegister;
constexpr std::int32_t kEndFuncStatement = 27;

// The element type under every array level, or null for an array without one. A reference
// holds no object of its own and stays a reference.
BVSObject* ElementUnderArrays(BVSObject* type) {
  BVSObject* t = type;
  for (int steps = 0; t != nullptr && t->GetKind() == BVSKind::kArray && steps < 256; ++steps) {
    t = static_cast<BVSArray*>(t)->GetTemplate();
  }
  return t;
}

bool IsDestructor(const BVSPrototypeInfo& p) {
  const wchar_t* name = p.Name.GetText();
  return name != nullptr && (name[0] == L'~' || std::wcscmp(name, L"<destructor>") == 0);
}

}  // namespace

namespace declarations {

BVSClassInfo* ClassOfType(BVSObject* type) {
  BVSObject* t = SkipTypeReferences(type);
  return t != nullptr && t->GetKind() == BVSKind::kByName ? t->GetClassInfo() : nullptr;
}

std::int32_t DestructibleObjects(BVSObject* type, bool objectClassesNeedIt) {
  BVSObject* element = ElementUnderArrays(type);
  if (element == nullptr) return 0;
  switch (element->GetKind()) {
    case BVSKind::kByName: {
      BVSClassInfo* info = element->GetClassInfo();
      if (info == nullptr || !info->NeedsDestructorCall(objectClassesNeedIt)) return 0;
      break;
    }
    case BVSKind::kHash:
    case BVSKind::kString: break;
    default: return 0;
  }
  BVSTypeInfo record(0, DuplicateTypeObject(type));
  return static_cast<std::int32_t>(record.GetArrayElementCount() & 0x7FFFFFFF);
}

const char* NakedPlacement(BVSObject* type, std::uint64_t* size, bool* holdsObjects) {
  *size = 0;
  if (holdsObjects != nullptr) *holdsObjects = false;
  std::int32_t bytes = 0;
  std::int32_t slots = 0;
  const char* message = BVSTypeInfo::GetNakedLayout(type, &bytes, &slots);
  if (message == nullptr) {
    *size = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    return nullptr;
  }
  // The layout refuses an array of handles as a whole: count them under the array levels.
  BVSObject* element = ElementUnderArrays(type);
  if (BVSTypeInfo::GetNakedLayout(element, &bytes, &slots) == nullptr || bytes != 8 || slots != 1) return message;
  BVSTypeInfo record(0, DuplicateTypeObject(type));
  const std::uint64_t count = element == type ? 1 : record.GetArrayElementCount();
  if (count == 0 || count > 0x7FFFFFFF / 8) return message;
  *size = static_cast<std::uint64_t>(count) * 8;
  if (holdsObjects != nullptr) *holdsObjects = true;
  return nullptr;
}

const char* EmitNakedMemberCall(BVSCompiler& c, const BVSPrototypeInfo& function) {
  BVSExecutionImageCompiler& out = *c.Output;
  Report(c, out.WriteBackRegisters());
  // The callee may use every temporary: the live ones below the object (a destructor's own
  // `this` while it destroys its members) are saved around the call.
  c.EmitSaveAndPushArguments(1);
  if (const char* m = out.EmitCall(function.FullName.GetText())) return m;
  c.EmitRestoreAfterCall(1);
  return nullptr;
}

void Report(BVSCompiler& c, const char* result) { c.ReportEncoderResult(result); }

std::uint32_t InheritedMemberSlots(const BVSClassInfo& info) {
  std::uint32_t inherited = 0;
  for (const BVSClassInfo::ParentClass* p : info.ParentClasses) {
    if (p != nullptr && p->Class != nullptr) inherited += p->Class->IsNativeClass() ? 1 : p->Class->MemberTypes.GetLength();
  }
  return inherited;
}

namespace {

using ConstructionSeen = std::unordered_set<const BVSClassInfo*>;

bool HasOwnDefaultConstructor(const BVSClassInfo& c) {
  constexpr std::uint32_t kNakedMode = 0x20;
  constexpr std::uint32_t kOwnUpToTwo = 0x5;
  EPtrObjArray<BVSClassInfo::MemberFunction> found;
  const EObjArray<BVSTypeInfo> none;
  if (c.MatchMemberFunctions(found, c.Name.GetText(), none, 0, kOwnUpToTwo, c.FullName.GetText()) == 0) {
    c.MatchMemberFunctions(found, c.Name.GetText(), none, kNakedMode, kOwnUpToTwo, c.FullName.GetText());
  }
  return found.GetLength() != 0;
}

// Each class is asked once a walk: a class met again answered "no" before (a "yes" ends it).
bool WalkNeedsConstruction(const BVSClassInfo& c, bool skipOwn, std::uint32_t depth, ConstructionSeen& seen) {
  if (c.IsNaked()) return c.NeedsConstructorCall(skipOwn, depth);
  if (depth > BVSClassInfo::kMaxAncestry || !seen.insert(&c).second) return false;
  if (!skipOwn && HasOwnDefaultConstructor(c)) return true;
  for (const BVSClassInfo::ParentClass* p : c.ParentClasses) {
    if (p != nullptr && p->Class != nullptr && WalkNeedsConstruction(*p->Class, false, depth + 1, seen)) return true;
  }
  for (std::uint32_t m = InheritedMemberSlots(c); m < c.MemberTypes.GetLength(); ++m) {
    const BVSTypeInfo* type = c.MemberTypes.GetAt(m);
    BVSObject* object = type != nullptr ? type->TypeObject : nullptr;
    const BVSClassInfo* member =
        object != nullptr && object->GetKind() == BVSKind::kByName ? object->GetClassInfo() : nullptr;
    if (member != nullptr && WalkNeedsConstruction(*member, false, depth + 1, seen)) return true;
  }
  return false;
}

}  // namespace

bool NeedsConstruction(const BVSClassInfo& info, bool skipOwn) {
  ConstructionSeen seen;
  return WalkNeedsConstruction(info, skipOwn, 0, seen);
}

}  // namespace declarations

const char* BVSCompiler::EmitDestroyObject(const BVSTypeInfo& type) { return DestroyNakedTemporary(type); }

void BVSCompiler::EmitObjectAddOffset(std::int32_t offset) {
  const std::uint8_t saved = NakedMode;
  NakedMode = 0;
  EmitAddressOf(offset);
  NakedMode = saved;
}

void BVSCompiler::FreeTempRegisters(std::int32_t level) {
  while (TempRegisterCount > level && TempRegisterCount > 0) ReleaseTempRegister();
}

const char* BVSCompiler::PrepareTypedArrayArgument(BVSObject* arrayType) {
  if (NakedMode != 0) return kNakedObjectArray;
  return EmitArraySetup(arrayType);
}

bool BVSCompiler::TypeNeedsConstruction(BVSClassInfo* info) {
  return info != nullptr && declarations::NeedsConstruction(*info, false);
}

bool BVSCompiler::MemberNeedsConstruction(BVSObject* type) {
  BVSObject* t = SkipTypeReferences(type);
  if (t == nullptr) return false;
  return t->GetKind() == BVSKind::kByName && TypeNeedsConstruction(t->GetClassInfo());
}

const char* BVSCompiler::EndFunctionBody(BVSSourceStream& stream) {
  const Handler run = kStatements[kEndFuncStatement].Run;
  if (run != nullptr) return (this->*run)(stream);
  return FinishFunctionBody();
}

const char* BVSCompiler::FinishFunctionBody() {
  EControlNest* function = nullptr;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest != nullptr && nest->Kind == declarations::kFunctionNest) {
      function = nest;
      break;
    }
  }
  if (function == nullptr) return nullptr;
  const char* result = nullptr;
  BVSClassInfo* info = nullptr;
  if (function->Prototype != nullptr && IsDestructor(*function->Prototype) && TargetImage != nullptr &&
      function->ClassName.GetLength() != 0) {
    info = TargetImage->FindClassInfo(function->ClassName.GetText());
  }
  if (info != nullptr) {
    if (NakedMode != 0) {
      const std::int32_t self = AllocTempRegister();
      declarations::Report(*this, Output->EmitMove(static_cast<std::uint32_t>(self), kThisRegister));
    } else {
      EmitLoadLocal(0);
    }
    if (const char* m = EmitMemberDestruction(info)) ReportError(ResultText(m), FileName.GetText(), LineNumber);
    PopValue();
  }
  if (NakedMode != 0) {
    result = EmitFunctionReturn(nullptr);
    declarations::LayOutFrames(ControlNests);
    PlaceTemporarySlots(*function);
    if (function->FrameSizeOffset >= 0) {
      Output->PatchDword(static_cast<std::uint32_t>(function->FrameSizeOffset),
                         static_cast<std::uint32_t>(-function->FrameSize));
    }
  }
  while (ControlNests.GetLength() != 0) {
    EControlNest* top = ControlNests.Detach(ControlNests.GetLength() - 1);
    const bool last = top == function;
    CloseControlNest(top);
    if (last) break;
  }
  return result;
}
