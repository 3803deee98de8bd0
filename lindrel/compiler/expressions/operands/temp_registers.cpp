// The temporary registers of naked code and the primitives that push, drop, copy and branch
// on values in both back ends.
#include <cstring>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/operands/aliased_access.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

// Raised when one expression needs more than kMaxTempRegisters temporaries at the same time.
constexpr char kTooComplex[] = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
// Raised when takes and releases do not balance, or when a temporary is asked for that is not
// live.
constexpr char kBadRegisterUse[] = "内部エラー：レジスタの割り当が不正です";


}  // namespace

void BVSCompiler::ReportEncoderFailure(const char* result) {
  RaiseError(ResultCodeText(result), FileName.GetText(), LineNumber);
}

// Temporaries form a stack: the live ones are numbered upwards from kFirstTempRegister, and the
// count alone says which are taken. With two live, this returns kFirstTempRegister + 2 and the
// count becomes 3. In object mode a number is returned but nothing is taken.
std::int32_t BVSCompiler::AllocTempRegister() {
  const std::int32_t reg = kFirstTempRegister + TempRegisterCount;
  if (!NakedMode) return reg;
  if (TempRegisterCount >= kMaxTempRegisters) RaiseError(kTooComplex, FileName.GetText(), LineNumber);
  ++TempRegisterCount;
  return reg;
}

// Gives back the highest live register, whichever one the caller has in mind, so registers must be
// released in the reverse order of their allocation. After an underflow is reported the count
// stays at 0.
void BVSCompiler::ReleaseTempRegister() {
  if (!NakedMode) return;
  if (TempRegisterCount <= 0) {
    RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
    TempRegisterCount = 0;
    return;
  }
  --TempRegisterCount;
}

// Counts back from the newest temporary: with three live, n = 0 gives kFirstTempRegister + 2 and n
// = 2 gives kFirstTempRegister. A number is returned even after the error is raised.
std::int32_t BVSCompiler::GetTempRegister(std::int32_t n) {
  const std::int32_t live = TempRegisterCount - n;
  if (NakedMode && (live < 1 || live > kMaxTempRegisters)) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  return kFirstTempRegister - 1 + live;
}

// An operand may hold two temporaries, one for its value or address and an extra one. They must be
// the topmost live ones, as the releases go by count and not by register number.
void BVSCompiler::ReleaseOperandRegisters(const BVSTypeInfo& operand) {
  if (!NakedMode) return;
  if (OperandLocation::InRegister(operand)) ReleaseTempRegister();
  if (OperandLocation::HoldsExtraRegister(operand)) ReleaseTempRegister();
}

// In object code an operand without a type object is void and left nothing on the stack, so a
// discard there would drop some other value.
void BVSCompiler::DiscardOperand(const BVSTypeInfo& operand) {
  if (NakedMode) {
    if (OperandLocation::InRegister(operand)) ReleaseOperandRegisters(operand);
    return;
  }
  if (operand.TypeObject != nullptr) ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDiscard));
}

void BVSCompiler::PopValue() {
  if (NakedMode) {
    ReleaseTempRegister();
    return;
  }
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDiscard));
}

// Object mode addresses the stack from its top: n = 0 loads entry -1, the newest value, and n = 1
// loads entry -2.
void BVSCompiler::DuplicateValue(std::int32_t n) {
  if (NakedMode) {
    // The source is looked up before the copy is allocated; afterwards n = 0 would name the copy
    // itself.
    const std::int32_t source = GetTempRegister(n);
    const std::int32_t copy = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(copy), static_cast<std::uint32_t>(source)));
    return;
  }
  std::uint8_t bytes[6] = {BVSLegacy::kObjectStack, 4};
  Little32(bytes + 2, static_cast<std::uint32_t>(-(n + 1)));
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
}

void BVSCompiler::EmitIntegerConstant(std::int64_t value) {
  if (NakedMode) {
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMoveImmediate(static_cast<std::uint32_t>(reg), value));
    return;
  }
  // -2147483648 takes the long form: the short one is kept symmetric.
  if (value >= -2147483647 && value <= 2147483647) {
    std::uint8_t bytes[6] = {BVSLegacy::kImmediate, BVSLegacy::kTypeInt32};
    Little32(bytes + 2, static_cast<std::uint32_t>(value));
    EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
    return;
  }
  // The long form stores the low half first: -2147483648 becomes 0x80000000 followed by
  // 0xFFFFFFFF.
  std::uint8_t bytes[10] = {BVSLegacy::kImmediate, BVSLegacy::kTypeInt64};
  const auto bits = static_cast<std::uint64_t>(value);
  Little32(bytes + 2, static_cast<std::uint32_t>(bits));
  Little32(bytes + 6, static_cast<std::uint32_t>(bits >> 32));
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
}

void BVSCompiler::EmitRealConstant(double value) {
  if (NakedMode) {
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMoveRealImmediate(static_cast<std::uint32_t>(reg), value));
    return;
  }
  std::uint64_t bits = 0;
  // Copying the bytes keeps the exact bit pattern, negative zero and NaN included, where a cast to
  // an integer would convert the number.
  std::memcpy(&bits, &value, sizeof bits);
  std::uint8_t bytes[10] = {BVSLegacy::kImmediate, BVSLegacy::kTypeReal};
  Little32(bytes + 2, static_cast<std::uint32_t>(bits));
  Little32(bytes + 6, static_cast<std::uint32_t>(bits >> 32));
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
}

// A null text is compiled as an empty one. Naked code gets the address of a UTF-16 copy, object
// code a symbol reference after the immediate.
void BVSCompiler::EmitStringConstant(const wchar_t* text) {
  if (text == nullptr) text = L"";
  if (NakedMode) {
    std::u16string utf16;
    // Where wchar_t is wider than 16 bits, a character from 0x10000 up is split into a surrogate
    // pair: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00. The length passed on below
    // therefore counts 16-bit units, not characters.
    for (const wchar_t* p = text; *p != 0; ++p) {
      const auto c = static_cast<std::uint32_t>(*p);
      if (c >= 0x10000) {
        utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        utf16 += static_cast<char16_t>(c);
      }
    }
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMoveStringAddress(static_cast<std::uint32_t>(reg), utf16.c_str(),
                                                      static_cast<std::uint32_t>(utf16.size())));
    return;
  }
  const std::uint8_t bytes[2] = {BVSLegacy::kImmediate, BVSLegacy::kTypeString};
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
  ReportEncoderResult(Output->WriteSymbolReference(text));
}

// The type byte is the whole operand: no element data follows it. There is no naked form, so the
// object-mode instruction is written in either mode.
void BVSCompiler::EmitNewArray() {
  const std::uint8_t bytes[2] = {BVSLegacy::kImmediate, BVSLegacy::kTypeArray};
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
}

void BVSCompiler::EmitOperate(std::uint8_t operation) { EmitOpcodeAndByte(BVSLegacy::kOpOperate, operation); }

void BVSCompiler::EmitOpcodeThenBytes(std::uint8_t opcode, const void* operands, std::uint32_t count) {
  ReportEncoderResult(Output->WriteOpcode(opcode));
  ReportEncoderResult(Output->WriteBytes(operands, count));
}

namespace {

// Object-mode jumps land where every cached register is in its memory home.
const char* SettleBeforeObjectJump(BVSExecutionImageCompiler& out) {
  // The write-back comes first because settling makes the cache let go of its copies, and a
  // changed value not yet in memory would be lost. If it fails, the cache is left unsettled.
  if (const char* m = out.WriteBackRegisters()) return m;
  out.SettleRegisterCache();
  return nullptr;
}

}  // namespace

// Returns the code offset of the jump's four-byte displacement, which is zero until the caller
// passes it to PatchBranch.
std::uint32_t BVSCompiler::EmitConditionalBranch(bool jumpWhenTrue, bool keepValue) {
  std::uint32_t field = 0;
  if (NakedMode) {
    const auto reg = static_cast<std::uint32_t>(GetTempRegister(0));
    // A kept value (&& and ||: it is the value at the join) keeps its comparison.
    if (!keepValue && Output->DropParityComparison(reg) == 1) jumpWhenTrue = !jumpWhenTrue;
    // The sense may have been turned round above: when the encoder answers 1 for the dropped
    // comparison, the register holds the opposite truth value.
    ReportEncoderResult(jumpWhenTrue ? Output->EmitConditionalJump(reg, 0, &field)
                                     : Output->EmitConditionalNotJump(reg, 0, &field));
    // Released for a kept value too. The next AllocTempRegister returns the same number, so the
    // value computed on the fall-through path lands in the register the jumping path left its
    // value in.
    ReleaseTempRegister();
    return field;
  }
  // This must come before the opcode: write-backs placed after the jump would be missed by the
  // path that takes it.
  ReportEncoderResult(SettleBeforeObjectJump(*Output));
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpJumpIf));
  // Bit 0 is the sense and bit 1 keeps the value on the stack: a jump on true that keeps its value
  // has flags 3, one on false that drops it has 0.
  const std::uint8_t flags = static_cast<std::uint8_t>((jumpWhenTrue ? 1 : 0) | (keepValue ? 2 : 0));
  ReportEncoderResult(Output->WriteByte(flags));
  // Taken before the placeholder is written, so that it is the offset of the placeholder's first
  // byte.
  field = Output->GetCodeSize();
  const std::uint8_t zero[4] = {};
  ReportEncoderResult(Output->WriteBytes(zero, 4));
  return field;
}

// Like the conditional form, it returns the offset of an unfilled displacement; EmitJumpTo fills
// it for a known target, PatchBranch for the current end of the code.
std::uint32_t BVSCompiler::EmitBranch() {
  std::uint32_t field = 0;
  if (NakedMode) {
    ReportEncoderResult(Output->EmitJump(0, &field));
    return field;
  }
  ReportEncoderResult(SettleBeforeObjectJump(*Output));
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpJump));
  field = Output->GetCodeSize();
  const std::uint8_t zero[4] = {};
  ReportEncoderResult(Output->WriteBytes(zero, 4));
  return field;
}

// Makes the jump land at the current end of the code, so call it just before emitting the target
// instruction. With the field at 100 and the code size at 130 the displacement is 130 - 100 - 4 =
// 26, counted from the end of the field.
void BVSCompiler::PatchBranch(std::uint32_t field) {
  Output->PatchDword(field, Output->GetCodeSize() - field - 4);
}

// Afterwards a naked operand is in a temporary register. Storage with a base register goes through
// LoadIntoRegister, storage without one has its address summed here, and a constant becomes an
// immediate. Void operands and those already in a register are left alone, so a repeated call
// takes no second register.
void BVSCompiler::AllocOperandRegister(BVSTypeInfo& operand) {
  if (!NakedMode) return;
  if (OperandLocation::IsMemory(operand)) {
    // A register the operand already holds is used again, which keeps the count in step with the
    // single release the operand will get.
    std::int32_t reg = OperandLocation::InRegister(operand) ? OperandLocation::ValueRegister(operand) : -1;
    if (reg < 0) {
      reg = AllocTempRegister();
      operand.LocationBytes[0] = 0;
      operand.LocationRegisters[0] = -1;
    }
    // address = base + (index << shift) + displacement. Whoever reads or writes through the
    // address finds memory as the code left it: cached registers are written back first.
    const std::int32_t base = OperandLocation::BaseRegister(operand);
    const std::int32_t index = OperandLocation::IndexRegister(operand);
    const auto out = static_cast<std::uint32_t>(reg);
    if (base >= 0) {
      // The load reads the operand's location, so the location fields are cleared after it. Left
      // in place, the displacement could be applied again to a value that is already loaded.
      LoadIntoRegister(reg, operand);
      OperandLocation::SetInRegister(operand, reg);
      operand.LocationWord = -1;
      operand.Displacement[0] = 0;
      operand.Displacement[1] = 0;
      return;
    }
    // Done before the address exists, because later accesses through the bare register no longer
    // show which slot they reach.
    ReportEncoderResult(Output->WriteBackRegisters());
    ReportEncoderResult(Output->EmitMove(out, 240));
    if (index >= 0) {
      // The shifted index gets a register of its own, so the index register keeps its value. Index
      // 3 with shift 2 and displacement 8 adds 12 and then 8. The scratch is the newest temporary,
      // so the release below gives back exactly that one.
      const std::int32_t scratch = AllocTempRegister();
      ReportEncoderResult(Output->EmitShiftImmediate(static_cast<std::uint32_t>(scratch),
                                                     static_cast<std::uint32_t>(index),
                                                     OperandLocation::IndexShift(operand)));
      ReportEncoderResult(Output->EmitArithmetic(out, static_cast<std::uint32_t>(scratch)));
      ReleaseTempRegister();
    }
    if (OperandLocation::Displacement(operand) != 0) {
      ReportEncoderResult(Output->EmitAddImmediate(out, out, OperandLocation::Displacement(operand)));
    }
    OperandLocation::SetInRegister(operand, reg);
    operand.LocationWord = -1;
    operand.Displacement[0] = 0;
    operand.Displacement[1] = 0;
    return;
  }
  if (OperandLocation::InRegister(operand) || operand.TypeObject == nullptr) return;
  const std::int32_t reg = AllocTempRegister();
  const auto out = static_cast<std::uint32_t>(reg);
  BVSObject* value = operand.TypeObject;
  // An operand that is neither in memory nor in a register carries its value in the type object
  // itself, and the immediate is read from there.
  if (value->GetKind() == BVSKind::kReal) {
    ReportEncoderResult(Output->EmitMoveRealImmediate(out, static_cast<BVSReal*>(value)->GetValue()));
  } else if (value->GetKind() == BVSKind::kInteger) {
    ReportEncoderResult(Output->EmitMoveImmediate(out, static_cast<BVSInteger*>(value)->GetValue()));
  } else {
    ReportEncoderResult(Output->EmitMove(out, 240));
  }
  // The value now lives in the register, so the operand must no longer pass for a constant to be
  // read from its type object.
  operand.Flags &= ~BVSTypeInfo::kConstant;
  operand.LocationBytes[0] = 0;
  operand.LocationRegisters[0] = -1;
  OperandLocation::SetInRegister(operand, reg);
}

namespace {

// Values the object heap holds: an address of one is the object itself.
bool HasObjectClass(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kString: return true;
    // A named class counts unless it is naked or an enumeration; a name without class information
    // does not count.
    case BVSKind::kByName: {
      const BVSClassInfo* info = type->GetClassInfo();
      return info != nullptr && (info->Flags & (BVSClassInfo::kNakedClass | BVSClassInfo::kEnumeration)) == 0;
    }
    default: return false;
  }
}


}  // namespace

// Removes one level of reference, so callers loop while the type is still a reference. A target of
// 0 or more names the register to load into; a negative one lets the operand's own register serve,
// or a new one. Object code and untyped references are left unchanged.
void BVSCompiler::LoadReference(BVSTypeInfo& operand, std::int32_t target) {
  if (!NakedMode || !IsTypedReference(operand.TypeObject)) return;
  BVSObject* stored = static_cast<BVSReference*>(operand.TypeObject)->GetTarget();
  if (OperandLocation::IsMemory(operand)) {
    std::int32_t destination = target;
    bool taken = false;
    if (destination < 0 && OperandLocation::InRegister(operand)) destination = OperandLocation::ValueRegister(operand);
    if (destination < 0) {
      destination = AllocTempRegister();
      taken = true;
    }
    std::int32_t reg = destination;
    // `stored` belongs to the operand's old type object, which SetTypeObject deletes. Storage
    // that holds a reference holds an address: a full word, whatever the referred width.
    const bool storedIsReference = IsTypedReference(stored);
    // Memory must hold the cached changes before the load reads through a computed address, so the
    // two lines keep this order.
    ReportEncoderResult(AliasedAccess::BeforeAccess(*Output, operand));
    ReportEncoderResult(Output->EmitLoad(reg, operand, storedIsReference, 0, false));
    // The duplicate is made before the old type object goes, and the location is reset after the
    // load that still needed it.
    operand.SetTypeObject(DuplicateTypeObject(stored));
    operand.ResetLocation();
    if (reg >= 0 && reg < kFirstTempRegister && reg != destination && storedIsReference) {
      // The storage held an address that a cached register already has: address through it.
      OperandLocation::SetMemory(operand, reg, -1, 0, 0);
      // While the operand addresses through the cached register, the pin and the raised reference
      // count mark it as in use; otherwise the cache could give it to another slot. The temporary
      // taken above is then not needed and goes back.
      PinnedCacheRegisters.push_back(reg);
      const std::int32_t entry = BVSExecutionImageCompiler::CacheEntryOf(static_cast<std::uint32_t>(reg));
      if (entry >= 0) ++Output->GetRegisterCache()[static_cast<std::size_t>(entry)].referenceCount;
      if (taken) ReleaseTempRegister();
      return;
    }
    if (reg != destination) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(destination), static_cast<std::uint32_t>(reg)));
    }
    OperandLocation::SetInRegister(operand, destination);
    return;
  }
  // For these values the address is the value, so no load is emitted: the type loses its
  // reference, and the storage part is carried over from the copy taken before the change.
  if (HasObjectClass(stored)) {
    BVSTypeInfo kept(operand);
    operand.SetTypeObject(DuplicateTypeObject(stored));
    CopyStoragePart(operand, kept);
    return;
  }
  // The operand's register holds an address here. With a target given, the value goes there and
  // the address register stays as it is, so a compound assignment can still store through it.
  std::int32_t address = OperandLocation::InRegister(operand) ? OperandLocation::ValueRegister(operand) : -1;
  if (address < 0) address = target >= 0 ? target : AllocTempRegister();
  operand.SetTypeObject(DuplicateTypeObject(stored));
  operand.ResetLocation();
  const std::int32_t destination = target >= 0 ? target : address;
  std::int32_t reg = destination;
  // A pointer reaches a cached slot only where the function may take a slot's address.
  if (Output->FrameMayBeReached()) ReportEncoderResult(Output->WriteBackRegisters());
  // The access width comes from the operand's type, which must already be the referred type; with
  // the reference type still in place, the width asked for would not be the value's.
  ReportEncoderResult(Output->EncodeMemoryOperand(false, 2, BVSExecutionImageCompiler::GetAccessWidth(operand, false), reg,
                                                  15, 0, address, 0, false));
  if (reg != destination) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(destination), static_cast<std::uint32_t>(reg)));
  }
  OperandLocation::SetInRegister(operand, destination);
}
