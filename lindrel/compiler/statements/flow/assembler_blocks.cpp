// Assembler ... EndAssembler: the block's lines are assembled once while they are read (only
// labels are collected) and once more at EndAssembler (the code is written); then every jump
// to a label of the block is patched.
#include <memory>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "system/string/s_string_parser.h"

namespace {

constexpr char kObjectedAssembler[] = "Assembler が objected モードで指定されています";
constexpr char kNotInAssembler[] = "アセンブラが Assembler 内でありません";
constexpr char kEndAssemblerUnmatched[] = "EndAssembler が Assembler 文と対応していません";

// Recorded lines: an Assembler-block line kept by a template recording, and a line the block
// itself collects for its second pass.
constexpr std::uint32_t kAssemblerBlockLine = 3;
constexpr std::uint32_t kCollectedAssemblerLine = 4;

}  // namespace

const char* BVSCompiler::StatementAssembler(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 20)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  if (NakedMode == 0 && WarningLevel > 0) Warn(kObjectedAssembler, FileName.GetText(), LineNumber);
  FlushFlow();
  EControlNest* nest = PushFlowNest(flow::kAssemblerNest, 0);
  nest->Assembler = std::make_unique<BVSAssembler>(*this, *Output);
  auto* lines = new EDelayImplementation;
  lines->Name = L"<asm>";
  lines->EndCode = -1;
  nest->DelayedImplementations.Add(lines);
  return nullptr;
}

const char* BVSCompiler::CompileAssemblerLine(BVSSourceStream& statement) {
  if (RecordTemplateStatement(statement, -1, kAssemblerBlockLine)) return nullptr;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || nest->Kind != flow::kAssemblerNest) return kNotInAssembler;
  const std::uint32_t from = statement.GetPosition();
  const std::uint32_t length = statement.GetLength() > from ? statement.GetLength() - from : 0;
  if (nest->DelayedImplementations.GetLength() != 0) {
    if (EDelayImplementation* lines = nest->DelayedImplementations.GetAt(0)) {
      auto* line = new ETemplateStatement;
      line->Type = kCollectedAssemblerLine;
      line->Code = -1;
      if (length != 0) line->Text = EWideString::FromChars(statement.GetText() + from, length);
      line->SourceName = FileName;
      line->Line = LineNumber;
      lines->Statements.Add(line);
    }
  }
  if (nest->Assembler == nullptr) return nullptr;
  SSystem::SStringParser parser(length != 0 ? statement.GetText() + from : L"", length);
  if (nest->Assembler->AssembleLine(parser, BVSAssembler::kCollecting) == 0) return nullptr;
  SSystem::SByteArray bytes;
  const char* text = nest->Assembler->GetErrorText().GetUTF8(bytes);
  Message = text != nullptr ? text : "";
  return Message.c_str();
}

const char* BVSCompiler::StatementEndAssembler(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 21)) return nullptr;
  EControlNest* nest = InnermostNest();
  if (nest == nullptr || nest->Kind != flow::kAssemblerNest) return kEndAssemblerUnmatched;
  // Second pass: errors are reported line by line and the block still closes.
  if (nest->DelayedImplementations.GetLength() != 0 && nest->DelayedImplementations.GetAt(0) != nullptr) {
    ReplayStatements(*nest->DelayedImplementations.GetAt(0), nullptr, -1);
  }
  if (nest->Assembler != nullptr) nest->Assembler->PatchLabels();
  CloseControlNest(nullptr);
  if (Output != nullptr) FlushFlow();
  return nullptr;
}
