// Recorded statements fed back through the statement handlers under a phase mask: bit 0
// compiles what lies outside function bodies, bit 1 the bodies. Each statement runs with
// its own source name and line; the caller's come back afterwards.
#include <string>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "system/string/s_string_parser.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

constexpr std::int32_t kPrototypeStatement = 25;
constexpr std::int32_t kFunctionStatement = 26;
constexpr std::int32_t kEndFuncStatement = 27;
constexpr std::int32_t kAssemblerNest = 20;
constexpr std::uint32_t kExpressionStatement = 1;
constexpr std::uint32_t kEnumeratorLine = 2;
constexpr std::uint32_t kAssemblerBlockLine = 3;
constexpr std::uint32_t kCollectedAssemblerLine = 4;
constexpr char kNotInAssembler[] = "アセンブラが Assembler 内でありません";

// Structure ... EndUnion, Public, Protected, Private: they build the class skeleton and run
// under every mask.
bool IsClassStructureCode(std::int32_t code) { return (code >= 12 && code <= 19) || (code >= 22 && code <= 24); }

// The work an error told from a replayed line costs (its label and message).
constexpr std::uint64_t kReplayedErrorWork = 256;

}  // namespace

void BVSCompiler::ReplayStatements(ERecordedBlock& block, const char* label, std::int32_t mask) {
  const EString savedName = FileName;
  const std::int32_t savedLine = LineNumber;
  const std::int32_t savedMask = PhaseMask;
  const BVSSourceStream* savedSource = ActiveSource;
  ActiveSource = nullptr;  // the statements come from the block, not the file
  PhaseMask = mask;
  // A replay made inside a call's trial reading is not made again by the real one: what it
  // raises is told now, not held for the trial to drop.
  const std::uint32_t savedHolds = DiagnosticHolds;
  DiagnosticHolds = 0;
  // A replay may run in the middle of a statement (a template instance its expression names,
  // in a call's argument trial too): the replayed statements are real code of their own, and
  // the statement goes on with its registers, temporaries and made objects afterwards.
  EStatementState outer;
  SetStatementStateAside(outer);
  const bool declarations = (mask & 1) != 0;
  const bool bodies = (mask & 2) != 0;
  std::int32_t depth = 0;

  auto report = [&](const char* message) {
    if (message == nullptr) return;
    // What a replay tells costs work as well: a body replayed without end would otherwise tell
    // its errors, label and message, as often as it was replayed before the budget ran out.
    SpendWork(kReplayedErrorWork);
    // The message may live in `Message`, which the label report can overwrite.
    const std::string text = ResultText(message) != nullptr ? ResultText(message) : "";
    if (label != nullptr) ReportError(label, savedName.GetText(), savedLine);
    ReportError(text.c_str(), FileName.GetText(), LineNumber);
  };
  // What a statement left for its end (a failed one stops before its own cleanup) is
  // released before the next statement runs.
  auto tidy = [&]() {
    EmitObjectStackFree(-1);
    TempRegisterCount = 0;
  };

  // The count is read afresh: statements added while replaying are replayed too.
  for (std::uint32_t i = 0; i < block.Statements.GetLength(); ++i) {
    const ETemplateStatement* statement = block.Statements.GetAt(i);
    if (statement == nullptr) continue;
    FileName = statement->SourceName;
    LineNumber = statement->Line;
    // Replayed text is work as expanded text is: a template whose instances name themselves
    // before they exist would replay its body again at every such name, without end.
    if (!SpendWork(std::uint64_t{statement->Text.GetLength()} + 1)) {
      if (!workSpentReported_) {
        workSpentReported_ = true;
        report(kExpansionBudgetSpent);
      }
      break;
    }
    BVSSourceStream stream(statement->Text.GetText());
    // A replay may run inside a call being compiled: its own calls learn afresh.
    ArgumentTrialScope trials(*this, true);
    const char* message = nullptr;
    const bool run = depth > 0 ? bodies : declarations;
    switch (statement->Type) {
      case 0: {
        std::int32_t code = statement->Code;
        const bool asPrototype = code == kFunctionStatement && !bodies;
        if (asPrototype) code = kPrototypeStatement;
        if (code == kFunctionStatement) ++depth;
        const bool runs = (bodies && depth > 0) || (depth == 0 && (declarations || IsClassStructureCode(code)));
        if (runs && code >= 0 && code < kStatementCount) message = RunHandler(code, stream);
        if (asPrototype) {
          ++depth;
        } else if (code == kEndFuncStatement && depth > 0) {
          --depth;
        }
        break;
      }
      case 1:
      case 2:
      case 3:
      case 4:
        if (run) message = ReplayLine(statement->Type, stream);
        break;
      default: break;
    }
    report(message);
    tidy();
  }

  // A template body records its own EndClass, EndStruct or EndFunc (only EndTemplate ends that
  // recording); a delayed body stops before its EndFunc. The closing statement runs only where
  // the block does not end with it already, so that a class is not closed twice.
  const std::int32_t closing = block.EndCode;
  const std::uint32_t count = block.Statements.GetLength();
  const ETemplateStatement* last = count != 0 ? block.Statements.GetAt(count - 1) : nullptr;
  const bool closed = last != nullptr && last->Type == 0 && last->Code == closing;
  if (!closed && !workSpent_ && closing >= 0 && closing < kStatementCount) {
    const bool runs = (bodies && depth > 0) || (depth == 0 && (IsClassStructureCode(closing) || declarations));
    if (runs) {
      BVSSourceStream empty(L"");
      report(RunHandler(closing, empty));
    }
    tidy();
  }
  FileName = savedName;
  LineNumber = savedLine;
  PhaseMask = savedMask;
  ActiveSource = savedSource;
  DiagnosticHolds = savedHolds;
  RestoreStatementState(outer);
}

const char* BVSCompiler::ReplayLine(std::uint32_t type, BVSSourceStream& stream) {
  // Expression statements and the lines of an Assembler block recorded inside a body.
  if (type == kExpressionStatement) {
    // A recording does not open data blocks, so their lines were kept as expressions: read
    // again inside the block the replay has opened, they go to the block's reader.
    if (const Handler reader = DataLineReader(-1)) return (this->*reader)(stream);
    return CompileExpressionStatement(stream);
  }
  if (type == kEnumeratorLine) return CompileEnumeratorLine(stream);
  if (type == kAssemblerBlockLine) return CompileAssemblerLine(stream);
  if (type != kCollectedAssemblerLine) return BVSExpressions::kFormNotAvailable;
  if (RecordTemplateStatement(stream, -1, kCollectedAssemblerLine)) return nullptr;
  EControlNest* top = ControlNests.GetLength() != 0 ? ControlNests.GetAt(ControlNests.GetLength() - 1) : nullptr;
  if (top == nullptr || top->Kind != kAssemblerNest) return kNotInAssembler;
  if (top->Assembler == nullptr) return nullptr;
  const std::uint32_t from = stream.GetPosition();
  const std::uint32_t length = stream.GetLength() > from ? stream.GetLength() - from : 0;
  SSystem::SStringParser parser(stream.GetText() + from, length);
  if (top->Assembler->AssembleLine(parser, BVSAssembler::kEmitting) == 0) return nullptr;
  SSystem::SByteArray bytes;
  const char* text = top->Assembler->GetErrorText().GetUTF8(bytes);
  Message = text != nullptr ? text : "";
  return Message.c_str();
}
