// The operand readers of the inline assembler: registers (numbered, named or REG runs),
// memory references in brackets, names the linker or the label patch must fix, and constant
// expressions evaluated by the compiler.
#include <cstdint>
#include <string>

#include "lindrel/compiler/assembler/assembler_text.h"
#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using BVSMovena2::InstructionOperand;
using SSystem::SStringParser;
using assembler_text::IsNameUnit;
using assembler_text::Peek;
using assembler_text::Skip;

constexpr std::int32_t kZeroPageBase = 15;
constexpr auto kFrameBase = static_cast<std::int32_t>(machine_registers::kFrameBase);
constexpr auto kThisPointer = static_cast<std::int32_t>(machine_registers::kThisRegister);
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
  if (text[at] >= '0' && text[at] <= '9') return name;
  const std::uint64_t begin = at;
  while (at < parser.GetLength() && IsNameUnit(text[at])) ++at;
  parser.SetPosition(at);
  return assembler_text::WideOfUnits(text, begin, at);
}

}  // namespace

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
  if (Peek(parser) == '(') {
    Skip(parser);
    std::int64_t value = 0;
    double real = 0;
    std::int32_t kind = kConstantNone;
    if (EvaluateConstantOperand(parser, L")", 0, &value, &real, &kind) != 0) return 1;
    if (kind != kConstantInteger) return Fail("レジスタ参照番号が整数ではありません");
    if (Peek(parser) != ')') return Fail("'(' に対応する ')' が見つかりません");
    Skip(parser);
    if (value < 0 || value >= run->Count) return Fail("レジスタ参照番号が範囲外です");
    index = static_cast<std::uint32_t>(value);
  }
  *reg = static_cast<std::int32_t>(run->First + index);
  return 0;
}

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
  assembler_text::PassWide(parser, start, stream.GetPosition());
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

std::int32_t BVSAssembler::ParseMemoryOperand(SStringParser& parser, InstructionOperand& m, BVSTypeInfo& typed,
                                              bool* found) {
  *found = false;
  // A local variable of the naked function being compiled: its frame address.
  const std::uint64_t start = parser.GetPosition();
  const std::wstring name = ReadName(parser);
  BVSTypeInfo local;
  if (!name.empty() && compiler_.NakedMode != 0 && compiler_.FindLocalVariable(name.c_str(), &local) >= 0 &&
      OperandLocation::IsMemory(local)) {
    m.kind = BVSMovena2::kOperandMemory;
    m.baseRegister = OperandLocation::BaseRegister(local);
    m.indexRegister = OperandLocation::IndexRegister(local);
    m.scale = OperandLocation::IndexShift(local);
    m.displacement = OperandLocation::Displacement(local);
    m.memoryForm = (m.displacement != 0 ? 1 : 0) | (m.indexRegister >= 0 ? 2 : 0);
    if (m.indexRegister < 0) m.indexRegister = kNone;
    typed = local;
    typed.ResetLocation();
    m.width = static_cast<std::int32_t>(BVSExecutionImageCompiler::GetAccessWidth(typed, false));
    *found = true;
  } else {
    parser.SetPosition(start);
  }
  for (;;) {
    const char16_t next = Peek(parser);
    if (next == '.') {
      Skip(parser);
      if (MemberAccess(parser, m, typed, found) != 0) return 1;
      continue;
    }
    if (next != '[') break;
    Skip(parser);
    if (*found && m.kind != BVSMovena2::kOperandMemory) return Fail("メモリオペランドの記述が不正です");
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
    if (m.displacement == 0) m.memoryForm &= ~1;
    if (m.indexRegister == kNone) m.indexRegister = 0;
  }
  return 0;
}

// "." and a member name: the member's offset is added and its type becomes the operand's.
std::int32_t BVSAssembler::MemberAccess(SStringParser& parser, InstructionOperand& m, BVSTypeInfo& typed,
                                        const bool* found) {
  BVSObject* type = typed.TypeObject;
  for (int guard = 0; guard < 64 && type != nullptr && type->GetKind() == BVSKind::kReference; ++guard) {
    type = static_cast<BVSReference*>(type)->GetTarget();
  }
  BVSClassInfo* info = *found && type != nullptr ? compiler_.GetObjectTypeInfo(type) : nullptr;
  if (info == nullptr) return Fail("メンバ参照にクラス情報が見つかりません");
  const std::wstring member = ReadName(parser);
  const int index = member.empty() ? -1 : info->MemberNames.FindTag(member.c_str());
  if (index < 0 || static_cast<std::uint32_t>(index) >= info->MemberOffsets.GetLength()) {
    return Fail(("'" + NameToUTF8(member.c_str()) + "' は " + NameToUTF8(info->FullName.GetText()) + " のメンバではありません")
                    .c_str());
  }
  const std::int64_t sum = static_cast<std::int64_t>((m.memoryForm & 1) != 0 ? m.displacement : 0) +
                           info->MemberOffsets.GetAt(static_cast<std::uint32_t>(index));
  if (sum < INT32_MIN || sum > INT32_MAX) return Fail("アドレスオフセットが範囲外です");
  m.memoryForm |= 1;
  m.displacement = static_cast<std::int32_t>(sum);
  const BVSTypeInfo* memberType = static_cast<std::uint32_t>(index) < info->MemberTypes.GetLength()
                                      ? info->MemberTypes.GetAt(static_cast<std::uint32_t>(index))
                                      : nullptr;
  typed = memberType != nullptr ? *memberType : BVSTypeInfo();
  typed.ResetLocation();
  m.width = static_cast<std::int32_t>(BVSExecutionImageCompiler::GetAccessWidth(typed, false));
  return 0;
}

// The terms between "[" and "]": registers, scaled index registers and constant offsets.
std::int32_t BVSAssembler::ParseAddressTerms(SStringParser& parser, InstructionOperand& m, BVSTypeInfo& typed) {
  // The operand takes the declared type of the register that addresses it.
  const auto takeType = [&](std::int32_t reg) {
    const BVSTypeInfo* declared = GetRegisterType(static_cast<std::uint32_t>(reg));
    typed = declared != nullptr ? *declared : BVSTypeInfo();
    // tp inside a member function addresses an object of the class being compiled.
    if (reg == kThisPointer && compiler_.NakedMode != 0) {
      if (BVSClassInfo* info = compiler_.GetScopeClass()) typed = BVSTypeInfo(0, new BVSStructure(info));
    }
    typed.ResetLocation();
    m.width = static_cast<std::int32_t>(BVSExecutionImageCompiler::GetAccessWidth(typed, false));
  };
  const auto addDisplacement = [&](std::int64_t value) -> std::int32_t {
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
    if (!negative && ParseRegisterOperand(parser, &reg) != 0) return 1;
    if (reg < 0) {
      // A "-" left in the text makes the constant negative through the evaluator itself.
      std::int64_t value = 0;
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
      const std::int32_t limit = m.baseRegister == kFrameBase ? 7 : 3;
      std::int32_t shift = -1;
      for (std::int32_t s = 0; s <= limit; ++s) {
        if (factor == (std::int64_t{1} << s)) shift = s;
      }
      if (shift < 0) return Fail("インデックススケールが不正です");
      m.scale = shift;
    } else if ((m.memoryForm & 2) != 0) {
      return Fail("インデックスレジスタが二重に指定されています");
    } else if (reg < 16) {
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
      negative = true;
      continue;
    }
    if (next == ']') {
      Skip(parser);
      if (m.baseRegister == kNone) m.baseRegister = kZeroPageBase;
      if (m.baseRegister > kZeroPageBase) return Fail("ベースレジスタが不正です");
      return 0;
    }
    return Fail("アドレス式が不正です");
  }
}

bool BVSAssembler::ParseSymbolOperand(SStringParser& parser, InstructionOperand& operand, ESymbolReference& symbol) {
  const std::uint64_t start = parser.GetPosition();
  std::wstring name = ReadName(parser);
  if (name.empty()) {
    parser.SetPosition(start);
    return false;
  }
  const auto function = [&](const BVSPrototypeInfo& prototype, const std::wstring& fullName) {
    operand.kind = BVSMovena2::kOperandSymbol;
    operand.integer = 0;
    symbol.Prototype = &prototype;
    symbol.Name = fullName;
    // A function without code of its own is reached through the naked-symbol table.
    if ((prototype.Flags & BVSPrototypeInfo::kNative) != 0) {
      symbol.Kind = ESymbolReference::kNakedSymbol;
      operand.integer = output_.FindNakedSymbol(fullName.c_str());
    } else {
      symbol.Kind = ESymbolReference::kFunction;
    }
    return true;
  };
  // Class names, "::" member functions of classes, nested scopes.
  for (int depth = 0; depth < 64; ++depth) {
    const std::int32_t classIndex = output_.FindClassIndex(name.c_str());
    BVSClassInfo* info = compiler_.FindClassInfo(name.c_str());
    const bool scoped = Peek(parser) == ':' && parser.GetPosition() + 1 < parser.GetLength() &&
                        parser.GetText()[parser.GetPosition() + 1] == ':';
    if (!scoped) {
      if (classIndex < 0) break;
      operand.kind = BVSMovena2::kOperandSymbol;
      operand.integer = classIndex;
      symbol.Kind = ESymbolReference::kClass;
      symbol.Name = name;
      return true;
    }
    if (classIndex < 0 && info == nullptr) break;
    parser.SetPosition(parser.GetPosition() + 2);
    const std::wstring member = ReadName(parser);
    if (member.empty()) break;
    if (info != nullptr) {
      for (const BVSClassInfo::MemberFunction* f : info->MemberFunctions) {
        if (f == nullptr || !(f->Name == member.c_str())) continue;
        return function(*f, f->FullName.GetText() != nullptr ? f->FullName.GetText() : name + L"::" + member);
      }
    }
    name += L"::" + member;
  }
  // Functions the compiler has declared.
  if (const BVSPrototypeInfo* prototype = compiler_.FindFunctionPrototype(name.c_str(), true)) {
    return function(*prototype, prototype->FullName.GetLength() != 0 ? prototype->FullName.GetText() : name);
  }
  const ELabelEntry* label = FindLabel(name);
  if (label != nullptr && label->Record != nullptr) {
    operand.kind = BVSMovena2::kOperandLabel;
    operand.integer = 0;
    symbol.Kind = ESymbolReference::kLabel;
    symbol.Name = name;
    return true;
  }
  // Naked top-level variables, through the name given to a file's static ones.
  std::wstring global = name;
  if (const EWideString* alias = compiler_.NameAliases.FindValue(name.c_str())) global = alias->GetText();
  const struct {
    BVSExecutionImageLinker::NamedList list;
    std::int32_t kind;
  } kLists[] = {{BVSExecutionImageLinker::kGlobalNames, ESymbolReference::kGlobal},
                {BVSExecutionImageLinker::kConstantNames, ESymbolReference::kConstData},
                {BVSExecutionImageLinker::kSharedNames, ESymbolReference::kShared}};
  for (const auto& entry : kLists) {
    if (compiler_.ModuleCode.GetNamedList(entry.list).FindValue(global.c_str()) == nullptr) continue;
    operand.kind = BVSMovena2::kOperandSymbol;
    operand.integer = 0;
    symbol.Kind = entry.kind;
    symbol.Name = global;
    return true;
  }
  parser.SetPosition(start);
  return false;
}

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
