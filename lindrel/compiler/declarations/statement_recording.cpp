// Statements of a block being recorded (a template body, a delayed member-function body) are
// kept as text for a later replay. Class, structure and union statements also open skeleton
// nests with an empty class of the qualified name, so that what follows can name them.
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

constexpr std::int32_t kTypeDefStatement = 5;
constexpr std::int32_t kStructureStatement = 12;
constexpr std::int32_t kEndStructStatement = 13;
constexpr std::int32_t kClassStatement = 14;
constexpr std::int32_t kEndClassStatement = 15;
constexpr std::int32_t kUnionStatement = 18;
constexpr std::int32_t kEndUnionStatement = 19;

using Nest = BVSCompiler::EControlNest;

Nest* Innermost(EObjArray<Nest>& nests) {
  return nests.GetLength() != 0 ? nests.GetAt(nests.GetLength() - 1) : nullptr;
}

}  // namespace

void BVSCompiler::BeginRecording(ERecordedBlock* block, std::int32_t endCode) {
  if (block == nullptr) return;
  block->Interrupted = RecordingTemplate;
  block->InterruptedEndCode = RecordingEndCode;
  block->NestDepth = ControlNests.GetLength();
  RecordingTemplate = block;
  RecordingEndCode = endCode;
}

bool BVSCompiler::AbandonRecording(const ERecordedBlock* block) {
  if (block == nullptr) return false;
  bool inProgress = false;
  for (const ERecordedBlock* open = RecordingTemplate; open != nullptr; open = open->Interrupted) {
    if (open == block) {
      inProgress = true;
      break;
    }
  }
  while (inProgress && RecordingTemplate != nullptr) {
    ERecordedBlock* top = RecordingTemplate;
    RecordingTemplate = top->Interrupted;
    RecordingEndCode = top->InterruptedEndCode;
    top->Interrupted = nullptr;
    top->InterruptedEndCode = -1;
    if (top == block) break;
  }
  return inProgress;
}

bool BVSCompiler::RecordTemplateStatement(BVSSourceStream& stream, std::int32_t code, std::uint32_t type) {
  ERecordedBlock* block = RecordingTemplate;
  if (block == nullptr) return false;
  if (code == RecordingEndCode && code >= 0) {
    RecordingTemplate = block->Interrupted;
    RecordingEndCode = block->InterruptedEndCode;
    block->Interrupted = nullptr;
    block->InterruptedEndCode = -1;
    return true;
  }
  auto* statement = new ETemplateStatement;
  statement->Type = type;
  statement->Code = code;
  const std::uint32_t from = stream.GetPosition();
  if (from < stream.GetLength()) {
    statement->Text = EWideString::FromChars(stream.GetText() + from, stream.GetLength() - from);
  }
  stream.SetPosition(stream.GetLength());  // the whole line is kept: nothing is left over
  statement->SourceName = FileName;
  statement->Line = LineNumber;
  block->Statements.Add(statement);

  switch (code) {
    case kTypeDefStatement: {
      BVSSourceStream words(statement->Text.GetText());
      const EWideString word = words.GetWord();
      if (Nest* top = Innermost(ControlNests)) top->LocalTypes.InsertElement(word.GetText(), new BVSTypeInfo);
      break;
    }
    case kStructureStatement:
    case kClassStatement:
    case kUnionStatement: {
      BVSSourceStream words(statement->Text.GetText());
      EWideString name;
      for (int guard = 0; guard < 64; ++guard) {
        name = words.GetWord();
        if (CompareReservedWord(L"Naked", name.GetText()) != 0 && CompareReservedWord(L"Native", name.GetText()) != 0) break;
      }
      EWideString qualified = name;
      for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
        const Nest* open = ControlNests.GetAt(i);
        if (open == nullptr) continue;
        if (open->Kind == declarations::kTemplateNest) break;
        if (open->ScopeName.GetLength() != 0) {
          qualified = open->ScopeName + L"::" + name;
          break;
        }
      }
      auto* nest = new Nest;
      nest->Kind = code;
      nest->ScopeName = qualified;
      nest->SavedPhaseMask = PhaseMask;
      if (TargetImage != nullptr) {
        if (BVSClassInfo* existing = TargetImage->FindClassInfo(qualified.GetText())) {
          nest->AddEnclosingNamespaces(existing->FullName.GetText());
          nest->AddParentClasses(existing);
        }
      }
      ControlNests.Add(nest);
      auto* skeleton = new BVSClassInfo;
      skeleton->SetName(name.GetText());
      skeleton->SetFullName(qualified.GetText());
      nest->LocalClasses.InsertElement(qualified.GetText(), skeleton);
      break;
    }
    case kEndStructStatement:
    case kEndClassStatement:
    case kEndUnionStatement: {
      const std::int32_t opening = code - 1;
      bool found = false;
      for (std::uint32_t i = ControlNests.GetLength(); i-- > block->NestDepth;) {
        const Nest* open = ControlNests.GetAt(i);
        if (open == nullptr) continue;
        if (open->Kind == declarations::kTemplateNest) break;
        if (open->Kind == opening) {
          found = true;
          break;
        }
      }
      while (found && ControlNests.GetLength() > block->NestDepth) {
        Nest* removed = ControlNests.Detach(ControlNests.GetLength() - 1);
        if (removed == nullptr) break;
        const bool last = removed->Kind == opening;
        CloseControlNest(removed);
        if (last) break;
      }
      break;
    }
    default: break;
  }
  return true;
}
