// Lines of an inline assembly block: labels, machine instructions and the records that make
// their symbol fields patchable, and the label patch at the end of the block.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lindrel/compiler/assembler/assembler_text.h"
#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using assembler_text::Wide;

constexpr std::uint8_t kCallOpcode = 0xD4;
constexpr std::uint8_t kSystemCallOpcode = 0xD6;
constexpr std::uint8_t kReturnOpcode = 0xD8;
using machine_registers::kStackPointer;
using machine_registers::kFrameBase;

// Directive keywords, matched with ASCII letters in either case.
constexpr std::int32_t kDirectiveCount = 13;
constexpr std::int32_t kDirectiveReg = 10;
constexpr std::int32_t kDirectiveAssume = 11;
constexpr std::int32_t kDirectiveInvoke = 12;
const wchar_t* const kDirectives[kDirectiveCount] = {
    L".IF",     L".ELSEIF", L".ELSE",     L".ENDIF", L".WHILE",  L".ENDW",   L".REPEAT",
    L".UNTIL",  L".BREAK",  L".CONTINUE", L"REG",    L"ASSUME", L"INVOKE",
};

template <typename Entry>
typename std::vector<Entry>::iterator LowerBound(std::vector<Entry>& table, const std::wstring& name) {
  // Code units compared as UTF-16, a shorter equal prefix first.
  return std::lower_bound(table.begin(), table.end(), name,
                          [](const Entry& e, const std::wstring& n) { return assembler_text::Utf16Less(e.Name, n); });
}

}  // namespace

BVSAssembler::BVSAssembler(BVSCompiler& compiler, BVSExecutionImageCompiler& output)
    : compiler_(compiler), output_(output) {}

BVSAssembler::~BVSAssembler() = default;

std::int32_t BVSAssembler::Fail(const char* message) {
  error_.AssignUTF8(message);
  return 1;
}

std::int32_t BVSAssembler::Fail(const SSystem::SString& message) {
  error_ = message;
  return 1;
}

BVSAssembler::ELabelEntry* BVSAssembler::FindLabel(const std::wstring& name) {
  auto at = LowerBound(labels_, name);
  return at != labels_.end() && at->Name == name ? &*at : nullptr;
}

void BVSAssembler::InsertLabel(const std::wstring& name, std::unique_ptr<ELabelRecord> record) {
  auto at = LowerBound(labels_, name);
  if (at != labels_.end() && at->Name == name) {
    at->Record = std::move(record);
    return;
  }
  labels_.insert(at, ELabelEntry{name, std::move(record)});
}

const BVSAssembler::ERegisterName* BVSAssembler::FindRegisterName(const std::wstring& name) const {
  auto& table = const_cast<std::vector<ERegisterName>&>(registerNames_);
  auto at = LowerBound(table, name);
  return at != table.end() && at->Name == name ? &*at : nullptr;
}

void BVSAssembler::InsertRegisterName(const ERegisterName& entry) {
  auto at = LowerBound(registerNames_, entry.Name);
  if (at != registerNames_.end() && at->Name == entry.Name) {
    *at = entry;
    return;
  }
  registerNames_.insert(at, entry);
}

void BVSAssembler::RemoveRegisterName(const std::wstring& name) {
  auto at = LowerBound(registerNames_, name);
  if (at != registerNames_.end() && at->Name == name) registerNames_.erase(at);
}

std::int32_t BVSAssembler::FindDirective(const std::wstring& word) {
  for (std::int32_t i = 0; i < kDirectiveCount; ++i) {
    if (assembler_text::EqualsKeyword(word, kDirectives[i])) return i;
  }
  return -1;
}

std::int32_t BVSAssembler::RunDirective(std::int32_t directive, SStringParser& parser) {
  switch (directive) {
    case 0: return DirectiveIf(parser);
    case 1: return DirectiveElseIf(parser);
    case 2: return DirectiveElse(parser);
    case 3: return DirectiveEndIf(parser);
    case 4: return DirectiveWhile(parser);
    case 5: return DirectiveEndW(parser);
    case 6: return DirectiveRepeat(parser);
    case 7: return DirectiveUntil(parser);
    case 8: return DirectiveBreak(parser);
    case 9: return DirectiveContinue(parser);
    case kDirectiveReg: return DirectiveReg(parser);
    case kDirectiveAssume: return DirectiveAssume(parser);
    case kDirectiveInvoke: return DirectiveInvoke(parser);
    default: {
      // Every directive of the table has its case: a number outside it has no name to show.
      const wchar_t* name = directive >= 0 && directive < kDirectiveCount ? kDirectives[directive] : L"";
      return Fail(("'" + NameToUTF8(name) + "' は処理されません").c_str());
    }
  }
}

std::int32_t BVSAssembler::DefineLabel(const std::wstring& word, std::int32_t mode) {
  // One name token directly followed by the colon.
  SStringParser parser(word.c_str(), static_cast<std::int64_t>(word.size()));
  std::int32_t type = SStringParser::tokenInvalid;
  const SSystem::SString token = parser.GetToken(&type);
  if (type != SStringParser::tokenNormal || parser.GetPosition() + 1 != parser.GetLength() || word.back() != L':') {
    return Fail("不正なラベル名です");
  }
  const std::wstring name = Wide(token);
  const std::uint32_t position = output_.GetCodeSize();
  ELabelEntry* entry = FindLabel(name);
  if (entry == nullptr || entry->Record == nullptr) {
    auto record = std::make_unique<ELabelRecord>();
    record->Position = position;
    InsertLabel(name, std::move(record));
    return 0;
  }
  if (mode == kCollecting) return Fail((NameToUTF8(name.c_str()) + " を二重に定義しています").c_str());
  entry->Record->Position = position;
  return 0;
}

std::int32_t BVSAssembler::AssembleLine(SStringParser& parser, std::int32_t mode) {
  error_.SetNull();
  if (!parser.PassSpace()) return 0;
  std::uint64_t start = parser.GetPosition();
  std::wstring word = Wide(parser.GetSubString(start, static_cast<std::int64_t>(parser.PassToSpace() - start)));
  if (!word.empty() && word.back() == L':') {
    if (DefineLabel(word, mode) != 0) return 1;
    if (!parser.PassSpace()) return 0;
    start = parser.GetPosition();
    word = Wide(parser.GetSubString(start, static_cast<std::int64_t>(parser.PassToSpace() - start)));
  }
  if (mode == kCollecting) return 0;
  const std::int32_t directive = FindDirective(word);
  if (directive < 0) return AssembleInstruction(parser, word);
  if (RunDirective(directive, parser) != 0) return 1;
  if (!parser.PassSpace()) return 0;
  const SSystem::SString rest = parser.GetSubString(parser.GetPosition(), -1);
  return Fail(("'" + NameToUTF8(Wide(rest).c_str()) + "' は処理されません").c_str());
}

std::int32_t BVSAssembler::AssembleInstruction(SStringParser& parser, const std::wstring& mnemonic) {
  std::vector<BVSMovena2::InstructionOperand> operands;
  std::vector<ESymbolReference> symbols;
  if (parser.PassSpace()) {
    for (;;) {
      BVSMovena2::InstructionOperand operand;
      operand.kind = -1;
      ESymbolReference symbol;
      if (ParseOperand(parser, operand, symbol) != 0) return 1;
      operands.push_back(operand);
      symbols.push_back(std::move(symbol));
      if (parser.HasNextChars(L",") == 0) break;
    }
    if (parser.PassSpace()) return Fail("オペランドの区切りが不正です");
  }

  BVSMovena2::EncodedInstruction encoded{};
  if (BVSMovena2::EncodeInstruction(encoded, error_, mnemonic.c_str(), operands.data(),
                                    static_cast<std::int32_t>(operands.size())) != 0) {
    return 1;
  }
  // Every symbol must have a field of its width; call and syscall take absolute code
  // offsets, which a label's relative patch would not give.
  for (const ESymbolReference& symbol : symbols) {
    if (symbol.Kind == ESymbolReference::kNone) continue;
    const bool wide = symbol.Kind >= ESymbolReference::kFunction && symbol.Kind <= ESymbolReference::kShared;
    const bool absoluteTarget = encoded.bytes[0] == kCallOpcode || encoded.bytes[0] == kSystemCallOpcode;
    if (encoded.tailOffset + (wide ? 8 : 4) > encoded.length ||
        (symbol.Kind == ESymbolReference::kLabel && absoluteTarget)) {
      return Fail("オペランドに指定出来ないシンボル参照を含んでいます");
    }
  }
  if (encoded.bytes[0] == kReturnOpcode && EmitEpilogue() != 0) return 1;

  const std::uint32_t at = output_.GetCodeSize();
  if (AppendEncoded(encoded) != 0) return 1;
  for (const ESymbolReference& symbol : symbols) {
    RecordSymbol(symbol, at + static_cast<std::uint32_t>(encoded.tailOffset));
  }
  return 0;
}

std::int32_t BVSAssembler::AppendEncoded(const BVSMovena2::EncodedInstruction& encoded) {
  // Written lines may put any frame slot's address anywhere.
  output_.NoteFrameAddressTaken();
  const char* m = output_.WriteOpcode(encoded.bytes[0]);
  if (m == nullptr && encoded.length > 1) {
    m = output_.WriteBytes(encoded.bytes + 1, static_cast<std::uint32_t>(encoded.length - 1));
  }
  return m != nullptr ? Fail(m) : 0;
}

// A "ret" of the block first restores the caller's frame.
std::int32_t BVSAssembler::EmitEpilogue() {
  // The block's return skips the scope ends: locals that need destroying would never be.
  if (compiler_.CountScopeObjectEntries() != 0) return Fail("ローカル変数のデストラクタが呼び出されません");
  // A member function saved this (tp) with the frame base: both come back.
  bool keepsThis = false;
  const std::int32_t function = compiler_.FindFunctionNestIndex();
  if (function >= 0) {
    const BVSCompiler::EControlNest* nest = compiler_.ControlNests.GetAt(static_cast<std::uint32_t>(function));
    keepsThis = nest != nullptr && nest->LocalNames.FindTag(L"this") == 0;
  }
  if (const char* m = output_.EmitMove(kStackPointer, kFrameBase)) return Fail(m);
  if (const char* m = keepsThis ? output_.EmitPopRange(kFrameBase, 2) : output_.EmitPop(kFrameBase)) return Fail(m);
  return 0;
}

void BVSAssembler::RecordSymbol(const ESymbolReference& symbol, std::uint32_t offset) {
  switch (symbol.Kind) {
    case ESymbolReference::kLabel: {
      ELabelEntry* entry = FindLabel(symbol.Name);
      if (entry == nullptr || entry->Record == nullptr) {
        InsertLabel(symbol.Name, std::make_unique<ELabelRecord>());
        entry = FindLabel(symbol.Name);
      }
      entry->Record->References.push_back(offset);
      break;
    }
    case ESymbolReference::kFunction:
      output_.AddSymbolReference(symbol.Name.c_str(), offset);
      break;
    case ESymbolReference::kGlobal:
      output_.AddGlobalDataReference(symbol.Name.c_str(), offset);
      break;
    case ESymbolReference::kConstData:
      output_.AddConstDataReference(symbol.Name.c_str(), offset);
      break;
    case ESymbolReference::kShared:
      output_.AddSharedDataReference(symbol.Name.c_str(), offset);
      break;
    case ESymbolReference::kNakedSymbol:
      output_.GetOffsetList(BVSExecutionImageLinker::kNakedReferences).Add(offset);
      break;
    case ESymbolReference::kClass:
      output_.GetOffsetList(BVSExecutionImageLinker::kClassReferences).Add(offset);
      break;
    default:
      break;
  }
}

void BVSAssembler::PatchLabels() {
  for (const ELabelEntry& entry : labels_) {
    if (entry.Record != nullptr) PatchList(entry.Record->References, static_cast<std::int32_t>(entry.Record->Position));
  }
}

void BVSAssembler::PatchList(const JumpList& list, std::int32_t target) {
  const std::uint32_t size = output_.GetCodeSize();
  for (std::uint32_t r : list) {
    if (std::uint64_t(r) + 4 > size) continue;
    const std::int64_t distance = static_cast<std::int64_t>(target) - r - 4;
    output_.PatchDword(r, static_cast<std::uint32_t>(static_cast<std::int32_t>(distance)));
  }
}
