// Statements of a block being recorded (a template body, a delayed member-function body) are
// kept as text for a later replay, with a skeleton of the classes they open.
#include "script/compiler/front/bvs_compiler.h"

bool BVSCompiler::RecordTemplateStatement(BVSSourceStream& stream, std::int32_t code, std::uint32_t type) {
  (void)stream;
  (void)code;
  (void)type;
  return RecordingTemplate != nullptr;
}

void BVSCompiler::BeginRecording(ERecordedBlock* block, std::int32_t endCode) {
  if (block == nullptr) return;
  block->Interrupted = RecordingTemplate;
  block->InterruptedEndCode = RecordingEndCode;
  RecordingTemplate = block;
  RecordingEndCode = endCode;
}
