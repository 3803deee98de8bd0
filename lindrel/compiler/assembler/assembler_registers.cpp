// REG and ASSUME: names and types for registers of an inline assembly block, automatic
// allocation among the temporaries, and registers bound to a memory home.
#include <cstdint>
#include <string>

#include "lindrel/compiler/assembler/assembler_text.h"
#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using assembler_text::Peek;
using assembler_text::Wide;

constexpr std::uint32_t kFirstTemporary = 16;
// Registers 112 and up belong to run-time expressions: no REG run reaches them.
constexpr std::uint32_t kRunLimit = 112;
constexpr std::int64_t kMaxRunCount = 100;

enum RegKeyword : std::int32_t { kAlloc, kLoad, kFree, kReload, kFlush };
const wchar_t* const kRegKeywords[] = {L"ALLOC", L"LOAD", L"FREE", L"RELOAD", L"FLUSH"};

}  // namespace

const BVSTypeInfo* BVSAssembler::GetRegisterType(std::uint32_t reg) const {
  return reg < registerTypes_.size() ? registerTypes_[reg].get() : nullptr;
}

void BVSAssembler::SetRegisterType(std::uint32_t reg, std::unique_ptr<BVSTypeInfo> record) {
  if (reg >= registerTypes_.size()) {
    if (record == nullptr) return;
    registerTypes_.resize(reg + 1);
  }
  registerTypes_[reg] = std::move(record);
}

// The rest of the line as a type description.
std::int32_t BVSAssembler::ReadTypeDescription(SStringParser& parser, BVSTypeInfo& record) {
  const std::uint64_t start = parser.GetPosition();
  BVSSourceStream stream(assembler_text::RestOfLine(parser).c_str());
  if (const char* m = compiler_.ParseTypeDescription(record, stream)) return Fail(BVSCompiler::ResultText(m));
  assembler_text::PassWide(parser, start, stream.GetPosition());
  return 0;
}

std::int32_t BVSAssembler::DirectiveReg(SStringParser& parser) {
  const std::wstring keyword = Wide(parser.GetToken());
  for (std::int32_t k = kAlloc; k <= kFlush; ++k) {
    if (!assembler_text::EqualsKeyword(keyword, kRegKeywords[k])) continue;
    if (k == kAlloc || k == kLoad) return DeclareRun(parser, k == kLoad);
    return ForEachNamedRun(parser, k);
  }
  return Fail(("REG " + NameToUTF8(keyword.c_str()) + "' は不正な REG 文です").c_str());
}

// REG ALLOC and REG LOAD: name, optional count, optional register, then the type or home.
std::int32_t BVSAssembler::DeclareRun(SStringParser& parser, bool load) {
  std::int32_t type = SStringParser::tokenInvalid;
  const std::wstring name = Wide(parser.GetToken(&type));
  if (type != SStringParser::tokenNormal || name.empty()) return Fail("REG 文の定義名が不正です");

  std::int64_t count = 1;
  if (Peek(parser) == '(') {
    parser.SetPosition(parser.GetPosition() + 1);
    double real = 0;
    std::int32_t kind = kConstantNone;
    if (EvaluateConstantOperand(parser, L")", 0, &count, &real, &kind) != 0) return 1;
    if (kind != kConstantInteger) return Fail("REG 文での確保数が整数でありません");
    if (static_cast<std::uint64_t>(count) >= kMaxRunCount) return Fail("REG 文での確保数が範囲外です");
    if (parser.HasNextChars(L")") == 0) return Fail("REG 文で '(' に対応する ')' が見つかりません");
  }
  const ERegisterName* declared = FindRegisterName(name);
  std::int64_t first = -1;
  if (parser.HasNextChars(L",") != 0) {
    first = BVSMovena2::ReadRegisterName(parser);
    // The whole run must stay below the run-time temporaries, not only its first register.
    const std::int64_t last = first + (count > 0 ? count : 1) - 1;
    if (first < 0 || last >= kRunLimit) return Fail("REG 文のレジスタ番号の指定が不正です");
    if (declared != nullptr) {
      if (declared->First != first || declared->Count != static_cast<std::uint32_t>(count)) {
        return Fail("REG 文のレジスタ番号が再定義されています");
      }
    } else {
      for (std::int64_t r = first; r < first + count; ++r) {
        if (GetRegisterType(static_cast<std::uint32_t>(r)) != nullptr) return Fail("レジスタ番号が二重定義になります");
      }
    }
  } else if (declared != nullptr) {
    first = declared->First;
  } else if (count <= 0) {
    first = kFirstTemporary;
  } else {
    const std::int64_t step = count == 1 ? 1 : 2;
    for (std::int64_t base = kFirstTemporary;; base += step) {
      if (base + count > kRunLimit) return Fail("REG 文でレジスタを割り当てられませんでした");
      bool free = true;
      for (std::int64_t r = base; r < base + count && free; ++r) free = GetRegisterType(static_cast<std::uint32_t>(r)) == nullptr;
      if (free) {
        first = base;
        break;
      }
    }
  }

  if (!load) {
    if (parser.HasNextChars(L":") == 0) return Fail("REG ALLOC 文に型が指定されていません");
    BVSTypeInfo description;
    if (ReadTypeDescription(parser, description) != 0) return 1;
    InsertRegisterName({name, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count > 0 ? count : 0)});
    for (std::int64_t r = first; r < first + count; ++r) {
      auto record = std::make_unique<BVSTypeInfo>(description);
      record->ResetLocation();
      SetRegisterType(static_cast<std::uint32_t>(r), std::move(record));
    }
    return 0;
  }

  // LOAD: the home is the operand after ":" (or the name read as one).
  BVSMovena2::InstructionOperand home;
  home.kind = -1;
  BVSTypeInfo typed;
  bool found = false;
  if (parser.HasNextChars(L":") != 0) {
    if (ParseMemoryOperand(parser, home, typed, &found) != 0) return 1;
  } else {
    // Without ":" the name itself is the operand: a local variable of that name.
    SStringParser own(name.c_str(), static_cast<std::int64_t>(name.size()));
    if (ParseMemoryOperand(own, home, typed, &found) != 0) return 1;
  }
  if (!found) return Fail("REG LOAD 文にメモリオペランドが指定されていません");
  InsertRegisterName({name, static_cast<std::uint32_t>(first), 1});
  auto record = std::make_unique<BVSTypeInfo>(typed);
  OperandLocation::SetMemory(*record, home.baseRegister, (home.memoryForm & 2) != 0 ? home.indexRegister : -1,
                             home.scale, home.displacement);
  SetRegisterType(static_cast<std::uint32_t>(first), std::move(record));

  BVSMovena2::InstructionOperand operands[2];
  operands[0].kind = BVSMovena2::kOperandRegister;
  operands[0].reg = static_cast<std::int32_t>(first);
  operands[1] = home;
  BVSMovena2::EncodedInstruction encoded{};
  if (BVSMovena2::EncodeInstruction(encoded, error_, L"load", operands, 2) != 0) return 1;
  return AppendEncoded(encoded);
}

// REG FREE, RELOAD and FLUSH over a list of names.
std::int32_t BVSAssembler::ForEachNamedRun(SStringParser& parser, std::int32_t keyword) {
  do {
    const std::wstring name = Wide(parser.GetToken());
    const ERegisterName* found = FindRegisterName(name);
    if (found == nullptr) return Fail("REG 文の定義名が不正です");
    const ERegisterName run = *found;
    if (keyword == kFree) {
      for (std::uint32_t r = run.First; r < run.First + run.Count; ++r) SetRegisterType(r, nullptr);
      RemoveRegisterName(name);
      continue;
    }
    for (std::uint32_t r = run.First; r < run.First + run.Count; ++r) {
      const BVSTypeInfo* home = GetRegisterType(r);
      if (home == nullptr || !OperandLocation::IsMemory(*home)) {
        return Fail(keyword == kReload ? "REG 文で型とアドレスが定義されていないレジスタを RELOAD しようとしています"
                                       : "REG 文で型とアドレスが定義されていないレジスタを FLUSH しようとしています");
      }
      // Uncached: through the register cache a flush would only reach its registers, which the
      // block may overwrite and which the end of the block stores over the home.
      std::int32_t reg = static_cast<std::int32_t>(r);
      const char* m = keyword == kReload ? output_.EmitLoad(reg, *home, false, 0, true)
                                         : output_.EmitStoreInstruction(reg, *home, false, 0, true);
      if (m != nullptr) return Fail(m);
    }
  } while (parser.HasNextChars(L",") != 0);
  return 0;
}

std::int32_t BVSAssembler::DirectiveAssume(SStringParser& parser) {
  const std::int32_t reg = BVSMovena2::ReadRegisterName(parser);
  if (reg < 0 || reg >= 256) return Fail("ASSUME 文のレジスタ指定が不正です");
  if (parser.HasNextChars(L":") == 0) return Fail("ASSUME 文に型指定がありません");
  BVSTypeInfo description;
  if (ReadTypeDescription(parser, description) != 0) return 1;
  if (description.TypeObject == nullptr) {
    SetRegisterType(static_cast<std::uint32_t>(reg), nullptr);
    return 0;
  }
  auto record = std::make_unique<BVSTypeInfo>(description);
  record->ResetLocation();
  SetRegisterType(static_cast<std::uint32_t>(reg), std::move(record));
  return 0;
}
