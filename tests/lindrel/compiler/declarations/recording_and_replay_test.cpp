// Recording a block's statements with the skeleton of the classes it opens, and replaying a
// recorded block under the phase masks, with the label and the statements' own positions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;
using Block = BVSCompiler::ERecordedBlock;

namespace {

constexpr std::int32_t kCompile = 60;  // "@Compile 5" fails with a message of its own

void Record(RecordingCompiler& c, std::int32_t code, const wchar_t* text) {
  BVSSourceStream stream(text);
  EXPECT_TRUE(c.RecordTemplateStatement(stream, code, 0));
}

BVSCompiler::ETemplateStatement* Statement(std::int32_t code, const wchar_t* text, std::int32_t line) {
  auto* s = new BVSCompiler::ETemplateStatement;
  s->Code = code;
  s->Text = text;
  s->SourceName = "B";
  s->Line = line;
  return s;
}

// The lines whose statements reported an error of their own.
std::set<int> FailedLines(const RecordingCompiler& c, const char* message) {
  std::set<int> lines;
  for (const auto& e : c.errors) {
    if (e.message == message) lines.insert(e.line);
  }
  return lines;
}

}  // namespace

TEST(StatementRecording, ClassesOpenSkeletonNestsWithQualifiedNames) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  Block outer;
  c.BeginRecording(&outer, 55);
  Record(c, 14, L"Outer");
  Record(c, 14, L"Naked Inner : Public Base");
  Record(c, 5, L"Size Integer");
  ASSERT_EQ(c.ControlNests.GetLength(), 2u);
  BVSCompiler::EControlNest* inner = c.ControlNests.GetAt(1);
  EXPECT_EQ(inner->ScopeName, L"Outer::Inner");
  ASSERT_NE(inner->LocalClasses.FindValue(L"Outer::Inner"), nullptr);
  EXPECT_EQ(inner->LocalClasses.FindValue(L"Outer::Inner")->Name, L"Inner");
  EXPECT_NE(inner->LocalTypes.FindValue(L"Size"), nullptr) << "a recorded TypeDef names a type";
  EXPECT_EQ(c.FindClassInfo(L"Outer::Inner"), inner->LocalClasses.FindValue(L"Outer::Inner"))
      << "the recorded class is named by what follows";
  Record(c, 15, L"");
  Record(c, 15, L"");
  EXPECT_EQ(c.ControlNests.GetLength(), 0u);

  // A delayed body interrupts the template's recording and gives it back at its EndFunc.
  Block body;
  c.BeginRecording(&body, 27);
  Record(c, 28, L"1");
  Record(c, 27, L"");
  EXPECT_EQ(c.RecordingTemplate, &outer);
  EXPECT_EQ(body.Statements.GetLength(), 1u) << "EndFunc ends the recording and is not kept";
  Record(c, 55, L"");
  EXPECT_EQ(c.RecordingTemplate, nullptr);
  EXPECT_EQ(outer.Statements.GetLength(), 5u);
  EXPECT_EQ(outer.Statements.GetAt(1)->Text, L"Naked Inner : Public Base");

  BVSSourceStream stream(L"x := 1");
  EXPECT_FALSE(c.RecordTemplateStatement(stream, -1, 1)) << "nothing is recorded now";
}

// A member body left open when its class ends: the EndClass line is kept in the body, never
// closing the class nest that owns the recording (which would free it while still recording).
TEST(StatementRecording, AnOpenMemberBodyNeverClosesItsOwnClass) {
  RecordingCompiler c;
  BVSExecutionImage image;
  c.BeginModule(&image, "m");
  c.Compile(L"Class Box\nPublic\n\tFunction Integer Which( Integer n )\n\t\tReturn 1\nEndClass\n"
            L"Function Integer main( String argument )\n\tReturn 0\nEndFunc\n");
  c.EndModule(0);
  EXPECT_FALSE(c.errors.empty()) << "the class and the body are still open at the end";
}

TEST(StatementRecording, ModifierWordsFollowTheReservedWordOption) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  c.Options |= BVSCompiler::kRealReservedWord;
  Block block;
  c.BeginRecording(&block, 55);
  Record(c, 14, L"naked Foo");
  ASSERT_EQ(c.ControlNests.GetLength(), 1u);
  EXPECT_EQ(c.ControlNests.GetAt(0)->ScopeName, L"naked");

  // An EndClass whose class block lies beyond a template nest closes nothing.
  auto* templateNest = new BVSCompiler::EControlNest;
  templateNest->Kind = 54;
  c.ControlNests.Add(templateNest);
  Record(c, 15, L"");
  EXPECT_EQ(c.ControlNests.GetLength(), 2u);
}

TEST(StatementReplay, PhaseMasksChooseDeclarationsOrBodies) {
  struct Row {
    std::int32_t mask;
    std::set<int> ran;
  };
  // Line 1 outside any body, 2 inside the function body, 4 after it.
  const Row rows[] = {{-1, {1, 2, 4}}, {1, {1, 4}}, {2, {2}}};
  for (const Row& row : rows) {
    RecordingCompiler c;
    c.BeginModule(nullptr, "m");
    Block block;
    block.Statements.Add(Statement(kCompile, L"5", 1));
    block.Statements.Add(Statement(26, L"", 10));
    block.Statements.Add(Statement(kCompile, L"5", 2));
    block.Statements.Add(Statement(27, L"", 11));
    block.Statements.Add(Statement(kCompile, L"5", 4));
    c.ReplayStatements(block, nullptr, row.mask);
    const char* failure = nullptr;
    for (const auto& e : c.errors) {
      if (e.line == 1 || e.line == 2 || e.line == 4) failure = e.message.c_str();
    }
    ASSERT_NE(failure, nullptr) << row.mask;
    EXPECT_EQ(FailedLines(c, failure), row.ran) << "mask " << row.mask;
    EXPECT_EQ(c.PhaseMask, -1);
  }
}

TEST(StatementReplay, ErrorsCarryTheLabelAndTheRecordedPosition) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  c.FileName = "A";
  c.LineNumber = 40;
  Block block;
  block.Statements.Add(Statement(kCompile, L"5", 3));
  c.ReplayStatements(block, "テンプレートのインスタンス化 : Vec<Integer,4>", -1);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "テンプレートのインスタンス化 : Vec<Integer,4>");
  EXPECT_EQ(c.errors[0].file, "A");
  EXPECT_EQ(c.errors[0].line, 40);
  EXPECT_EQ(c.errors[1].file, "B");
  EXPECT_EQ(c.errors[1].line, 3);
  EXPECT_EQ(std::string(c.FileName.GetText()), "A");
  EXPECT_EQ(c.LineNumber, 40);

  RecordingCompiler quiet;
  quiet.BeginModule(nullptr, "m");
  Block empty;
  quiet.TempRegisterCount = 3;
  quiet.ReplayStatements(empty, "label", -1);
  EXPECT_TRUE(quiet.errors.empty());
}

// A collected Assembler line needs the block it came from: replayed outside one it is refused
// at its own line, and the statements after it still run.
TEST(StatementReplay, ACollectedAssemblerLineOutsideItsBlockIsRefused) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  Block block;
  auto* line = Statement(-1, L"mov r0, 1", 5);
  line->Type = 4;
  block.Statements.Add(line);
  block.Statements.Add(Statement(kCompile, L"5", 6));
  c.ReplayStatements(block, nullptr, -1);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "アセンブラが Assembler 内でありません");
  EXPECT_EQ(c.errors[0].line, 5);
  EXPECT_EQ(c.errors[1].line, 6);
}

// A replay may run in the middle of a naked statement (a template instance its expression
// names, in a call's argument trial too): the replayed statements start afresh, outside the
// trial, and tidy only what they leave themselves; the statement around the replay goes on with
// its registers, stack, object-stack entries and made objects as they were, and gives them back
// at its own end.
TEST(StatementReplay, AReplayKeepsTheStatementItRunsIn) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  c.NakedMode = 1;
  Block block;
  auto* ignored = Statement(-1, L"", 2);
  ignored->Type = 9;
  block.Statements.Add(ignored);
  c.ObjectStackEntries = 2;
  c.TemporaryStackBytes = 16;
  c.TempRegisterCount = 1;
  c.TrialMode = 1;
  BVSTypeInfo slot(0, new BVSInteger(0, BVSInteger::kFull));
  OperandLocation::SetMemory(slot, 9, -1, 0, -8);
  c.MadeResults.push_back({slot, 16});
  const std::uint32_t before = c.Output->GetCodeLength();
  c.ReplayStatements(block, nullptr, -1);
  EXPECT_EQ(c.Output->GetCodeLength(), before) << "nothing of the statement's is given back by the replay";
  EXPECT_EQ(c.ObjectStackEntries, 2);
  EXPECT_EQ(c.TemporaryStackBytes, 16);
  EXPECT_EQ(c.TempRegisterCount, 1);
  EXPECT_EQ(c.TrialMode, 1u);
  EXPECT_EQ(c.MadeResults.size(), 1u);
  EXPECT_TRUE(c.errors.empty());
}
