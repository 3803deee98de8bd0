// Run-time conditions of the structured directives: operands loaded into the temporaries
// r112 to r127, compares chosen by the operands' types and constant widths, and "&&" / "||"
// lowered to jumps into the caller's lists.
#include <cstdint>
#include <string>

#include "lindrel/compiler/assembler/assembler_text.h"
#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using assembler_text::Peek;

using assembler_text::IsRuntimeTemp;
using assembler_text::kFirstRuntimeTemp;
using assembler_text::kRuntimeTempCount;
constexpr std::int32_t kNotPrecedence = 14;
// A constant operand stops at comparisons and logical operators, which the condition
// compiler takes itself.
constexpr std::int32_t kConstantPrecedence = 6;

enum Comparison : std::int32_t { kNe = 0, kEq = 1, kLt = 2, kLe = 3, kGt = 4, kGe = 5 };
enum BinaryCode : std::int32_t { kAnd = 5, kOr = 6, kXor = 7, kLogicalAnd = 8, kLogicalOr = 9 };


bool AtTerminator(SStringParser& parser, const wchar_t* terminators) {
  if (terminators == nullptr) return false;
  const char16_t next = Peek(parser);
  for (const wchar_t* t = terminators; *t != 0; ++t) {
    if (next == static_cast<char16_t>(*t)) return true;
  }
  return false;
}

// The word "ADDR" in any case, not the start of a longer name; the position passes it.
bool ReadAddrKeyword(SStringParser& parser) {
  const std::uint64_t before = parser.GetPosition();
  if (!parser.HasNextStringNoCase(L"ADDR")) return false;
  const char16_t u = parser.IsEnd() ? 0 : parser.GetText()[parser.GetPosition()];
  if (assembler_text::IsNameUnit(u)) {
    parser.SetPosition(before);
    return false;
  }
  return true;
}

bool IsRealType(const BVSTypeInfo* type) {
  return type != nullptr && dynamic_cast<BVSReal*>(type->TypeObject) != nullptr;
}

// Bits a constant needs: 64, 32, 16, 8 or 1.
std::int32_t ConstantWidth(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  if ((bits & 0x7FFFFFFF00000000ull) != 0) return 64;
  if ((bits & 0xFFFF0000ull) != 0) return 32;
  if ((bits & 0xFF00ull) != 0) return 16;
  if ((bits & 0xFFull) != 0) return 8;
  return 1;
}

// Levels of the operators a condition takes; any other operator binds tighter than all of
// them, so that it is reported where it stands rather than left as trailing text.
std::int32_t OperatorPrecedence(const BVSOperatorToken& t) {
  constexpr std::int32_t kRejected = 16;
  if (t.Class == BVSOperatorToken::kComparison) return 6;
  if (t.Class != BVSOperatorToken::kBinary) return kRejected;
  switch (t.Arithmetic) {
    case kAnd: return 10;
    case kOr: return 9;
    case kXor: return 8;
    case kLogicalAnd: return 5;
    case kLogicalOr: return 4;
    default: return kRejected;
  }
}

}  // namespace

std::int32_t BVSAssembler::AllocRuntimeTemp() {
  for (std::int32_t i = 0; i < kRuntimeTempCount; ++i) {
    if ((runtimeTemps_ & (1u << i)) == 0) {
      runtimeTemps_ |= 1u << i;
      return kFirstRuntimeTemp + i;
    }
  }
  Fail("実行時式が複雑すぎます");
  return -1;
}

void BVSAssembler::FreeRuntimeTemp(std::int32_t reg) {
  if (IsRuntimeTemp(reg)) runtimeTemps_ &= ~(1u << (reg - kFirstRuntimeTemp));
}

std::int32_t BVSAssembler::IntoTemp(std::int32_t reg) {
  if (IsRuntimeTemp(reg)) return reg;
  const std::int32_t temp = AllocRuntimeTemp();
  if (temp < 0) return -1;
  if (const char* m = output_.EmitMove(static_cast<std::uint32_t>(temp), static_cast<std::uint32_t>(reg))) {
    Fail(m);
    return -1;
  }
  return temp;
}

// "(" type ")" at the position: the position passes it and the type is kept; anything else
// leaves the position where it was.
bool BVSAssembler::ReadCastType(SStringParser& parser, BVSTypeInfo& type) {
  if (Peek(parser) != '(') return false;
  const std::uint64_t afterOpen = parser.GetPosition() + 1;
  parser.SetPosition(afterOpen);
  BVSSourceStream stream(assembler_text::RestOfLine(parser).c_str());
  if (compiler_.ParseTypeDescription(type, stream) != nullptr || type.TypeObject == nullptr ||
      stream.HasNextChar(L")") == 0) {
    parser.SetPosition(afterOpen - 1);
    return false;
  }
  assembler_text::PassWide(parser, afterOpen, stream.GetPosition());
  return true;
}

std::int32_t BVSAssembler::CompileRuntimeOperand(RuntimeValue& result, SStringParser& parser) {
  result = RuntimeValue{};
  BVSTypeInfo cast;
  if (ReadCastType(parser, cast)) {
    // The operand's bits stay; the compare takes the cast's type.
    if (CompileRuntimeOperand(result, parser) != 0) return 1;
    result.IsReal = IsRealType(&cast);
    if (result.IsReal) result.IsConstant = false;
    result.Type = cast;
    return 0;
  }
  if (Peek(parser) == '(') {
    parser.SetPosition(parser.GetPosition() + 1);
    if (CompileRuntimeOperand(result, parser) != 0) return 1;
    if (parser.HasNextChars(L")") == 0) return Fail("実行時式で '(' に対応する ')' が見つかりません");
    return 0;
  }
  std::int32_t reg = -1;
  if (ParseRegisterOperand(parser, &reg) != 0) return 1;
  if (reg >= 0) {
    result.Register = reg;
    const BVSTypeInfo* declared = GetRegisterType(static_cast<std::uint32_t>(reg));
    result.IsReal = IsRealType(declared);
    if (declared != nullptr) result.Type = *declared;
    return 0;
  }
  BVSMovena2::InstructionOperand memory;
  memory.kind = -1;
  BVSTypeInfo typed;
  bool found = false;
  if (ParseMemoryOperand(parser, memory, typed, &found) != 0) return 1;
  if (found) {
    std::int32_t temp = AllocRuntimeTemp();
    if (temp < 0) return 1;
    if (const char* m = output_.EncodeMemoryOperand(false, memory.memoryForm, static_cast<std::uint32_t>(memory.width),
                                                    temp, memory.baseRegister, memory.displacement,
                                                    (memory.memoryForm & 2) != 0 ? memory.indexRegister : -1,
                                                    memory.scale, true)) {
      return Fail(m);
    }
    result.Register = temp;
    result.IsReal = IsRealType(&typed);
    result.Type = typed;
    return 0;
  }
  std::int64_t integer = 0;
  double real = 0;
  std::int32_t kind = kConstantNone;
  if (EvaluateConstantOperand(parser, L",)", kConstantPrecedence, &integer, &real, &kind) != 0) return 1;
  if (kind != kConstantInteger && kind != kConstantReal) return Fail("不正な実行時式です");
  const std::int32_t temp = AllocRuntimeTemp();
  if (temp < 0) return 1;
  const char* m = kind == kConstantInteger ? output_.EmitMoveImmediate(static_cast<std::uint32_t>(temp), integer)
                                           : output_.EmitMoveRealImmediate(static_cast<std::uint32_t>(temp), real);
  if (m != nullptr) return Fail(m);
  result.Register = temp;
  result.IsReal = kind == kConstantReal;
  result.IsConstant = kind == kConstantInteger;
  result.Constant = integer;
  return 0;
}

// The compare of two operands; the left value becomes its 1 or 0.
std::int32_t BVSAssembler::CompileCompare(RuntimeValue& left, RuntimeValue& right, std::int32_t comparison) {
  if (left.IsReal != right.IsReal) return Fail("実行時式の比較で型が一致しません");
  std::uint8_t opcode = 0;
  bool packed = false;
  bool swapped = false;
  if (left.IsReal) {
    opcode = static_cast<std::uint8_t>(0xC8 + comparison);
  } else {
    const auto width = [](const RuntimeValue& v) { return v.IsConstant ? ConstantWidth(v.Constant) : 64; };
    const auto nonNegative = [](const RuntimeValue& v) { return v.IsConstant && v.Constant >= 0; };
    const bool isUnsigned = (nonNegative(left) && width(left) == 64) || (nonNegative(right) && width(right) == 64);
    const bool equality = comparison == kNe || comparison == kEq;
    packed = (left.IsConstant && right.IsConstant && width(left) < 32 && width(right) < 32) ||
             (equality && ((nonNegative(left) && width(left) <= 32) || (nonNegative(right) && width(right) <= 32)));
    if (packed) {
      opcode = static_cast<std::uint8_t>(0x42 + 8 * comparison);
    } else if (equality) {
      opcode = static_cast<std::uint8_t>(0xC0 + comparison);
    } else if (!isUnsigned) {
      opcode = static_cast<std::uint8_t>(0xC2 + (comparison - kLt));
    } else {
      // Unsigned: carry compares; ">" and ">=" swap their operands.
      opcode = (comparison == kLt || comparison == kGt) ? 0xC6 : 0xC7;
      swapped = comparison == kGt || comparison == kGe;
    }
  }
  RuntimeValue& out = swapped ? right : left;
  RuntimeValue& in = swapped ? left : right;
  const std::int32_t temp = IntoTemp(out.Register);
  if (temp < 0) return 1;
  const auto o = static_cast<std::uint32_t>(temp), i = static_cast<std::uint32_t>(in.Register);
  const char* m = packed ? output_.EmitPacked(opcode, o, i) : output_.EmitOperation(opcode, o, i);
  if (m != nullptr) return Fail(m);
  FreeRuntimeTemp(in.Register);
  left = RuntimeValue{};
  left.Register = temp;
  return 0;
}

std::int32_t BVSAssembler::CompileConditionJump(JumpList& first, JumpList& other, bool jumpWhenTrue,
                                                SStringParser& parser, const wchar_t* terminators,
                                                std::int32_t precedence) {
  RuntimeValue result;
  if (CompileCondition(result, first, other, jumpWhenTrue, parser, terminators, precedence) != 0) return 1;
  if (result.Register < 0) return 0;
  std::uint32_t field = 0;
  const auto reg = static_cast<std::uint32_t>(result.Register);
  const char* m = jumpWhenTrue ? output_.EmitConditionalJump(reg, 0, &field)
                               : output_.EmitConditionalNotJump(reg, 0, &field);
  if (m != nullptr) return Fail(m);
  FreeRuntimeTemp(result.Register);
  first.push_back(field);
  return 0;
}

std::int32_t BVSAssembler::CompileCondition(RuntimeValue& result, JumpList& first, JumpList& other, bool jumpWhenTrue,
                                            SStringParser& parser, const wchar_t* terminators, std::int32_t precedence) {
  if (!parser.PassSpace() || AtTerminator(parser, terminators)) return 0;

  // Primary.
  const char16_t next = Peek(parser);
  // A cast opens like a sub-condition: probe it, then let the operand read it again.
  const std::uint64_t atOpen = parser.GetPosition();
  BVSTypeInfo cast;
  const bool isCast = next == '(' && ReadCastType(parser, cast);
  parser.SetPosition(atOpen);
  if (next == '(' && !isCast) {
    parser.SetPosition(parser.GetPosition() + 1);
    if (CompileCondition(result, first, other, jumpWhenTrue, parser, L")", 0) != 0) return 1;
    if (parser.HasNextChars(L")") == 0) return Fail("実行時式で '(' に対応する ')' が見つかりません");
  } else if (next == '!') {
    parser.SetPosition(parser.GetPosition() + 1);
    if (CompileConditionJump(first, other, !jumpWhenTrue, parser, terminators, kNotPrecedence) != 0) return 1;
    result = RuntimeValue{};
  } else if (ReadAddrKeyword(parser)) {
    BVSMovena2::InstructionOperand memory;
    memory.kind = -1;
    BVSTypeInfo typed;
    bool found = false;
    if (ParseMemoryOperand(parser, memory, typed, &found) != 0) return 1;
    if (!found) return Fail("メモリでないオペランドに ADDR 演算子が指定されています");
    const std::int32_t temp = AllocRuntimeTemp();
    if (temp < 0) return 1;
    BVSMovena2::InstructionOperand operands[2];
    operands[0].kind = BVSMovena2::kOperandRegister;
    operands[0].reg = temp;
    operands[1] = memory;
    BVSMovena2::EncodedInstruction encoded{};
    if (BVSMovena2::EncodeInstruction(encoded, error_, L"lea", operands, 2) != 0) return 1;
    if (AppendEncoded(encoded) != 0) return 1;
    result = RuntimeValue{};
    result.Register = temp;
  } else if (CompileRuntimeOperand(result, parser) != 0) {
    return 1;
  }

  // Operators while they bind tighter than the caller's.
  for (;;) {
    if (!parser.PassSpace() || AtTerminator(parser, terminators)) return 0;
    const std::uint64_t before = parser.GetPosition();
    std::wstring text;
    if (parser.HasNextString(L"<=")) {
      text = L"<=";
    } else if (parser.HasNextString(L">=")) {
      text = L">=";
    } else {
      const SSystem::SString token = parser.GetToken();
      text = assembler_text::Wide(token);
    }
    BVSOperatorToken token;
    if (compiler_.ParseOperator(token, text.c_str(), 0) != nullptr) {
      return Fail(("実行時式に解釈不能な '" + NameToUTF8(text.c_str()) + "' を発見しました").c_str());
    }
    const std::int32_t level = OperatorPrecedence(token);
    if (level <= precedence) {
      parser.SetPosition(before);
      return 0;
    }
    if (token.Class == BVSOperatorToken::kComparison && token.Comparison <= kGe) {
      RuntimeValue right;
      if (CompileRuntimeOperand(right, parser) != 0) return 1;
      if (result.Register < 0) return Fail("実行時式で複雑すぎる論理演算子の組み合わせです");
      if (CompileCompare(result, right, token.Comparison) != 0) return 1;
      continue;
    }
    if (token.Class == BVSOperatorToken::kBinary &&
        (token.Arithmetic == kLogicalAnd || token.Arithmetic == kLogicalOr)) {
      if (result.Register < 0) return Fail("実行時式で複雑すぎる論理演算子の組み合わせです");
      const bool isAnd = token.Arithmetic == kLogicalAnd;
      std::uint32_t field = 0;
      const auto reg = static_cast<std::uint32_t>(result.Register);
      const char* m = isAnd ? output_.EmitConditionalNotJump(reg, 0, &field) : output_.EmitConditionalJump(reg, 0, &field);
      if (m != nullptr) return Fail(m);
      // "&&" leaves when false, "||" when true: to the false target or past the condition.
      (isAnd != jumpWhenTrue ? first : other).push_back(field);
      FreeRuntimeTemp(result.Register);
      result = RuntimeValue{};
      if (CompileCondition(result, first, other, jumpWhenTrue, parser, terminators, precedence) != 0) return 1;
      continue;
    }
    if (token.Class == BVSOperatorToken::kBinary &&
        (token.Arithmetic == kAnd || token.Arithmetic == kOr || token.Arithmetic == kXor)) {
      RuntimeValue right;
      JumpList firstInner, otherInner;
      if (CompileCondition(right, firstInner, otherInner, jumpWhenTrue, parser, terminators, level) != 0) return 1;
      if (result.Register < 0 || right.Register < 0 || !firstInner.empty() || !otherInner.empty()) {
        return Fail("実行時式で複雑すぎる論理演算子の組み合わせです");
      }
      std::int32_t out = result.Register, in = right.Register;
      if (!IsRuntimeTemp(out) && IsRuntimeTemp(in)) std::swap(out, in);
      out = IntoTemp(out);
      if (out < 0) return 1;
      const std::uint8_t opcode = token.Arithmetic == kAnd ? 0xA5 : token.Arithmetic == kOr ? 0xA6 : 0xA7;
      if (const char* m = output_.EmitOperation(opcode, static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(in))) {
        return Fail(m);
      }
      FreeRuntimeTemp(in);
      result = RuntimeValue{};
      result.Register = out;
      continue;
    }
    return Fail(("実行時式に '" + NameToUTF8(text.c_str()) + "' 演算子は使用出来ません").c_str());
  }
}
