// The inline assembler: operands as the register machine's encoder receives them, lines and
// labels over the two passes, and assembled blocks run on the test machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "vm/core/instruction_encoder.h"
#include "vm/core/processor_context.h"
#include "support/code_bytes.h"
#include "support/recording_compiler.h"
#include "system/string/s_string_parser.h"
#include "tests/vm/core/test_machine.h"

namespace {

using BVSMovena2::InstructionOperand;
using compilertest::Hex;
using compilertest::RecordingCompiler;

// The units of an SString are copied one by one through a cast to build a wide string, then turned
// into UTF-8, so the tests can compare messages with plain narrow literals and print them.
std::string ErrorOf(const BVSAssembler& a) {
  const SSystem::SString& text = a.GetErrorText();
  std::wstring wide;
  for (std::uint32_t i = 0; i < text.GetLength(); ++i) wide += static_cast<wchar_t>(text.GetText()[i]);
  return NameToUTF8(wide.c_str());
}

// A module to assemble into; `Block` gives the bytes the block added after the prologue.
struct Fixture {
  // The start offset must be taken after BeginModule, because the module already holds its
  // prologue by then; Block cuts the code at this offset.
  Fixture() {
    compiler.BeginModule(&image, "m");
    start = compiler.ModuleCode.GetCodeSize();
  }
  // Replaces the assembler held before, so a reference from an earlier call dangles, and labels
  // and register names start afresh. The module code is not reset: bytes already emitted stay in
  // Block.
  BVSAssembler& New() {
    assembler = std::make_unique<BVSAssembler>(compiler, compiler.ModuleCode);
    return *assembler;
  }
  // Both passes over the lines, then the label patch; the first failure as "line: message".
  std::string Assemble(const std::vector<std::wstring>& lines) {
    // One assembler serves both passes, since labels registered while collecting have to be known
    // while emitting.
    BVSAssembler& a = New();
    // The collecting pass must cover every line before the first is emitted; otherwise a jump to a
    // label further down would name something still unknown.
    for (std::int32_t mode : {BVSAssembler::kCollecting, BVSAssembler::kEmitting}) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Parsing uses up the parser, so each line gets a new one in each pass.
        SSystem::SStringParser parser(lines[i].c_str());
        // Lines are counted from 1 and the pass is not named, so a message such as "2: ..." may
        // come from either pass. Assembly stops here, before any labels are patched.
        if (a.AssembleLine(parser, mode) != 0) return std::to_string(i + 1) + ": " + ErrorOf(a);
      }
    }
    // Jump fields can be filled in once the whole block is emitted, because a forward label's
    // position is not known before that.
    a.PatchLabels();
    return "";
  }
  std::vector<std::uint8_t> Block() {
    std::vector<std::uint8_t> code = compilertest::Code(compiler.ModuleCode);
    return std::vector<std::uint8_t>(code.begin() + start, code.end());
  }

  // The image is declared before the compiler that is given its address, and the assembler after
  // the compiler it refers to. Destruction runs in reverse, so each outlives its user.
  BVSExecutionImage image;
  RecordingCompiler compiler;
  std::unique_ptr<BVSAssembler> assembler;
  std::uint32_t start = 0;
};

// An empty error means the operand was parsed; the tests rely on that before they look at the
// operand.
struct Parsed {
  InstructionOperand operand;
  BVSAssembler::ESymbolReference symbol;
  std::string error;
};

Parsed Parse(Fixture& f, BVSAssembler& a, const wchar_t* text) {
  Parsed p;
  // Preset so that a kind written by the parser can be told from one it left alone.
  p.operand.kind = -1;
  SSystem::SStringParser parser(text);
  if (a.ParseOperand(parser, p.operand, p.symbol) != 0) p.error = ErrorOf(a);
  (void)f;
  return p;
}

TEST(AssemblerOperands, RegistersAndMemoryReferences) {
  // The form is a pair of bits: 1 for a displacement, 2 for an index register. The scale is stored
  // as a power of two, so *4 gives 2 and *128 gives 7.
  struct Row {
    const wchar_t* text;
    int kind, reg, form, base, index, scale, displacement;
  };
  // r20 alone does not become the base: it goes into the index slot with register 15 as base,
  // which gives form 2. A displacement that folds to zero, as in [r1 + 0], drops the displacement
  // bit, while 2 * 3 + 1 folds to 7.
  const Row rows[] = {
      {L"r255", BVSMovena2::kOperandRegister, 255, 0, 0, 0, 0, 0},
      {L"[r20]", BVSMovena2::kOperandMemory, 0, 2, 15, 20, 0, 0},
      {L"[r1 + r2]", BVSMovena2::kOperandMemory, 0, 2, 1, 2, 0, 0},
      {L"[r1 + r2*4 + 8]", BVSMovena2::kOperandMemory, 0, 3, 1, 2, 2, 8},
      {L"[r1 + 0]", BVSMovena2::kOperandMemory, 0, 0, 1, 0, 0, 0},
      {L"[r1 - 4]", BVSMovena2::kOperandMemory, 0, 1, 1, 0, 0, -4},
      {L"[8 + r3]", BVSMovena2::kOperandMemory, 0, 1, 3, 0, 0, 8},
      {L"[bp + r2*128]", BVSMovena2::kOperandMemory, 0, 2, 9, 2, 7, 0},
      {L"[r1 + 2 * 3 + 1]", BVSMovena2::kOperandMemory, 0, 1, 1, 0, 0, 7},
      {L"[r1][4]", BVSMovena2::kOperandMemory, 0, 1, 1, 0, 0, 4},
  };
  for (const Row& row : rows) {
    Fixture f;
    BVSAssembler& a = f.New();
    const Parsed p = Parse(f, a, row.text);
    const std::string name = NameToUTF8(row.text);
    ASSERT_EQ(p.error, "") << name;
    EXPECT_EQ(p.operand.kind, row.kind) << name;
    // A register operand has no memory fields to compare, so the row ends after the register
    // number.
    if (row.kind == BVSMovena2::kOperandRegister) {
      EXPECT_EQ(p.operand.reg, row.reg) << name;
      continue;
    }
    EXPECT_EQ(p.operand.memoryForm, row.form) << name;
    EXPECT_EQ(p.operand.baseRegister, row.base) << name;
    // Without bit 2 in the form the index register has no meaning, so its value is left unchecked.
    if ((row.form & 2) != 0) { EXPECT_EQ(p.operand.indexRegister, row.index) << name; }
    EXPECT_EQ(p.operand.scale, row.scale) << name;
    EXPECT_EQ(p.operand.displacement, row.displacement) << name;
  }
}

// Inside a member function tp addresses an object of the class being compiled, so a point
// after [tp] reaches its members; elsewhere tp has no class to look in.
TEST(AssemblerOperands, ThisRegisterReachesTheMembersOfTheClassBeingCompiled) {
  Fixture f;
  // The class is built by hand with x as an int32 at offset 0 and y as an int16 at offset 4. It is
  // not deleted here after being handed to the image.
  auto* point = new BVSClassInfo;
  point->SetName(L"Point");
  point->SetFullName(L"Point");
  point->Flags = BVSClassInfo::kNakedClass;
  point->AddMemberVariable(L"x", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt32)));
  point->AddMemberVariable(L"y", new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt16)));
  // Offsets are added in the same order as the member variables; y is the second member and so
  // gets the second offset, 4.
  point->MemberOffsets.Add(0);
  point->MemberOffsets.Add(4);
  f.image.AddClassInfo(point);
  f.compiler.NakedMode = 1;
  BVSAssembler& a = f.New();
  // No function nest exists yet, so there is no class to look in. The same assembler succeeds
  // further down, which shows that the class is looked up when the operand is parsed, not when the
  // assembler is made.
  EXPECT_EQ(Parse(f, a, L"[tp].y").error, "メンバ参照にクラス情報が見つかりません");
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = declarations::kFunctionNest;
  nest->ClassName = L"Point";
  f.compiler.ControlNests.Add(nest);
  const Parsed y = Parse(f, a, L"[tp].y");
  ASSERT_EQ(y.error, "");
  // tp is register 10, and the offset of y becomes the displacement, so the form is base plus
  // displacement.
  EXPECT_EQ(y.operand.baseRegister, 10);
  EXPECT_EQ(y.operand.displacement, 4);
  EXPECT_EQ(y.operand.memoryForm, 1);
  EXPECT_NE(y.operand.width, Parse(f, a, L"[tp].x").operand.width);  // int16, not int32
}

TEST(AssemblerOperands, MalformedOperandsFailWithTheirMessage) {
  struct Row {
    const wchar_t* text;
    const char* error;
  };
  // The scale is checked against a fixed set rather than for being a power of two: *16 is refused
  // although *128 is accepted. 2147483648 is one more than a signed 32-bit displacement can hold.
  // [r20 + r3] fails as a double index because r20 has already taken the index slot.
  const Row rows[] = {
      {L"r256", "レジスタ番号が不正です"},
      {L"[r1 + r2*16]", "インデックススケールが不正です"},
      {L"[r1 + r2*3]", "インデックススケールが不正です"},
      {L"[r1 + r2*0]", "インデックススケールが不正です"},
      {L"[r1 + r2 + r3]", "インデックスレジスタが二重に指定されています"},
      {L"[r1 + r2*2 + r3*2]", "インデックスレジスタが二重に指定されています"},
      {L"[r1 ; 4]", "アドレス式が不正です"},
      {L"[r1 + 2147483648]", "アドレスオフセットが範囲外です"},
      {L"[r1 + 1.5]", "アドレスオフセットが整数ではありません"},
      {L"[r200]", "メモリ参照に使用できないレジスタです"},
      {L"[r20 + r3]", "インデックスレジスタが二重に指定されています"},
      {L"[tp].x", "メンバ参照にクラス情報が見つかりません"},
      {L"[r1 + r2*1.5]", "インデックススケールが整数ではありません"},
  };
  for (const Row& row : rows) {
    // A new fixture for each row keeps an error left by one operand from being read as the next
    // one's.
    Fixture f;
    BVSAssembler& a = f.New();
    EXPECT_EQ(Parse(f, a, row.text).error, row.error) << NameToUTF8(row.text);
  }
}

TEST(AssemblerOperands, ConstantsAndNamedRegisterRuns) {
  Fixture f;
  BVSAssembler& a = f.New();
  // The run v starts at r20 and holds four registers, r20 to r23. v alone means the first, v(3) is
  // r23, and v(4) lies just past the end.
  a.InsertRegisterName({L"v", 20, 4});
  const Parsed sum = Parse(f, a, L"1 + 2 * 3");
  EXPECT_EQ(sum.operand.kind, BVSMovena2::kOperandInteger);
  // Constant expressions are folded while parsing, with multiplication first: 1 + 6 = 7.
  EXPECT_EQ(sum.operand.integer, 7);
  const Parsed real = Parse(f, a, L"2.5");
  EXPECT_EQ(real.operand.kind, BVSMovena2::kOperandReal);
  EXPECT_EQ(real.operand.real, 2.5);
  // r1x is no register: it goes on to the other readers, which know no such name.
  EXPECT_NE(Parse(f, a, L"r1x").error, "");
  EXPECT_EQ(Parse(f, a, L"v").operand.reg, 20);
  EXPECT_EQ(Parse(f, a, L"v(3)").operand.reg, 23);
  EXPECT_EQ(Parse(f, a, L"v(4)").error, "レジスタ参照番号が範囲外です");
  EXPECT_EQ(Parse(f, a, L"v(1.0)").error, "レジスタ参照番号が整数ではありません");
  EXPECT_EQ(Parse(f, a, L"v(1").error, "'(' に対応する ')' が見つかりません");
  const Parsed indexed = Parse(f, a, L"[v(2) + 4]");
  // v(2) is r22, which like r20 in the table above is placed in the index slot over base 15.
  EXPECT_EQ(indexed.operand.baseRegister, 15);
  EXPECT_EQ(indexed.operand.indexRegister, 22);
}

TEST(AssemblerLines, InstructionsAreEncodedByTheMachineEncoder) {
  Fixture f;
  ASSERT_EQ(f.Assemble({L"load.int16 r3, [r4 + r5*4 + 8]"}), "");
  // The bytes are written out here instead of being taken from the encoder, so a change in the
  // encoding shows up as a failure.
  EXPECT_EQ(Hex(f.Block()), "83 A2 05 03 08 00 00 00 ");
}

TEST(AssemblerLines, LabelsOverTheTwoPasses) {
  Fixture f;
  // A forward jump, a label alone on its line and a label in front of an instruction.
  ASSERT_EQ(f.Assemble({L"jump done", L"  move r1, 5", L"skip:", L"done: move r2, 7", L"jump skip"}), "");
  // The first two instructions are encoded separately just to learn their lengths and the place of
  // the jump field; nothing here is added to the module.
  BVSMovena2::EncodedInstruction jump{}, move1{};
  SSystem::SString message;
  BVSMovena2::InstructionOperand target;
  target.kind = BVSMovena2::kOperandLabel;
  ASSERT_EQ(BVSMovena2::EncodeInstruction(jump, message, L"jump", &target, 1), 0);
  BVSMovena2::InstructionOperand moveOps[2];
  moveOps[0].kind = BVSMovena2::kOperandRegister;
  moveOps[0].reg = 1;
  moveOps[1].kind = BVSMovena2::kOperandInteger;
  moveOps[1].integer = 5;
  ASSERT_EQ(BVSMovena2::EncodeInstruction(move1, message, L"move", moveOps, 2), 0);
  // The forward field holds the label's position minus the field's end.
  const std::uint32_t field = f.start + static_cast<std::uint32_t>(jump.tailOffset);
  // The label skip stands alone and adds no code, so skip and done share this position, right
  // after the jump and the first move. That is why one value serves for both jumps.
  const std::uint32_t label = f.start + static_cast<std::uint32_t>(jump.length + move1.length);
  EXPECT_EQ(static_cast<std::int32_t>(f.compiler.ModuleCode.ReadDword(field)),
            static_cast<std::int32_t>(label - (field + 4)));
  // The backward jump is the block's last instruction: its field ends the code.
  const std::uint32_t end = f.compiler.ModuleCode.GetCodeSize();
  // The same rule applied backward: the field ends at the end of the code, so the distance is
  // label minus end. The label comes first, hence the signed casts for a negative result.
  EXPECT_EQ(static_cast<std::int32_t>(f.compiler.ModuleCode.ReadDword(end - 4)),
            static_cast<std::int32_t>(label) - static_cast<std::int32_t>(end));
}

TEST(AssemblerLines, FailuresOfLines) {
  struct Row {
    std::vector<std::wstring> lines;
    const char* error;
  };
  // Labels may be the target of a jump but not of call or syscall. The empty message in the last
  // row stands for any failure, as the exact text is not fixed there.
  const std::vector<Row> rows = {
      {{L"a: move r1, 1", L"a: move r1, 2"}, "2: a を二重に定義しています"},
      {{L"a-b: move r1, 1"}, "1: 不正なラベル名です"},
      {{L"move r1, 1 2"}, "1: オペランドの区切りが不正です"},
      {{L"f:", L"call f"}, "2: オペランドに指定出来ないシンボル参照を含んでいます"},
      {{L"f:", L"syscall f"}, "2: オペランドに指定出来ないシンボル参照を含んでいます"},
      {{L"move r1, nothing"}, ""},
  };
  for (const Row& row : rows) {
    Fixture f;
    const std::string got = f.Assemble(row.lines);
    if (row.error[0] == 0) {
      EXPECT_NE(got, "") << "an unknown name fails";
    } else {
      EXPECT_EQ(got, row.error) << NameToUTF8(row.lines.back().c_str());
    }
  }
}

TEST(AssemblerLines, CollectingPassRegistersOnlyLabels) {
  Fixture f;
  BVSAssembler& a = f.New();
  // A mnemonic the machine does not know fails only when the block is emitted.
  SSystem::SStringParser collecting(L"x: frobnicate r1");
  EXPECT_EQ(a.AssembleLine(collecting, BVSAssembler::kCollecting), 0);
  // The unknown mnemonic passed without complaint and added no bytes, yet the label in front of it
  // was registered.
  EXPECT_EQ(f.compiler.ModuleCode.GetCodeSize(), f.start);
  ASSERT_NE(a.FindLabel(L"x"), nullptr);
  SSystem::SStringParser emitting(L"x: frobnicate r1");
  EXPECT_EQ(a.AssembleLine(emitting, BVSAssembler::kEmitting), 1);
  EXPECT_NE(ErrorOf(a), "");
}

TEST(AssemblerLines, ReturnRestoresTheFrameFirst) {
  Fixture f;
  ASSERT_EQ(f.Assemble({L"ret"}), "");
  // A second fixture produces the same prologue, so both blocks are cut at matching points and can
  // be compared byte by byte.
  Fixture expected;
  ASSERT_EQ(expected.compiler.ModuleCode.EmitMove(8, 9), nullptr);
  ASSERT_EQ(expected.compiler.ModuleCode.EmitPop(9), nullptr);
  std::vector<std::uint8_t> bytes = expected.Block();
  // The emitters supply the move and the pop, and this last byte completes what a single ret has
  // to produce.
  bytes.push_back(0xD8);
  EXPECT_EQ(Hex(f.Block()), Hex(bytes));
}

TEST(AssemblerLines, AssembledLoopRunsOnTheMachine) {
  Fixture f;
  // Sums 1 to 10 with a backward conditional jump and a forward jump over dead code.
  ASSERT_EQ(f.Assemble({
                L"  move r1, 0",
                L"  move r2, 10",
                L"again: add r1, r2",
                L"  dec r2",
                L"  move r3, r2",
                L"  cmp.ne r3, r240",
                L"  cjump r3, again",
                L"  jump out",
                L"  move r1, 99",
                L"out:",
            }),
            "");
  // The loop adds 10 + 9 + ... + 1 = 55. The compare overwrites its first operand, so the counter
  // is copied to r3 beforehand. Had the jump over the dead code failed, r1 would be 99. The label
  // out marks the end of the block, where the break byte is appended so that the run stops.
  std::vector<std::uint8_t> code = f.Block();
  code.push_back(0xFD);  // break
  ruxal_test::TestMachine machine;
  machine.Load(code);
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  EXPECT_EQ(machine.registers[1], 55u);
}

}  // namespace

namespace {

// Returns -1 for an unknown name, since 0 is itself a register number.
std::int32_t First(BVSAssembler& a, const wchar_t* name) {
  const BVSAssembler::ERegisterName* run = a.FindRegisterName(name);
  return run != nullptr ? static_cast<std::int32_t>(run->First) : -1;
}

TEST(AssemblerRegisters, AllocationFindsFreeRunsBelowTheTemporaries) {
  Fixture f;
  // a takes r16, the lowest register handed out. r17 is free, but b needs an even start and gets
  // r18 to r21. Declaring a again is accepted because it names the register a already has.
  ASSERT_EQ(f.Assemble({L"REG ALLOC a : Integer", L"reg alloc b(4) : Integer", L"REG ALLOC a, r16 : Integer"}), "");
  EXPECT_EQ(First(*f.assembler, L"a"), 16);
  EXPECT_EQ(First(*f.assembler, L"b"), 18);  // a run of four starts on an even register
  EXPECT_EQ(f.assembler->FindRegisterName(L"b")->Count, 4u);

  Fixture freed;
  ASSERT_EQ(freed.Assemble({L"REG ALLOC a : Integer", L"REG FREE a", L"REG ALLOC c : Integer"}), "");
  // Freeing gives the register back as well as the name, so c gets r16 again.
  EXPECT_EQ(First(*freed.assembler, L"c"), 16);
  EXPECT_EQ(freed.assembler->FindRegisterName(L"a"), nullptr);

  // r111 is the last register that can be named; r112 is refused in the next test.
  Fixture top;
  ASSERT_EQ(top.Assemble({L"REG ALLOC t, r111 : Integer"}), "");
  EXPECT_EQ(First(*top.assembler, L"t"), 111);
}

TEST(AssemblerRegisters, RefusedDeclarations) {
  struct Row {
    std::vector<std::wstring> lines;
    const char* error;
  };
  // The run t(4) from r110 would reach r113, past the limit of r111. From r16 to r111 there are 96
  // registers, so a run of 97 passes the count check but finds no room, while 100 already fails
  // that check. A name may not move to another register, nor may two names share one.
  const std::vector<Row> rows = {
      {{L"REG ALLOC t, r112 : Integer"}, "1: REG 文のレジスタ番号の指定が不正です"},
      // A written run may not reach into the run-time temporaries either.
      {{L"REG ALLOC t(4), r110 : Integer"}, "1: REG 文のレジスタ番号の指定が不正です"},
      {{L"REG ALLOC big(97) : Integer"}, "1: REG 文でレジスタを割り当てられませんでした"},
      {{L"REG ALLOC a : Integer", L"REG ALLOC a, r30 : Integer"}, "2: REG 文のレジスタ番号が再定義されています"},
      {{L"REG ALLOC a, r20 : Integer", L"REG ALLOC b, r20 : Integer"}, "2: レジスタ番号が二重定義になります"},
      {{L"REG ALLOC a(100) : Integer"}, "1: REG 文での確保数が範囲外です"},
      {{L"REG ALLOC a(1.5) : Integer"}, "1: REG 文での確保数が整数でありません"},
      {{L"REG ALLOC a(2"}, "1: REG 文で '(' に対応する ')' が見つかりません"},
      {{L"REG ALLOC a"}, "1: REG ALLOC 文に型が指定されていません"},
      {{L"REG LOAD a, r20"}, "1: REG LOAD 文にメモリオペランドが指定されていません"},
      {{L"REG ALLOC a : Integer", L"REG FLUSH a"},
       "2: REG 文で型とアドレスが定義されていないレジスタを FLUSH しようとしています"},
      {{L"REG RELOAD a"}, "1: REG 文の定義名が不正です"},
      {{L"REG KEEP a"}, "1: REG KEEP' は不正な REG 文です"},
      {{L"ASSUME r300 : Integer"}, "1: ASSUME 文のレジスタ指定が不正です"},
      {{L"ASSUME r3 Integer"}, "1: ASSUME 文に型指定がありません"},
      {{L"REG FREE a", L""}, "1: REG 文の定義名が不正です"},
      {{L"REG ALLOC a : Integer extra"}, "1: 'extra' は処理されません"},
  };
  for (const Row& row : rows) {
    Fixture f;
    EXPECT_EQ(f.Assemble(row.lines), row.error) << NameToUTF8(row.lines.front().c_str());
  }
}

TEST(AssemblerRegisters, AssumedTypeGivesTheMemoryWidth) {
  Fixture f;
  BVSAssembler& a = f.New();
  // There are no labels here, so the line can go straight to the emitting pass, where the type
  // takes effect.
  SSystem::SStringParser assume(L"ASSUME r4 : int16");
  ASSERT_EQ(a.AssembleLine(assume, BVSAssembler::kEmitting), 0) << ErrorOf(a);
  ASSERT_NE(a.GetRegisterType(4), nullptr);
  const Parsed typed = Parse(f, a, L"[r4 + 2]");
  // r5 has no assumed type, so it supplies the default width to compare with.
  const Parsed plain = Parse(f, a, L"[r5 + 2]");
  EXPECT_NE(typed.operand.width, plain.operand.width);
  // Assuming void takes the type away again, and the width returns to the default.
  SSystem::SStringParser untype(L"ASSUME r4 : void");
  a.AssembleLine(untype, BVSAssembler::kEmitting);
  EXPECT_EQ(Parse(f, a, L"[r4 + 2]").operand.width, plain.operand.width);
}

TEST(AssemblerRegisters, LoadedRegisterIsFlushedToItsHomeAtOnce) {
  Fixture f;
  // The block first sets up bp and lowers the stack by 32 bytes so that [bp - 16] lies in its own
  // frame. The 21 stored there is loaded as x and doubled to 42 in r20. Clearing r20 before the
  // reload matters: otherwise it would still hold 42 even if REG RELOAD did nothing.
  ASSERT_EQ(f.Assemble({
                L"  move bp, sp",
                L"  add.sp -32",
                L"  move r1, 21",
                L"  store [bp - 16], r1",
                L"  REG LOAD x, r20 : [bp - 16]",
                L"  add x, x",
                L"  REG FLUSH x",
                L"  load r2, [bp - 16]",
                L"  move r20, 0",
                L"  REG RELOAD x",
            }),
            "");
  std::vector<std::uint8_t> code = f.Block();
  code.push_back(0xFD);
  ruxal_test::TestMachine machine;
  machine.Load(code);
  ASSERT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  EXPECT_EQ(machine.registers[2], 42u);   // the flush reached memory
  EXPECT_EQ(machine.registers[20], 42u);  // and the reload read it back
}

}  // namespace

namespace {

// Assembles the lines, then runs them with r1 and r2 preset; r3 after the run.
std::uint64_t RunWith(const std::vector<std::wstring>& lines, std::uint64_t r1, std::uint64_t r2 = 0) {
  Fixture f;
  const std::string error = f.Assemble(lines);
  EXPECT_EQ(error, "");
  // Code that failed to assemble is not run; all bits set is a value none of the callers expect,
  // so their own check fails too.
  if (!error.empty()) return ~0ull;
  std::vector<std::uint8_t> code = f.Block();
  code.push_back(0xFD);
  ruxal_test::TestMachine machine;
  machine.Load(code);
  machine.registers[1] = r1;
  machine.registers[2] = r2;
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  return machine.registers[3];
}

TEST(AssemblerDirectives, IfChainRunsOneBranch) {
  // The branches add to r3 instead of setting it, so running more than one would show in the sum:
  // falling through all three would give 60, not 10.
  const std::vector<std::wstring> chain = {
      L"move r3, 0",     L".IF r1 == 1",  L"add r3, 10", L".ELSEIF r1 == 2", L"add r3, 20",
      L".else",          L"add r3, 30",   L".ENDIF",
  };
  EXPECT_EQ(RunWith(chain, 1), 10u);
  EXPECT_EQ(RunWith(chain, 2), 20u);
  EXPECT_EQ(RunWith(chain, 7), 30u);
  const std::vector<std::wstring> noElse = {L"move r3, 5", L".IF r1 > 3", L"move r3, 6", L".ENDIF"};
  EXPECT_EQ(RunWith(noElse, 4), 6u);
  // 3 > 3 is false, and with no .ELSE the jump goes to .ENDIF and r3 keeps its 5.
  EXPECT_EQ(RunWith(noElse, 3), 5u);
}

TEST(AssemblerDirectives, LogicalOperatorsJumpPastTheirRightSide) {
  const std::vector<std::wstring> both = {L"move r3, 0", L".IF r1 == 1 && r2 == 2", L"move r3, 1", L".ENDIF"};
  const std::vector<std::wstring> either = {L"move r3, 0", L".IF r1 == 1 || r2 == 2", L"move r3, 1", L".ENDIF"};
  const std::vector<std::wstring> negated = {L"move r3, 0", L".IF !(r1 == 1)", L"move r3, 1", L".ENDIF"};
  const std::vector<std::wstring> bits = {L"move r3, 0", L".IF (r1 & r2) != 0", L"move r3, 1", L".ENDIF"};
  struct Row {
    std::uint64_t r1, r2, both, either, negated, bits;
  };
  // The rows tell the logical operators from the bitwise one: with 1 and 2 both comparisons hold
  // but 1 & 2 is 0, while with 1 and 3 the && fails but 1 & 3 is 1.
  const Row rows[] = {{1, 2, 1, 1, 0, 0}, {1, 3, 0, 1, 0, 1}, {0, 2, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(RunWith(both, row.r1, row.r2), row.both) << row.r1 << "," << row.r2;
    EXPECT_EQ(RunWith(either, row.r1, row.r2), row.either) << row.r1 << "," << row.r2;
    EXPECT_EQ(RunWith(negated, row.r1, row.r2), row.negated) << row.r1;
    EXPECT_EQ(RunWith(bits, row.r1, row.r2), row.bits) << row.r1 << "," << row.r2;
  }
}

TEST(AssemblerDirectives, LoopsBreakAndContinue) {
  // Sums r1 down to 1, leaving early once the sum passes r2.
  const std::vector<std::wstring> whileLoop = {
      L"move r3, 0", L".WHILE r1 != 0", L"add r3, r1", L"dec r1", L".IF r3 > r2", L".BREAK", L".ENDIF", L".ENDW",
  };
  // With the limit at 100 the loop runs out: 4 + 3 + 2 + 1 = 10. With the limit at 5 it stops at 4
  // + 3 = 7, so .BREAK inside an .IF leaves the loop around it.
  EXPECT_EQ(RunWith(whileLoop, 4, 100), 10u);
  EXPECT_EQ(RunWith(whileLoop, 4, 5), 7u);
  // .CONTINUE restarts the body without testing the .UNTIL condition.
  const std::vector<std::wstring> repeat = {
      L"move r3, 0", L".REPEAT", L"inc r3", L".CONTINUE .IF r3 < 3", L".UNTIL r3 >= 1",
  };
  // At r3 = 1 the .UNTIL condition would already hold, so a .CONTINUE that tested it would give 1.
  // The body is repeated until r3 reaches 3.
  EXPECT_EQ(RunWith(repeat, 0), 3u);
  const std::vector<std::wstring> breakIf = {
      L"move r3, 0", L".REPEAT", L"inc r3", L".BREAK .IF r3 == r1", L".UNTIL r3 >= 10",
  };
  // r3 meets r1 at 4 and the loop breaks; with 40 it never does, and .UNTIL ends the loop at 10.
  EXPECT_EQ(RunWith(breakIf, 4), 4u);
  EXPECT_EQ(RunWith(breakIf, 40), 10u);
}

TEST(AssemblerDirectives, CompareFormFollowsTheConstant) {
  struct Row {
    const wchar_t* condition;
    std::vector<std::uint8_t> compare;  // the constant in r112, r5 moved into r113
  };
  // 1099511627776 is 2 to the power 40, too large for 32 bits, and the expected compare differs
  // from the one for 100.
  const Row rows[] = {
      {L".IF r5 == 100", {0xE2, 0x4A, 113, 112}},
      {L".IF r5 < 100", {0xC2, 113, 112}},
      {L".IF r5 < 1099511627776", {0xC6, 113, 112}},
      // Swapped: the constant's temporary takes the result, r5 stays where it is.
      {L".IF r5 > 1099511627776", {0xC6, 112, 5}},
      // A cast types the register: a Real compare, where untyped r5 would be refused.
      {L".IF (Real) r5 == 1.5", {0xC9, 113, 112}},
      {L".IF ((Real) r5 < 1.5)", {0xCA, 113, 112}},
  };
  for (const Row& row : rows) {
    Fixture f;
    ASSERT_EQ(f.Assemble({row.condition, L".ENDIF"}), "") << NameToUTF8(row.condition);
    const std::vector<std::uint8_t> code = f.Block();
    // The compare is searched for within the block, so the test does not depend on how the
    // constant is loaded or on the jump that follows.
    const auto found = std::search(code.begin(), code.end(), row.compare.begin(), row.compare.end());
    EXPECT_NE(found, code.end()) << NameToUTF8(row.condition) << ": " << Hex(code);
  }
}

TEST(AssemblerDirectives, RefusedDirectives) {
  // Each memory operand holds a temporary until the "|" to its right is done.
  std::wstring deep = L".IF [r1]";
  // The loop adds 16 operands to the first, 17 in all, each after an opening parenthesis that is
  // closed at the very end. No "|" can finish before the innermost operand is read, so all the
  // temporaries are needed at once.
  for (int i = 2; i <= 17; ++i) deep += L" | ([r1]";
  deep += std::wstring(16, L')');
  struct Row {
    std::vector<std::wstring> lines;
    const char* error;
  };
  // A closing directive must match the innermost open block, so .ENDIF cannot end a .WHILE, and an
  // .IF does not count as a loop for .BREAK. An untyped register is refused against 1.5, which the
  // (Real) cast in the previous test allows.
  const std::vector<Row> rows = {
      {{L".IF r1 == 1", L".ELSE", L".ELSE"}, "3: .ELSE が .IF と対応していません"},
      {{L".WHILE r1 == 1", L".ENDIF"}, "2: .ENDIF が .IF と対応していません"},
      {{L".ELSEIF r1 == 1"}, "1: .ELSEIF が .IF と対応していません"},
      {{L".ENDW"}, "1: .ENDW が .WHILE と対応していません"},
      {{L".UNTIL r1 == 1"}, "1: .UNTIL が .REPEAT と対応していません"},
      {{L".IF r1 == 1", L".BREAK"}, "2: .BREAK がループブロック内ではありません"},
      {{L".CONTINUE"}, "1: .CONTINUE がループブロック内ではありません"},
      {{L".IF r1 + 1"}, "1: 実行時式に '+' 演算子は使用出来ません"},
      {{L".IF r1 == 1.5"}, "1: 実行時式の比較で型が一致しません"},
      {{L".IF ADDR r1"}, "1: メモリでないオペランドに ADDR 演算子が指定されています"},
      {{L".IF (r1 == 1"}, "1: 実行時式で '(' に対応する ')' が見つかりません"},
      {{L".IF r1 == 1", L".ELSE now"}, "2: 'now' は処理されません"},
      {{deep}, "1: 実行時式が複雑すぎます"},
  };
  for (const Row& row : rows) {
    Fixture f;
    EXPECT_EQ(f.Assemble(row.lines), row.error) << NameToUTF8(row.lines.back().c_str());
  }
}

}  // namespace
