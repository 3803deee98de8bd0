// The structured directives of inline assembly (.IF ... .ENDIF, .WHILE ... .ENDW,
// .REPEAT ... .UNTIL, .BREAK, .CONTINUE), lowered to jumps whose fields are kept in lists
// and patched once their target is known.
#include <cstdint>
#include <string>

#include "script/compiler/assembler/bvs_assembler.h"
#include "script/compiler/encoder/bvs_execution_image_compiler.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using Block = BVSAssembler::EControlBlock;

}  // namespace

// Opens a block whose FalseList collects the jumps taken when the condition fails; they stay open
// until the next branch or .ENDIF. The local jumps lead to the body, so they are patched at once
// to the position just after the condition code. The block stays on the stack even when the
// condition fails to compile, so the matching .ENDIF still finds it.
std::int32_t BVSAssembler::DirectiveIf(SStringParser& parser) {
  controls_.push_back(Block{});
  JumpList local;
  runtimeTemps_ = 0;
  // The block is addressed by index: compiling may not grow the stack, but stays safe if it did.
  const std::size_t at = controls_.size() - 1;
  JumpList falseList;
  const std::int32_t failed = CompileConditionJump(falseList, local, false, parser, nullptr, 0);
  controls_[at].FalseList.insert(controls_[at].FalseList.end(), falseList.begin(), falseList.end());
  PatchList(local, static_cast<std::int32_t>(output_.GetCodeSize()));
  return failed;
}

std::int32_t BVSAssembler::DirectiveElseIf(SStringParser& parser) {
  // Relies on the order of the Kind values: those up to kElseIf can still take another branch,
  // while a block that has had its .ELSE ranks higher and is refused.
  if (controls_.empty() || controls_.back().Kind > Block::kElseIf) return Fail(".ELSEIF が .IF と対応していません");
  Block& block = controls_.back();
  std::uint32_t field = 0;
  // Ends the previous body with a jump over the remaining branches. Its target 0 is a placeholder
  // until .ENDIF. It has to be emitted before ElsePosition is taken, or a failed condition would
  // land on this jump and skip the new branch.
  if (const char* m = output_.EmitJump(0, &field)) return Fail(m);
  block.ExitList.push_back(field);
  block.ElsePosition = static_cast<std::int32_t>(output_.GetCodeSize());
  PatchList(block.FalseList, block.ElsePosition);
  // The old jumps now have their target; left in the list, they would be patched again by the next
  // branch.
  block.FalseList.clear();
  block.Kind = Block::kElseIf;
  JumpList falseList, local;
  runtimeTemps_ = 0;
  const std::int32_t failed = CompileConditionJump(falseList, local, false, parser, nullptr, 0);
  controls_.back().FalseList = std::move(falseList);
  PatchList(local, static_cast<std::int32_t>(output_.GetCodeSize()));
  return failed;
}

std::int32_t BVSAssembler::DirectiveElse(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind > Block::kElseIf) return Fail(".ELSE が .IF と対応していません");
  Block& block = controls_.back();
  std::uint32_t field = 0;
  if (const char* m = output_.EmitJump(0, &field)) return Fail(m);
  block.ExitList.push_back(field);
  block.ElsePosition = static_cast<std::int32_t>(output_.GetCodeSize());
  PatchList(block.FalseList, block.ElsePosition);
  block.FalseList.clear();
  block.Kind = Block::kElse;
  return 0;
}

std::int32_t BVSAssembler::DirectiveEndIf(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind > Block::kElse) return Fail(".ENDIF が .IF と対応していません");
  Block& block = controls_.back();
  const auto pos = static_cast<std::int32_t>(output_.GetCodeSize());
  // After an .ELSE the false jumps are already patched. Otherwise a failed last condition comes
  // here: in .IF a, .ELSEIF b, .ENDIF, the false jumps of a go to the test of b, and those of b go
  // to pos together with the exit jump that ends the first body.
  if (block.Kind != Block::kElse) {
    block.ElsePosition = pos;
    PatchList(block.FalseList, pos);
  }
  block.ExitPosition = pos;
  PatchList(block.ExitList, pos);
  controls_.pop_back();
  return 0;
}

std::int32_t BVSAssembler::DirectiveWhile(SStringParser& parser) {
  Block block;
  block.Kind = Block::kWhile;
  // Taken before the condition is compiled, so that the jump back from .ENDW runs the test again
  // on each pass.
  block.TopPosition = static_cast<std::int32_t>(output_.GetCodeSize());
  controls_.push_back(std::move(block));
  const std::size_t at = controls_.size() - 1;
  JumpList exits, local;
  runtimeTemps_ = 0;
  const std::int32_t failed = CompileConditionJump(exits, local, false, parser, nullptr, 0);
  controls_[at].ExitList.insert(controls_[at].ExitList.end(), exits.begin(), exits.end());
  PatchList(local, static_cast<std::int32_t>(output_.GetCodeSize()));
  return failed;
}

std::int32_t BVSAssembler::DirectiveEndW(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind != Block::kWhile) return Fail(".ENDW が .WHILE と対応していません");
  Block& block = controls_.back();
  std::uint32_t field = 0;
  if (const char* m = output_.EmitJump(0, &field)) return Fail(m);
  // The closing jump is treated like a .CONTINUE, and both go to TopPosition. ExitPosition is read
  // after that jump is emitted; taken earlier, leaving the loop would run the jump and start it
  // again.
  block.ContinueList.push_back(field);
  block.ExitPosition = static_cast<std::int32_t>(output_.GetCodeSize());
  PatchList(block.ExitList, block.ExitPosition);
  PatchList(block.ContinueList, block.TopPosition);
  controls_.pop_back();
  return 0;
}

std::int32_t BVSAssembler::DirectiveRepeat(SStringParser&) {
  Block block;
  block.Kind = Block::kRepeat;
  block.TopPosition = static_cast<std::int32_t>(output_.GetCodeSize());
  controls_.push_back(std::move(block));
  return 0;
}

std::int32_t BVSAssembler::DirectiveUntil(SStringParser& parser) {
  if (controls_.empty() || controls_.back().Kind != Block::kRepeat) return Fail(".UNTIL が .REPEAT と対応していません");
  JumpList continues, exits;
  runtimeTemps_ = 0;
  // Jumps for a false condition go back to the top, while the others leave the loop just behind
  // the test. A failed condition still patches and pops the block, so the enclosing block is on
  // top again for the directives that follow.
  const std::int32_t failed = CompileConditionJump(continues, exits, false, parser, nullptr, 0);
  Block& block = controls_.back();
  block.ContinueList.insert(block.ContinueList.end(), continues.begin(), continues.end());
  block.ExitList.insert(block.ExitList.end(), exits.begin(), exits.end());
  block.ExitPosition = static_cast<std::int32_t>(output_.GetCodeSize());
  PatchList(block.ExitList, block.ExitPosition);
  PatchList(block.ContinueList, block.TopPosition);
  controls_.pop_back();
  return failed;
}

// .BREAK and .CONTINUE: a plain jump, or with ".IF cond" a jump when the condition holds.
std::int32_t BVSAssembler::LoopJump(SStringParser& parser, bool toContinue) {
  // Searches from the innermost block outwards and passes over .IF blocks. at is one above the
  // index, so 0 means no loop: with a .WHILE at 0 and an .IF at 1 it goes from 2 to 1, and loop
  // becomes 0.
  std::size_t at = controls_.size();
  while (at > 0 && !controls_[at - 1].IsLoop()) --at;
  if (at == 0) {
    return Fail(toContinue ? ".CONTINUE がループブロック内ではありません" : ".BREAK がループブロック内ではありません");
  }
  const std::size_t loop = at - 1;
  const std::uint64_t before = parser.GetPosition();
  bool conditional = false;
  if (parser.PassSpace()) {
    const std::uint64_t start = parser.GetPosition();
    const std::uint64_t end = parser.PassToSpace();
    const SSystem::SString word = parser.GetSubString(start, static_cast<std::int64_t>(end - start));
    conditional = word.CompareNoCase(L".IF") == 0;
    // Another word is not consumed; the position returns to where it was and the jump is
    // unconditional.
    if (!conditional) parser.SetPosition(before);
  }
  JumpList targets;
  if (conditional) {
    JumpList local;
    runtimeTemps_ = 0;
    // With true the collected jumps are taken when the condition holds, the reverse of .IF and
    // .WHILE. The local ones lead past the test to the next instruction.
    const std::int32_t failed = CompileConditionJump(targets, local, true, parser, nullptr, 0);
    PatchList(local, static_cast<std::int32_t>(output_.GetCodeSize()));
    if (failed != 0) return 1;
  } else {
    std::uint32_t field = 0;
    if (const char* m = output_.EmitJump(0, &field)) return Fail(m);
    targets.push_back(field);
  }
  // The jumps are filed with the loop found above, not with the top block, so they outlive an .IF
  // that closes first.
  JumpList& list = toContinue ? controls_[loop].ContinueList : controls_[loop].ExitList;
  list.insert(list.end(), targets.begin(), targets.end());
  return 0;
}

std::int32_t BVSAssembler::DirectiveBreak(SStringParser& parser) { return LoopJump(parser, false); }

std::int32_t BVSAssembler::DirectiveContinue(SStringParser& parser) { return LoopJump(parser, true); }
