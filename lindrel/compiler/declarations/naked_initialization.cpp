// Naked memory set up by code: plain data cleared (8-byte stores of the zero register for
// small arrays, "memset" for large ones), object holders given new objects, and constant
// initial values stored element by element. Nested initial values reach the flat run of
// elements row by row; no store leaves the variable.
#include <vector>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/temporary_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

constexpr char kObjectMode[] = "内部エラー：object モードから naked メモリ変数を初期化しようとしています";
constexpr char kValueForObject[] = "naked モードで object に初期値を指定しています";
constexpr char kVoidVariable[] = "void 変数を初期化しようとしています";
constexpr char kValueForConstructed[] = "naked モードで naked クラスに初期値を指定しています";
constexpr char kBadClassValue[] = "naked モードでクラスの初期値が不正です";
constexpr char kNoMemberType[] = "内部エラー：naked クラスの初期化でメンバの型情報が見つかりません";
constexpr char kTooLarge[] = "naked 配列の要素数が多すぎます。";

constexpr std::uint32_t kZeroRegister = 240;
constexpr std::uint32_t kResultRegister = 0;
constexpr std::uint32_t kSizeNotGiven = 0x80000000u;
constexpr std::int64_t kMostStoredBytes = 64;
// More elements than a flat walk writes stores for; larger runs are refused.
constexpr std::uint64_t kMostElements = 1u << 20;

// The dimensions of an array type, outermost first, and its innermost element type; a
// dimension not given or a missing element type gives no dimensions and a null element.
BVSObject* Dimensions(BVSObject* type, std::vector<std::uint32_t>& dims) {
  while (type != nullptr && type->GetKind() == BVSKind::kArray) {
    auto* array = static_cast<BVSArray*>(type);
    if ((array->GetDeclaredSize() & kSizeNotGiven) != 0 || array->GetTemplate() == nullptr) {
      dims.clear();
      return nullptr;
    }
    dims.push_back(array->GetDeclaredSize());
    type = array->GetTemplate();
  }
  return type;
}

// The flat run of values for the elements: item [i][j]... of a nested value goes to the
// element i * (inner count) + j...; a scalar value fills the first element.
void Flatten(BVSObject* value, const std::vector<std::uint32_t>& dims, std::size_t level, std::uint64_t base,
             std::uint64_t stride, std::vector<BVSObject*>& run) {
  if (value == nullptr) return;
  if (level >= dims.size() || value->GetKind() != BVSKind::kArray) {
    if (base < run.size()) run[base] = value;
    return;
  }
  const std::uint64_t inner = stride / (dims[level] == 0 ? 1 : dims[level]);
  auto* items = static_cast<BVSArray*>(value);
  for (std::uint32_t i = 0; i < items->GetCount() && i < dims[level]; ++i) {
    Flatten(items->Elements().GetAt(i), dims, level + 1, base + i * inner, inner, run);
  }
}

// The product of the dimensions, or one past the limit when it would pass it.
std::uint64_t ElementCount(const std::vector<std::uint32_t>& dims) {
  std::uint64_t count = 1;
  for (std::uint32_t d : dims) {
    if (d == 0) return 0;
    if (count > kMostElements / d) return kMostElements + 1;
    count *= d;
  }
  return count;
}

BVSTypeInfo At(const BVSTypeInfo& variable, BVSObject* type, std::int64_t by) {
  BVSTypeInfo part(variable.Flags, DuplicateTypeObject(type));
  part.LocationBytes[0] = variable.LocationBytes[0];
  OperandLocation::SetMemory(part, OperandLocation::BaseRegister(variable), OperandLocation::IndexRegister(variable),
                             OperandLocation::IndexShift(variable),
                             static_cast<std::int32_t>(OperandLocation::Displacement(variable) + by));
  return part;
}

// A counted loop over `count` elements from the variable's address: register A walks the
// elements `elementSize` bytes apart and C counts them down; `body` emits the work on the
// element at [A]. One element needs no counter and no branch back.
template <class Body>
const char* EmitElementLoop(BVSCompiler& c, const BVSTypeInfo& variable, std::uint64_t count,
                            std::int64_t elementSize, Body body) {
  BVSExecutionImageCompiler& out = *c.Output;
  const std::int32_t level = c.TempRegisterCount;
  const auto address = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(c));
  c.ReportEncoderResult(out.EmitAddImmediate(address, static_cast<std::uint32_t>(OperandLocation::BaseRegister(variable)),
                                             OperandLocation::Displacement(variable)));
  std::uint32_t counter = 0;
  std::uint32_t loop = 0;
  if (count > 1) {
    counter = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(c));
    c.ReportEncoderResult(out.EmitMoveImmediate(counter, static_cast<std::int64_t>(count)));
    c.ReportEncoderResult(out.WriteBackRegisters());
    out.SettleRegisterCache();
    loop = out.GetCodeLength();
    out.NoteJoin();
  }
  const char* result = body(address);
  if (count > 1 && result == nullptr) {
    const auto zero = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(c));
    c.ReportEncoderResult(out.EmitXor(zero, zero));
    c.ReportEncoderResult(out.EmitAddImmediate(counter, counter, -1));
    c.ReportEncoderResult(out.EmitAddImmediate(address, address, static_cast<std::int32_t>(elementSize)));
    c.ReportEncoderResult(out.EmitCompare(zero, counter));
    c.ReportEncoderResult(out.WriteBackRegisters());
    out.SettleRegisterCache();
    std::uint32_t field = 0;
    c.ReportEncoderResult(out.EmitConditionalJump(zero, 0, &field));
    out.PatchDword(field, static_cast<std::uint32_t>(static_cast<std::int64_t>(loop) - field - 4));
  }
  c.FreeTempRegisters(level);
  return result;
}

// Every element of a naked-class run: the class image copied over it, then its default
// constructor when it has one.
const char* InitializeNakedObjects(BVSCompiler& c, const BVSTypeInfo& variable, BVSClassInfo* info,
                                   std::uint64_t count) {
  return EmitElementLoop(c, variable, count, info->InstanceSize, [&](std::uint32_t address) -> const char* {
    const std::int32_t bodyLevel = c.TempRegisterCount;
    const auto self = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(c));
    c.ReportEncoderResult(c.Output->EmitMove(self, address));
    c.InitializeFromClassImage(info);
    const char* result = c.HasDefaultConstructor(info) ? c.CallDefaultConstructor(info, false) : nullptr;
    c.FreeTempRegisters(bodyLevel);
    return result;
  });
}

// One new object of the class for the 8-byte handle slot described by `slot`.
const char* EmitNewObjectInto(BVSCompiler& c, const wchar_t* className, const BVSTypeInfo& slot) {
  BVSExecutionImageCompiler& out = *c.Output;
  const auto t = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(c));
  const char* m = out.EmitMoveClassIndex(t, className);
  if (m == nullptr) m = out.EmitPush(t);
  declarations::ReleaseTemporaryRegisters(c, 1);
  if (m == nullptr) m = out.EmitSyscall(L"object_new");
  if (m == nullptr) m = out.EmitAddSP(8);
  if (m == nullptr) m = out.EmitStoreInstruction(kResultRegister, slot, false, 0, false);
  return m;
}

}  // namespace

const char* BVSCompiler::DefaultInitializeNakedVariable(const BVSTypeInfo& variable) {
  if (NakedMode == 0) return kObjectMode;
  BVSExecutionImageCompiler& out = *Output;
  std::vector<std::uint32_t> dims;
  BVSObject* element = Dimensions(variable.TypeObject, dims);
  const bool isArray = variable.TypeObject != nullptr && variable.TypeObject->GetKind() == BVSKind::kArray;
  if (element == nullptr) return nullptr;
  const std::uint64_t count = ElementCount(dims);
  if (isArray && (count == 0 || count > kMostElements)) return count == 0 ? nullptr : kTooLarge;

  if (!BVSTypeInfo::IsPrimitiveObject(element) && element->GetKind() != BVSKind::kPointer) {
    // Object holders: one new object per element, its handle stored there.
    const wchar_t* className = element->GetTypeName();
    BVSClassInfo* info = element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
    if (info != nullptr && info->IsNaked()) return InitializeNakedObjects(*this, variable, info, count);
    BVSTypeInfo slot = At(variable, nullptr, 0);
    slot.SetTypeObject(MakeTypePointer(nullptr, false));
    if (count == 1) return EmitNewObjectInto(*this, className, slot);
    // More than one: one body in a counted loop, the handle stored at [A].
    return EmitElementLoop(*this, variable, count, 8, [&](std::uint32_t address) {
      BVSTypeInfo element(slot);
      OperandLocation::SetMemory(element, static_cast<std::int32_t>(address), -1, 0, 0);
      return EmitNewObjectInto(*this, className, element);
    });
  }

  std::int32_t size = 0;
  std::int32_t slots = 0;
  if (BVSTypeInfo::GetNakedLayout(variable.TypeObject, &size, &slots) != nullptr || size <= 0) return nullptr;
  if (!isArray) return out.EmitStoreInstruction(kZeroRegister, variable, false, 0, false);
  constexpr std::uint32_t kCMode = kCStyleCast | kCStyleBasicType | kCompatibleInt32 | kDefaultNaked;
  if ((Options & kCMode) == kCMode) return nullptr;
  if (size <= kMostStoredBytes) {
    // 8-byte stores, then narrower ones for a tail that is not a multiple of 8.
    std::int64_t k = 0;
    const struct {
      std::int32_t bytes;
      std::int64_t range;
    } widths[] = {{8, BVSInteger::kFull}, {4, BVSInteger::kUInt32}, {2, BVSInteger::kUInt16}, {1, BVSInteger::kUInt8}};
    for (const auto& w : widths) {
      while (k + w.bytes <= size) {
        const BVSTypeInfo slot = At(variable, nullptr, k);
        BVSTypeInfo typed(slot);
        typed.SetTypeObject(new BVSInteger(0, w.range));
        if (const char* m = out.EmitStoreInstruction(kZeroRegister, typed, false, 0, false)) return m;
        k += w.bytes;
      }
    }
    return nullptr;
  }
  // memset(address, 0, size) through the native call convention.
  const auto address = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(*this));
  const auto zero = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(*this));
  const auto bytes = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(*this));
  const char* m = out.EmitAddImmediate(address, static_cast<std::uint32_t>(OperandLocation::BaseRegister(variable)),
                                       OperandLocation::Displacement(variable));
  if (m == nullptr) m = out.EmitMove(zero, kZeroRegister);
  if (m == nullptr) m = out.EmitMoveImmediate(bytes, size);
  if (m != nullptr) {
    declarations::ReleaseTemporaryRegisters(*this, 3);
    return m;
  }
  EmitNativeCall(L"memset", 3);
  return nullptr;
}

const char* BVSCompiler::InitializeNakedVariable(const BVSTypeInfo& variable, BVSObject* value) {
  if (value == nullptr) return DefaultInitializeNakedVariable(variable);
  // Members of members: class chains come from source files.
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  if (NakedMode == 0) return kObjectMode;
  BVSExecutionImageCompiler& out = *Output;
  std::vector<std::uint32_t> dims;
  BVSObject* element = Dimensions(variable.TypeObject, dims);
  const bool isArray = variable.TypeObject != nullptr && variable.TypeObject->GetKind() == BVSKind::kArray;
  if (variable.TypeObject == nullptr) return nullptr;
  if (element == nullptr) return isArray ? kVoidVariable : nullptr;
  const std::uint64_t count = ElementCount(dims);
  if (count == 0) return nullptr;
  if (count > kMostElements) return kTooLarge;
  if (!BVSTypeInfo::IsPrimitiveObject(element)) {
    BVSClassInfo* info = element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
    if (info == nullptr || !info->IsNaked()) {
      const char* m = DefaultInitializeNakedVariable(variable);
      return m != nullptr ? m : kValueForObject;
    }
    if (isArray) {
      // Each element of the run with its own item of the value.
      std::vector<BVSObject*> run(static_cast<std::size_t>(count), nullptr);
      Flatten(value, dims, 0, 0, count, run);
      const std::int64_t stride = info->InstanceSize > 0 ? info->InstanceSize : 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        const BVSTypeInfo item = At(variable, element, static_cast<std::int64_t>(i) * stride);
        if (const char* m = InitializeNakedVariable(item, run[i])) return m;
      }
      return nullptr;
    }
    if (info->NeedsConstructorCall(false) || declarations::CountVirtualEntries(*info) > 0) {
      const char* m = DefaultInitializeNakedVariable(variable);
      return m != nullptr ? m : kValueForConstructed;
    }
    if (value->GetKind() != BVSKind::kArray) return kBadClassValue;
    auto* items = static_cast<BVSArray*>(value);
    for (std::uint32_t i = 0; i < info->MemberTypes.GetLength(); ++i) {
      const BVSTypeInfo* member = info->MemberTypes.GetAt(i);
      if (member == nullptr) return kNoMemberType;
      BVSObject* item = i < items->GetCount() ? items->Elements().GetAt(i) : nullptr;
      if (item == nullptr && member->TypeObject != nullptr) {
        const std::int32_t kind = member->TypeObject->GetKind();
        if (kind == BVSKind::kArray || kind == BVSKind::kInteger || kind == BVSKind::kReal) item = member->TypeObject;
      }
      const std::int32_t offset = i < info->MemberOffsets.GetLength() ? info->MemberOffsets.GetAt(i) : 0;
      BVSTypeInfo part = At(variable, member->TypeObject, offset);
      part.Flags = member->Flags;
      if (const char* m = InitializeNakedVariable(part, item)) return m;
    }
    return nullptr;
  }

  std::int32_t size = 0;
  std::int32_t slots = 0;
  if (BVSTypeInfo::GetNakedLayout(element, &size, &slots) != nullptr || size <= 0) return nullptr;
  std::vector<BVSObject*> run(static_cast<std::size_t>(count), nullptr);
  Flatten(value, dims, 0, 0, count, run);
  for (std::uint64_t i = 0; i < count; ++i) {
    const BVSTypeInfo slot = At(variable, element, static_cast<std::int64_t>(i) * size);
    if (run[i] == nullptr) {
      if (const char* m = out.EmitStoreInstruction(kZeroRegister, slot, false, 0, false)) return m;
      continue;
    }
    BVSTypeInfo loaded;
    if (const char* m = LoadConstant(loaded, run[i])) return m;
    std::uint32_t reg = 0;
    if (OperandLocation::InRegister(loaded)) {
      reg = static_cast<std::uint32_t>(OperandLocation::ValueRegister(loaded));
    } else {
      reg = static_cast<std::uint32_t>(declarations::TakeTemporaryRegister(*this));
      const char* m = loaded.TypeObject->GetKind() == BVSKind::kReal
                          ? out.EmitMoveRealImmediate(reg, static_cast<BVSReal*>(loaded.TypeObject)->GetValue())
                          : out.EmitMoveImmediate(reg, static_cast<BVSInteger*>(loaded.TypeObject)->GetValue());
      if (m != nullptr) return m;
    }
    const char* m = out.EmitStoreInstruction(reg, slot, false, 0, false);
    declarations::ReleaseTemporaryRegisters(*this, 1);
    if (m != nullptr) return m;
    // With the temporary spent, a register-held local takes the constant itself
    // (`Integer count := 0` as one move, not a move and a copy).
    if (TempRegisterCount == 0) out.DropSpentCopies();
  }
  return nullptr;
}
