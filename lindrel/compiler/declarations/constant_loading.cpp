// Constant objects as operands. Object mode writes a Load of the value (immediate forms by
// range, strings and class names through the image's symbol references); naked mode keeps
// numbers as immediates and puts null pointers and string addresses into a temporary register.
#include <cstring>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/declarations/temporary_registers.h"
#include "lindrel/compiler/declarations/utf16_text.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using declarations::kLoadOpcode;

// The mode picks the message, for a null constant as well as for an unsupported kind.
constexpr char kBadNakedConstant[] = "naked モードで不正な定数型です。";
constexpr char kBadConstant[] = "不正な定数型です。";


// The enumerator's value is itself the byte written after the Load opcode and a zero byte, so
// renumbering changes the emitted code.
enum LoadForm : std::uint8_t {
  kFormClassName = 0,
  kFormNullReference = 1,
  kFormArray = 2,
  kFormHash = 3,
  kFormInteger32 = 4,
  kFormReal = 5,
  kFormString = 6,
  kFormInteger64 = 7,
  kFormClassSymbol = 9,
  kFormBoolean = 10,
  kFormInt8 = 11,
  kFormUint8 = 12,
  kFormInt16 = 13,
  kFormUint16 = 14,
  kFormInt32 = 15,
  kFormUint32 = 16,
};

// The form of a sized integer load and its data bytes.
struct IntegerForm {
  std::uint8_t form;
  // How many low bytes of the value follow the form byte; at most 4, as 8-byte values are written
  // on a separate path.
  std::uint32_t bytes;
};

// Chooses by the declared range, not by the value: a 5 declared as kInt16 still takes two bytes.
IntegerForm FormOfRange(std::int64_t range) {
  switch (range) {
    case BVSInteger::kBoolean: return {kFormBoolean, 1};
    case BVSInteger::kInt8: return {kFormInt8, 1};
    case BVSInteger::kUInt8: return {kFormUint8, 1};
    case BVSInteger::kInt16: return {kFormInt16, 2};
    case BVSInteger::kUInt16: return {kFormUint16, 2};
    case BVSInteger::kInt32: return {kFormInt32, 4};
    case BVSInteger::kUInt32: return {kFormUint32, 4};
    // Ranges without a form of their own, such as kFull, share this 4-byte form, which differs
    // from the one for a declared kInt32.
    default: return {kFormInteger32, 4};
  }
}

// The narrowest range that holds a naked immediate.
std::int64_t NarrowestRange(std::int64_t v) {
  // Only 0 and -1 count as boolean; 1 falls through to kInt8. The tests run from narrow to wide,
  // signed before unsigned: 100 gives kInt8, 200 kUInt8, -200 kInt16, 40000 kUInt16 and 5000000000
  // kFull.
  if (v == 0 || v == -1) return BVSInteger::kBoolean;
  if (v >= -128 && v <= 127) return BVSInteger::kInt8;
  // The lower bound is needed here: negatives below -128 have passed the test above and must go on
  // to a signed range.
  if (v >= 0 && v <= 255) return BVSInteger::kUInt8;
  if (v >= -32768 && v <= 32767) return BVSInteger::kInt16;
  if (v >= 0 && v <= 65535) return BVSInteger::kUInt16;
  if (v >= -2147483648LL && v <= 2147483647LL) return BVSInteger::kInt32;
  if (v >= 0 && v <= 0xFFFFFFFFLL) return BVSInteger::kUInt32;
  return BVSInteger::kFull;
}

// The operand of a constant: the object, the constant-value flag and no storage.
void SetConstantOperand(BVSTypeInfo& operand, BVSObject* object, std::uint32_t flags) {
  operand.Flags = flags;
  operand.SetTypeObject(object);
  // Clears any earlier location, so a caller that keeps the constant in a register has to attach
  // it after this call.
  operand.ResetLocation();
}

}  // namespace

// Output must be set in both modes, since it is dereferenced before the mode is looked at. On
// success the operand describes the loaded value; on failure the message is returned.
const char* BVSCompiler::LoadConstant(BVSTypeInfo& operand, BVSObject* constant) {
  if (constant == nullptr) return NakedMode != 0 ? kBadNakedConstant : kBadConstant;
  const std::int32_t kind = constant->GetKind();
  BVSExecutionImageCompiler& out = *Output;

  if (NakedMode != 0) {
    switch (kind) {
      case BVSKind::kReference:
      case BVSKind::kPointer: {
        // Only null pointers and references can be naked constants; one with a target is refused
        // before a register is taken.
        if (static_cast<BVSReference*>(constant)->GetTarget() != nullptr) return kBadNakedConstant;
        const std::int32_t reg = declarations::TakeTemporaryRegister(*this);
        if (const char* m = out.EmitMoveImmediate(static_cast<std::uint32_t>(reg), 0)) return m;
        SetConstantOperand(operand,
                           kind == BVSKind::kPointer ? MakeTypePointer(nullptr, false) : MakeTypeReference(nullptr),
                           BVSTypeInfo::kConstant);
        declarations::SetLastTemporaryRegister(*this, operand);
        return nullptr;
      }
      case BVSKind::kInteger: {
        const std::int64_t v = static_cast<BVSInteger*>(constant)->GetValue();
        // No code is written for numbers: the value travels in the operand, in a new object with
        // the narrowest range, whatever range the constant had.
        SetConstantOperand(operand, new BVSInteger(v, NarrowestRange(v)), BVSTypeInfo::kConstant);
        return nullptr;
      }
      case BVSKind::kReal:
        SetConstantOperand(operand, new BVSReal(static_cast<BVSReal*>(constant)->GetValue(), BVSReal::kPlain),
                           BVSTypeInfo::kConstant);
        return nullptr;
      case BVSKind::kString: {
        const auto* text = static_cast<BVSString*>(constant);
        const std::int32_t reg = declarations::TakeTemporaryRegister(*this);
        // The count passed on is in UTF-16 units, not wide characters: where wchar_t has 32 bits,
        // a character above U+FFFF becomes two units.
        const std::u16string units = WideToUtf16(text->GetText(), text->GetLength());
        if (const char* m = out.EmitMoveStringAddress(static_cast<std::uint32_t>(reg), units.c_str(),
                                                      static_cast<std::uint32_t>(units.size()))) {
          return m;
        }
        // The operand's type becomes a pointer to unsigned 16-bit integers, matching the units
        // stored.
        BVSTypeInfo character(0, new BVSInteger(0, BVSInteger::kUInt16));
        operand.SetPointer(character);
        operand.Flags = BVSTypeInfo::kConstant;
        declarations::SetLastTemporaryRegister(*this, operand);
        return nullptr;
      }
      default: return kBadNakedConstant;
    }
  }

  // Kinds are checked before anything is written, so an unsupported constant leaves no half
  // instruction behind. It also means the default case of the second switch can only be a string.
  switch (kind) {
    case BVSKind::kByName:
    case BVSKind::kReference:
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kString: break;
    default: return kBadConstant;
  }
  if (const char* m = out.WriteOpcode(kLoadOpcode)) return m;
  if (const char* m = out.WriteByte(0)) return m;
  switch (kind) {
    case BVSKind::kByName: {
      const wchar_t* name = constant->GetTypeName();
      // Without a target image the symbol is 0xFFFFFFFF, which is -1 as a signed number, so the
      // class is then referred to by name.
      const std::uint32_t symbol = TargetImage != nullptr ? TargetImage->FindSymbol(name) : 0xFFFFFFFFu;
      if (static_cast<std::int32_t>(symbol) < 0) {
        if (const char* m = out.WriteByte(kFormClassName)) return m;
        if (const char* m = out.WriteSymbolReference(name)) return m;
      } else {
        if (const char* m = out.WriteByte(kFormClassSymbol)) return m;
        if (const char* m = out.WriteRelocatedDword(symbol)) return m;
      }
      // Class names, arrays and hashes get a duplicate and no kConstant flag, unlike the other
      // kinds.
      SetConstantOperand(operand, constant->Duplicate(), 0);
      return nullptr;
    }
    case BVSKind::kReference:
      if (const char* m = out.WriteByte(kFormNullReference)) return m;
      SetConstantOperand(operand, MakeTypeReference(nullptr), BVSTypeInfo::kConstant);
      return nullptr;
    case BVSKind::kArray:
    case BVSKind::kHash: {
      const bool array = kind == BVSKind::kArray;
      if (const char* m = out.WriteByte(array ? kFormArray : kFormHash)) return m;
      // The setup code has to follow its form byte directly.
      if (const char* m = array ? EmitArraySetup(constant) : EmitHashSetup(constant)) return m;
      SetConstantOperand(operand, constant->Duplicate(), 0);
      return nullptr;
    }
    case BVSKind::kInteger: {
      const auto* integer = static_cast<BVSInteger*>(constant);
      const std::int64_t v = integer->GetValue();
      const std::int64_t range = integer->GetMask();
      // Looks at bits 32 to 62 of the range and leaves out the sign bit, so a range is wide only
      // if it has bits between the low half and the sign.
      const bool wide = (static_cast<std::uint64_t>(range) & 0x7FFFFFFF00000000ULL) != 0;
      // A wide constant that fits still uses the short form: 5 takes four data bytes. The lower
      // bound is -2147483647, so -2147483648 goes out with eight.
      if (wide && (v < -2147483647LL || v > 2147483647LL)) {
        if (const char* m = out.WriteByte(kFormInteger64)) return m;
        if (const char* m = out.WriteBytes(&v, 8)) return m;
        SetConstantOperand(operand, new BVSInteger(v, BVSInteger::kFull), BVSTypeInfo::kConstant);
        return nullptr;
      }
      const IntegerForm form = FormOfRange(range);
      if (const char* m = out.WriteByte(form.form)) return m;
      // Little-endian low bytes of the value.
      std::uint8_t data[8];
      // 300 is 0x12C, so a kInt16 constant writes 2C 01. All eight bytes are prepared, and
      // form.bytes decides how many are used.
      for (std::uint32_t i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
      if (const char* m = out.WriteBytes(data, form.bytes)) return m;
      SetConstantOperand(operand, new BVSInteger(v, range), BVSTypeInfo::kConstant);
      return nullptr;
    }
    case BVSKind::kReal: {
      const double value = static_cast<BVSReal*>(constant)->GetValue();
      if (const char* m = out.WriteByte(kFormReal)) return m;
      if (const char* m = out.WriteBytes(&value, 8)) return m;
      SetConstantOperand(operand, new BVSReal(value, BVSReal::kPlain), BVSTypeInfo::kConstant);
      return nullptr;
    }
    default: {
      const auto* text = static_cast<BVSString*>(constant);
      if (const char* m = out.WriteByte(kFormString)) return m;
      // The text is not placed inline; the instruction holds a symbol reference to it.
      if (const char* m = out.WriteSymbolReference(text->GetText())) return m;
      SetConstantOperand(operand, new BVSString(text->GetText()), BVSTypeInfo::kConstant);
      return nullptr;
    }
  }
}
