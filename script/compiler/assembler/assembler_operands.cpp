// The operand readers of the inline assembler: registers (numbered, named or REG runs),
// memory references in brackets, names the linker or the label patch must fix, and constant
// expressions evaluated by the compiler.
#include <cstdint>
#include <string>

#include "script/compiler/assembler/assembler_text.h"
#include "script/compiler/assembler/bvs_assembler.h"
#include "script/compiler/encoder/bvs_execution_image_compiler.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/numbers/bvs_real.h"
#include "script/vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using BVSMovena2::InstructionOperand;
using SSystem::SStringParser;
using assembler_text::IsNameUnit;
using assembler_text::Peek;
using assembler_text::Skip;

// Stands in as base when an address names no register below 16 as its base.
constexpr std::int32_t kZeroPageBase = 15;
// With this base an index may be shifted by up to 7 bits instead of 3.
constexpr std::int32_t kFrameBase = 9;
// Zero is a valid register number, so "no register" has to be negative.
constexpr std::int32_t kNone = -1;
// Precedence of "+" and "-": an address term stops at them.
constexpr std::int32_t kAdditivePrecedence = 12;
// Precedence of "*": a scale factor stops at a following "+" or "*".
constexpr std::int32_t kMultiplicativePrecedence = 13;

// The name at the position (letters, digits, '_', anything beyond ASCII); empty if none.
std::wstring ReadName(SStringParser& parser) {
  std::wstring name;
  if (!parser.PassSpace()) return name;
  const char16_t* text = parser.GetText();
  std::uint64_t at = parser.GetPosition();
  // A name cannot start with a digit; numbers are left to the constant evaluator. Spaces may
  // already have been passed when the answer is empty, so callers restore the position themselves.
  if (text[at] >= '0' && text[at] <= '9') return name;
  while (at < parser.GetLength() && IsNameUnit(text[at])) name += static_cast<wchar_t>(text[at++]);
  parser.SetPosition(at);
  return name;
}

}  // namespace

// A result of 0 means no error, not that a register was found. When the text is something else,
// reg stays kNone and the position is restored, so the next reader can try the same text.
std::int32_t BVSAssembler::ParseRegisterOperand(SStringParser& parser, std::int32_t* reg) {
  *reg = kNone;
  const std::int32_t number = BVSMovena2::ReadRegisterName(parser);
  if (number >= 0) {
    if (number >= 256) return Fail("レジスタ番号が不正です");
    *reg = number;
    return 0;
  }
  const std::uint64_t start = parser.GetPosition();
  const std::wstring name = ReadName(parser);
  const ERegisterName* run = name.empty() ? nullptr : FindRegisterName(name);
  if (run == nullptr) {
    parser.SetPosition(start);
    return 0;
  }
  std::uint32_t index = 0;
  // A name may stand for a run of registers, with the index in parentheses. For a run with First
  // 20 and Count 4, index 2 gives register 22 and index 4 is refused; without parentheses the
  // first register is taken.
  if (Peek(parser) == '(') {
    Skip(parser);
    std::int64_t value = 0;
    double real = 0;
    std::int32_t kind = kConstantNone;
    if (EvaluateConstantOperand(parser, L")", 0, &value, &real, &kind) != 0) return 1;
    if (kind != kConstantInteger) return Fail("レジスタ参照番号が整数ではありません");
    if (Peek(parser) != ')') return Fail("'(' に対応する ')' が見つかりません");
    Skip(parser);
    // Checked while still signed and 64 bits wide, since the cast below would turn a negative
    // index into a large positive one.
    if (value < 0 || value >= run->Count) return Fail("レジスタ参照番号が範囲外です");
    index = static_cast<std::uint32_t>(value);
  }
  *reg = static_cast<std::int32_t>(run->First + index);
  return 0;
}

// Evaluates up to one of the terminators, or to an operator that precedence does not let in.
// Success may still leave kind at kConstantNone when there was no value, so callers must test kind
// before they use integer or real, of which at most the matching one is written. The value object
// belongs to this method, which deletes it on both paths.
std::int32_t BVSAssembler::EvaluateConstantOperand(SStringParser& parser, const wchar_t* terminators,
                                                   std::int32_t precedence, std::int64_t* integer, double* real,
                                                   std::int32_t* kind) {
  *kind = kConstantNone;
  // The evaluator reads a stream of its own: a copy of the rest of the line.
  const std::uint64_t start = parser.GetPosition();
  BVSSourceStream stream(assembler_text::RestOfLine(parser).c_str());
  BVSObject* value = nullptr;
  if (const char* m = compiler_.EvaluateConstExpression(&value, stream, precedence, terminators, true)) {
    delete value;
    return Fail(BVSCompiler::ResultText(m));
  }
  // The stream counts from the start of the copied text, so its position is added to where the
  // copy began.
  parser.SetPosition(start + stream.GetPosition());
  if (value == nullptr) return 0;
  if (auto* i = dynamic_cast<BVSInteger*>(value)) {
    *integer = i->GetValue();
    *kind = kConstantInteger;
  } else if (auto* r = dynamic_cast<BVSReal*>(value)) {
    *real = r->GetValue();
    *kind = kConstantReal;
  } else {
    *kind = kConstantOther;
  }
  delete value;
  return 0;
}

// Accepts several brackets in a row and adds them into one operand. The fields are reset at the
// first bracket only, so [base+8][4] ends with displacement 12.
std::int32_t BVSAssembler::ParseMemoryOperand(SStringParser& parser, InstructionOperand& m, BVSTypeInfo& typed,
                                              bool* found) {
  *found = false;
  for (;;) {
    const char16_t next = Peek(parser);
    if (next == '.') {
      // Members are reached through a typed base; no type is known here.
      return Fail("メンバ参照にクラス情報が見つかりません");
    }
    if (next != '[') break;
    Skip(parser);
    if (!*found) {
      m.kind = BVSMovena2::kOperandMemory;
      m.width = 0;
      m.memoryForm = 0;
      m.baseRegister = kNone;
      m.indexRegister = kNone;
      m.scale = 0;
      m.displacement = 0;
      *found = true;
    }
    if (ParseAddressTerms(parser, m, typed) != 0) return 1;
  }
  if (*found) {
    // In memoryForm, bit 0 marks a displacement and bit 1 an index register. Offsets that cancel
    // out, as in [base+8-8], need no displacement, so the bit is dropped. An unused index goes
    // from kNone to 0, as bit 1 alone tells whether it counts.
    if (m.displacement == 0) m.memoryForm &= ~1;
    if (m.indexRegister == kNone) m.indexRegister = 0;
  }
  return 0;
}

// The terms between "[" and "]": registers, scaled index registers and constant offsets.
std::int32_t BVSAssembler::ParseAddressTerms(SStringParser& parser, InstructionOperand& m, BVSTypeInfo& typed) {
  // The operand takes the declared type of the register that addresses it.
  const auto takeType = [&](std::int32_t reg) {
    // A register without a declared type yields a default type, and the access width is then
    // derived from that.
    const BVSTypeInfo* declared = GetRegisterType(static_cast<std::uint32_t>(reg));
    typed = declared != nullptr ? *declared : BVSTypeInfo();
    typed.ResetLocation();
    m.width = static_cast<std::int32_t>(BVSExecutionImageCompiler::GetAccessWidth(typed, false));
  };
  const auto addDisplacement = [&](std::int64_t value) -> std::int32_t {
    // Summed in 64 bits, so that two offsets which each fit but together exceed 32 bits are
    // refused instead of wrapping.
    const std::int64_t sum = static_cast<std::int64_t>((m.memoryForm & 1) != 0 ? m.displacement : 0) + value;
    if (value < INT32_MIN || value > INT32_MAX || sum < INT32_MIN || sum > INT32_MAX) {
      return Fail("アドレスオフセットが範囲外です");
    }
    m.memoryForm |= 1;
    m.displacement = static_cast<std::int32_t>(sum);
    return 0;
  };
  const auto readConstant = [&](std::int32_t precedence, std::int64_t* value) -> std::int32_t {
    double real = 0;
    std::int32_t kind = kConstantNone;
    if (EvaluateConstantOperand(parser, L"],", precedence, value, &real, &kind) != 0) return 1;
    if (kind != kConstantInteger) return Fail("アドレスオフセットが整数ではありません");
    return 0;
  };

  bool negative = false;
  for (;;) {
    std::int32_t reg = kNone;
    // After a "-" no register is tried, so registers can be added but not subtracted.
    if (!negative && ParseRegisterOperand(parser, &reg) != 0) return 1;
    if (reg < 0) {
      // A "-" left in the text makes the constant negative through the evaluator itself.
      std::int64_t value = 0;
      // The precedence stops the evaluator at the next "+" or "-", so each offset is a term of its
      // own. In [base+8-3] it reads 8, then -3, and the displacement becomes 5.
      if (readConstant(kAdditivePrecedence, &value) != 0) return 1;
      if (addDisplacement(value) != 0) return 1;
    } else if (reg > 127) {
      return Fail("メモリ参照に使用できないレジスタです");
    } else if (Peek(parser) == '*') {
      Skip(parser);
      if ((m.memoryForm & 2) != 0) return Fail("インデックスレジスタが二重に指定されています");
      m.memoryForm |= 2;
      m.indexRegister = reg;
      std::int64_t factor = 0;
      double real = 0;
      std::int32_t kind = kConstantNone;
      if (EvaluateConstantOperand(parser, L"],", kMultiplicativePrecedence, &factor, &real, &kind) != 0) return 1;
      if (kind != kConstantInteger) return Fail("インデックススケールが整数ではありません");
      // The base read so far decides the limit, so kFrameBase has to stand before the scaled index
      // to allow factors up to 128; otherwise 8 is the largest.
      const std::int32_t limit = m.baseRegister == kFrameBase ? 7 : 3;
      std::int32_t shift = -1;
      for (std::int32_t s = 0; s <= limit; ++s) {
        if (factor == (std::int64_t{1} << s)) shift = s;
      }
      if (shift < 0) return Fail("インデックススケールが不正です");
      // The shift is stored, not the factor: a factor of 4 gives 2. Factors that are not a power
      // of two were refused above.
      m.scale = shift;
    } else if ((m.memoryForm & 2) != 0) {
      // Once an index is set, a further plain register is refused as well, so the base must be
      // written before a scaled index.
      return Fail("インデックスレジスタが二重に指定されています");
    } else if (reg < 16) {
      // The first register below 16 becomes the base and gives the operand its type; a second one
      // becomes an index with factor 1.
      if (m.baseRegister == kNone) {
        m.baseRegister = reg;
        takeType(reg);
      } else {
        m.memoryForm |= 2;
        m.indexRegister = reg;
        m.scale = 0;
      }
    } else {
      m.memoryForm |= 2;
      m.indexRegister = reg;
      m.scale = 0;
      if (m.baseRegister == kNone) {
        m.baseRegister = kZeroPageBase;
        takeType(reg);
      }
    }
    negative = false;
    const char16_t next = Peek(parser);
    if (next == '+') {
      Skip(parser);
      continue;
    }
    if (next == '-') {
      // Unlike "+", the "-" is not skipped, because the evaluator reads it as the sign of the next
      // constant.
      negative = true;
      continue;
    }
    if (next == ']') {
      Skip(parser);
      // Reached with constants or a scaled index alone, as in [16].
      if (m.baseRegister == kNone) m.baseRegister = kZeroPageBase;
      if (m.baseRegister > kZeroPageBase) return Fail("ベースレジスタが不正です");
      return 0;
    }
    return Fail("アドレス式が不正です");
  }
}

bool BVSAssembler::ParseSymbolOperand(SStringParser& parser, InstructionOperand& operand, ESymbolReference& symbol) {
  const std::uint64_t start = parser.GetPosition();
  const std::wstring name = ReadName(parser);
  if (name.empty()) {
    parser.SetPosition(start);
    return false;
  }
  const std::int32_t classIndex = output_.FindClassIndex(name.c_str());
  // A class name followed by ":" is not a class operand. Unless a label has the same name, the
  // text is given back and ParseOperand reads it as a constant expression.
  if (classIndex >= 0 && Peek(parser) != ':') {
    operand.kind = BVSMovena2::kOperandSymbol;
    operand.integer = classIndex;
    symbol.Kind = ESymbolReference::kClass;
    symbol.Name = name;
    return true;
  }
  const ELabelEntry* label = FindLabel(name);
  if (label != nullptr && label->Record != nullptr) {
    operand.kind = BVSMovena2::kOperandLabel;
    // The value is a placeholder; the label is identified through symbol.
    operand.integer = 0;
    symbol.Kind = ESymbolReference::kLabel;
    symbol.Name = name;
    return true;
  }
  parser.SetPosition(start);
  return false;
}

// Tries register, memory, symbol and constant in that order. The first three leave text they do
// not recognise for the next one; the constant comes last because anything it cannot read as an
// integer or real is an error.
std::int32_t BVSAssembler::ParseOperand(SStringParser& parser, InstructionOperand& operand,
                                        ESymbolReference& symbol) {
  std::int32_t reg = kNone;
  if (ParseRegisterOperand(parser, &reg) != 0) return 1;
  if (reg >= 0) {
    operand.kind = BVSMovena2::kOperandRegister;
    operand.reg = reg;
    return 0;
  }
  bool found = false;
  BVSTypeInfo typed;
  if (ParseMemoryOperand(parser, operand, typed, &found) != 0) return 1;
  if (found) return 0;
  if (ParseSymbolOperand(parser, operand, symbol)) return 0;
  std::int64_t integer = 0;
  double real = 0;
  std::int32_t kind = kConstantNone;
  if (EvaluateConstantOperand(parser, L",", 0, &integer, &real, &kind) != 0) return 1;
  if (kind == kConstantInteger) {
    operand.kind = BVSMovena2::kOperandInteger;
    operand.integer = integer;
  } else if (kind == kConstantReal) {
    operand.kind = BVSMovena2::kOperandReal;
    operand.real = real;
  } else {
    return Fail("不正なオペランドです");
  }
  return 0;
}
