// The start of every function body, and the separately compiled pieces that inline functions
// and compiler-made code and data go into. A naked function gets a frame (register 9 the
// base, 10 `this`) with its arguments above the base; an object-mode function an entry
// instruction that describes its arguments to the execution context.
#include <vector>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

using declarations::kFunctionNest;
using declarations::kEntryOpcode;

constexpr char kAlreadyDefinedHead[] = "関数 '";
constexpr char kAlreadyDefinedTail[] = "' は既に定義されています。";
constexpr char kObjectArgument[] = "関数の引数にオブジェクト型が直接指定されています";

constexpr std::uint32_t kPieceFlag = 0x10;
constexpr std::uint32_t kNakedEntry = 0x20;
constexpr std::uint32_t kForceNaked = 0x40;
constexpr std::uint32_t kForceObject = 0x80;
constexpr std::uint32_t kThisFlag = 0x200;
using machine_registers::kStackPointer;
using machine_registers::kFrameBase;
using machine_registers::kThisRegister;

using P = BVSPrototypeInfo;

// The argument descriptor of an object-mode entry; a class operand follows for forms 9 and 0.
std::uint8_t IntegerDescriptor(std::int64_t range) {
  const auto r = static_cast<std::uint64_t>(range);
  const bool isSigned = (r >> 63) != 0;
  if ((r & 0x7FFFFFFF00000000ULL) != 0) return 4;
  if ((r & 0xFFFF0000ULL) != 0) return isSigned ? 15 : 16;
  if ((r & 0xFF00ULL) != 0) return isSigned ? 13 : 14;
  if ((r & 0xFFULL) != 0) return isSigned ? 11 : 12;
  return 10;
}

const char* WriteArgumentDescriptor(BVSExecutionImageCompiler& out, const BVSTypeInfo& type) {
  BVSObject* t = type.TypeObject;
  if (t == nullptr) return out.WriteByte(0);
  if (t->GetKind() == BVSKind::kInteger) {
    // The integer type codes have no uint64 (4 makes a whole Integer, which goes negative): a
    // Uint64 parameter is made by its type name, as a Uint64 local is.
    if (static_cast<BVSInteger*>(t)->GetMask() == BVSInteger::kUInt64) {
      if (const char* m = out.WriteByte(0)) return m;
      return out.WriteSymbolReference(L"Uint64");
    }
    return out.WriteByte(IntegerDescriptor(static_cast<BVSInteger*>(t)->GetMask()));
  }
  if (type.IsNakedPointerOrIntegerClass()) return out.WriteByte(4);
  if (t->GetKind() == BVSKind::kByName) {
    const wchar_t* name = t->GetTypeName();
    const std::int32_t index = out.FindClassIndex(name);
    if (index >= 0) {
      if (const char* m = out.WriteByte(9)) return m;
      return out.WriteRelocatedDword(static_cast<std::uint32_t>(index));
    }
    if (const char* m = out.WriteByte(0)) return m;
    return out.WriteSymbolReference(name);
  }
  return out.WriteByte(static_cast<std::uint8_t>(t->GetKind()));
}

// An Array with an element type below its array levels.
bool IsTypedArray(BVSObject* type) {
  if (type == nullptr || type->GetKind() != BVSKind::kArray) return false;
  for (int steps = 0; type != nullptr && type->GetKind() == BVSKind::kArray && steps < 256; ++steps) {
    type = static_cast<BVSArray*>(type)->GetTemplate();
  }
  return type != nullptr;
}

EWideString QualifierOf(const EWideString& fullName) {
  const wchar_t* text = fullName.GetText();
  std::int32_t angle = 0;
  std::int64_t cut = -1;
  for (std::uint32_t i = 0; i + 1 < fullName.GetLength(); ++i) {
    if (text[i] == L'<') ++angle;
    if (text[i] == L'>' && angle > 0) --angle;
    if (angle == 0 && text[i] == L':' && text[i + 1] == L':') cut = i;
  }
  return cut >= 0 ? EWideString::FromChars(text, static_cast<std::uint32_t>(cut)) : EWideString();
}

}  // namespace

BVSExecutionImageCompiler* BVSCompiler::CreateImageCompiler(const wchar_t* name, std::uint32_t flags) {
  if (name == nullptr || InlineFunctions.FindValue(name) != nullptr) return nullptr;
  auto* piece = new BVSExecutionImageCompiler;
  piece->SetParentImage(&ModuleCode);
  InlineFunctions.InsertElement(name, piece);
  if (piece->FindFunction(name) != nullptr) return nullptr;
  // A fresh piece's code starts at 0, already a multiple of 8.
  if (piece->AddFunction(name, piece->GetCodeLength(), flags | kPieceFlag) != nullptr) return nullptr;
  return piece;
}

namespace {

// The entry's parameters in order, each a local of the nest: a copy of its record, or, when
// `owned` is the array itself, the record taken out of it (its own type object already).
// `nameAt(i)` is the i-th name's text, null for none.
template <class NameAt>
const char* DeclareEachParameter(BVSCompiler& c, BVSCompiler::EControlNest* nest, const EObjArray<BVSTypeInfo>& types,
                                 const NameAt& nameAt, EObjArray<BVSTypeInfo>* owned) {
  BVSExecutionImageCompiler& out = *c.Output;
  const std::uint32_t count = types.GetLength();
  const std::uint32_t first = nest->LocalObjects.GetLength();
  for (std::uint32_t i = 0; i < count; ++i) {
    const wchar_t* name = nameAt(i);
    const wchar_t* text = name != nullptr ? name : L"";
    if (const char* m = WriteArgumentDescriptor(out, *types.GetAt(i))) return m;
    if (const char* m = out.WriteSymbolReference(text)) return m;
    BVSTypeInfo* local = nullptr;
    if (owned != nullptr) {
      local = owned->GetAt(i);
      owned->SetAt(i, nullptr);
    } else {
      local = new BVSTypeInfo(*types.GetAt(i));
    }
    nest->LocalObjects.Add(local);
    nest->LocalNames.AddTag(text);
  }
  // Array arguments with an element type get it declared on the passed array.
  for (std::uint32_t i = 0; i < count; ++i) {
    const BVSTypeInfo* record = owned != nullptr ? nest->LocalObjects.GetAt(first + i) : types.GetAt(i);
    BVSObject* type = record->TypeObject;
    if (!IsTypedArray(type)) continue;
    c.EmitLoadLocal(static_cast<std::int32_t>(i));
    if (const char* m = c.PrepareTypedArrayArgument(type)) return m;
    if (const char* m = out.WriteOpcode(declarations::kFreeOpcode)) return m;
  }
  return nullptr;
}

}  // namespace

const char* BVSCompiler::BeginFunction(BVSClassInfo* info, BVSPrototypeInfo& prototype,
                                       const EObjArray<EWideString>& names, std::int32_t registered) {
  LocalReferences.ForgetFunctionTypes();
  const EWideString& fullName = prototype.FullName;
  const bool naked = (prototype.Flags & kForceNaked) != 0 ||
                     ((prototype.Flags & P::kNakedCall) != 0 && (prototype.Flags & kForceObject) == 0);
  const std::uint32_t entryFlags = (prototype.Flags & ~(kNakedEntry | kForceNaked | kForceObject)) | (naked ? kNakedEntry : 0);

  // Functions of template instances get pieces of their own too: an instance may be compiled
  // in the middle of another function's code.
  if (registered == 1 && Output != nullptr) {
    // Offset gates: the body goes where the caller's vector slot points, its current piece.
  } else if ((prototype.Flags & P::kInline) != 0 || InstantiationDepth > 0) {
    if (InlineFunctions.FindValue(fullName.GetText()) != nullptr) {
      return Compose(kAlreadyDefinedHead, fullName.GetText(), kAlreadyDefinedTail);
    }
    auto* piece = new BVSExecutionImageCompiler;
    piece->SetParentImage(&ModuleCode);
    InlineFunctions.InsertElement(fullName.GetText(), piece);
    Output = piece;
  } else {
    Output = &ModuleCode;
  }
  BVSExecutionImageCompiler& out = *Output;
  out.ClearRegisterCache();
  if (naked && !BodyMayReachFrame()) out.NoteFrameUnreachable();
  if (registered == 0) {
    if (out.FindFunction(fullName.GetText()) != nullptr) return Compose(kAlreadyDefinedHead, fullName.GetText(), kAlreadyDefinedTail);
    out.AddFunction(fullName.GetText(), out.GetCodeLength(), entryFlags);
  }

  // The final argument list: `this` first for members, then the declared ones.
  EObjArray<BVSTypeInfo> types;
  // The names as texts of the prototype's own names (read only while the nest is set up).
  std::vector<const wchar_t*> argumentNames;
  for (std::uint32_t i = 0; i < prototype.ArgumentTypes.GetLength(); ++i) {
    const BVSTypeInfo* t = prototype.ArgumentTypes.GetAt(i);
    types.Add(t != nullptr ? new BVSTypeInfo(*t) : new BVSTypeInfo);
    const EWideString* n = i < names.GetLength() ? names.GetAt(i) : nullptr;
    argumentNames.push_back(n != nullptr ? n->GetText() : L"");
  }
  const bool hasThis = info != nullptr && (prototype.Flags & P::kStatic) == 0;
  if (hasThis) {
    const std::uint32_t constFlag = prototype.Flags & P::kConst;
    BVSTypeInfo* self = naked ? new BVSTypeInfo(constFlag, MakeTypePointer(new BVSStructure(info), constFlag != 0))
                              : new BVSTypeInfo(constFlag | kThisFlag, MakeTypeReference(new BVSStructure(info)));
    types.InsertAt(0, self);
    argumentNames.insert(argumentNames.begin(), L"this");
  }

  auto* nest = TakeControlNest();
  nest->Kind = kFunctionNest;
  nest->Name = fullName;
  nest->ScopeName = fullName;
  nest->ClassName = QualifierOf(fullName);
  nest->Prototype = &prototype;
  nest->SavedNakedMode = naked ? 1 : 0;
  nest->SavedPhaseMask = PhaseMask;
  BVSClassInfo* scope = TargetImage != nullptr ? TargetImage->FindClassInfo(fullName.GetText()) : nullptr;
  if (scope == nullptr && TargetImage != nullptr && nest->ClassName.GetLength() != 0) {
    scope = TargetImage->FindClassInfo(nest->ClassName.GetText());
  }
  if (scope == nullptr && info != nullptr) scope = info;
  if (scope != nullptr) {
    nest->AddEnclosingNamespaces(scope->FullName.GetText());
    nest->AddParentClasses(scope);
  }
  ControlNests.Add(nest);
  CurrentBlock = kFunctionNest;
  PhaseMask = -1;
  NakedMode = naked ? 1 : 0;

  const char* result = nullptr;
  if (naked) {
    const char* m = hasThis ? out.EmitPushRange(kFrameBase, 2) : out.EmitPush(kFrameBase);
    if (m == nullptr) m = out.EmitMove(kFrameBase, kStackPointer);
    std::uint32_t adjust = 0;
    if (m == nullptr) m = out.EmitAddSP(0, &adjust);
    if (m != nullptr) return m;
    nest->FrameSizeOffset = static_cast<std::int32_t>(adjust);
    nest->FrameImage = &out;
    LoadedTemporaries = TemporariesInSlots{};  // the slots of a function before this one
    const std::int32_t pushed = hasThis ? 2 : 1;
    if (hasThis) {
      std::int32_t reg = static_cast<std::int32_t>(kThisRegister);
      const std::uint32_t width = BVSExecutionImageCompiler::GetAccessWidth(*types.GetAt(0), true);
      if (const char* loaded = out.AccessFrameSlot(false, false, width, reg, (pushed + 1) * 8, -1, 0, true)) {
        ReportError(loaded, FileName.GetText(), LineNumber);
      }
    }
    // The frame's stack adjustment is patched when its size is known: nothing of the body
    // may fold into it (the flush forgets the last instruction).
    out.SettleRegisterCache();
    out.FlushRegisterCache();

    BVSObject* resultType = prototype.ResultType.TypeObject;
    // A result that fits no register is built in the caller's memory, whose address the
    // caller passes first (after this), as every naked call of it does.
    if (resultType != nullptr && !BVSTypeInfo::IsPrimitiveObject(resultType)) {
      types.InsertAt(hasThis ? 1 : 0, new BVSTypeInfo(0, MakeTypeReference(DuplicateTypeObject(resultType))));
      argumentNames.insert(argumentNames.begin() + (hasThis ? 1 : 0), L"<return>");
    }
    for (std::uint32_t i = 0; i < types.GetLength(); ++i) {
      auto* local = new BVSTypeInfo(*types.GetAt(i));
      BVSObject* t = local->TypeObject;
      if (t != nullptr && t->GetKind() == BVSKind::kReal && static_cast<BVSReal*>(t)->GetRealKind() == BVSReal::kFloat) {
        local->SetTypeObject(new BVSReal(0.0, BVSReal::kDouble));
      }
      OperandLocation::SetMemory(*local, static_cast<std::int32_t>(kFrameBase), -1, 0,
                                 (pushed + 1 + static_cast<std::int32_t>(i)) * 8);
      if (!local->IsValueType(false) && !(hasThis && i == 0)) result = kObjectArgument;
      nest->LocalObjects.Add(local);
      nest->LocalNames.AddTag(argumentNames[i]);
    }
    return result;
  }

  if (const char* m = out.WriteOpcode(kEntryOpcode)) return m;
  if (const char* m = out.WriteSymbolReference(fullName.GetText())) return m;
  const std::uint32_t count = types.GetLength();
  if (const char* m = out.WriteBytes(&count, 4)) return m;
  // The final list's records are this function's own copies: they become its locals.
  const auto nameAt = [&argumentNames](std::uint32_t i) -> const wchar_t* {
    return i < argumentNames.size() ? argumentNames[i] : nullptr;
  };
  return DeclareEachParameter(*this, nest, types, nameAt, &types);
}


const char* BVSCompiler::DeclareParameters(EControlNest* nest, const EObjArray<BVSTypeInfo>& types,
                                           const EObjArray<EWideString>& names) {
  const auto nameAt = [&names](std::uint32_t i) -> const wchar_t* {
    const EWideString* name = i < names.GetLength() ? names.GetAt(i) : nullptr;
    return name != nullptr ? name->GetText() : nullptr;
  };
  return DeclareEachParameter(*this, nest, types, nameAt, nullptr);
}
