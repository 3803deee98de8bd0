// The structured directives of inline assembly (.IF ... .ENDIF, .WHILE ... .ENDW,
// .REPEAT ... .UNTIL, .BREAK, .CONTINUE), lowered to jumps whose fields are kept in lists
// and patched once their target is known.
#include <cstdint>
#include <string>

#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using Block = BVSAssembler::EControlBlock;

}  // namespace

// A jump whose field joins the list, patched when the list's target is known.
std::int32_t BVSAssembler::EmitJumpInto(JumpList& list) {
  std::uint32_t field = 0;
  if (const char* m = output_.EmitJump(0, &field)) return Fail(m);
  list.push_back(field);
  return 0;
}

// The rest of the line as a condition whose jump joins `into`; its other exits land after it.
std::int32_t BVSAssembler::CompileLineCondition(JumpList& into, bool jumpWhenTrue, SStringParser& parser) {
  JumpList jumps, local;
  runtimeTemps_ = 0;
  const std::int32_t failed = CompileConditionJump(jumps, local, jumpWhenTrue, parser, nullptr, 0);
  into.insert(into.end(), jumps.begin(), jumps.end());
  PatchList(local, static_cast<std::int32_t>(output_.GetCodeSize()));
  return failed;
}

std::int32_t BVSAssembler::DirectiveIf(SStringParser& parser) {
  controls_.push_back(Block{});
  return CompileLineCondition(controls_.back().FalseList, false, parser);
}

// The branch before .ELSEIF or .ELSE jumps to the end; the false jumps land here.
std::int32_t BVSAssembler::EndBranch(std::uint32_t nextKind) {
  Block& block = controls_.back();
  if (EmitJumpInto(block.ExitList) != 0) return 1;
  block.ElsePosition = static_cast<std::int32_t>(output_.GetCodeSize());
  PatchList(block.FalseList, block.ElsePosition);
  block.FalseList.clear();
  block.Kind = nextKind;
  return 0;
}

std::int32_t BVSAssembler::DirectiveElseIf(SStringParser& parser) {
  if (controls_.empty() || controls_.back().Kind > Block::kElseIf) return Fail(".ELSEIF が .IF と対応していません");
  if (EndBranch(Block::kElseIf) != 0) return 1;
  return CompileLineCondition(controls_.back().FalseList, false, parser);
}

std::int32_t BVSAssembler::DirectiveElse(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind > Block::kElseIf) return Fail(".ELSE が .IF と対応していません");
  return EndBranch(Block::kElse);
}

std::int32_t BVSAssembler::DirectiveEndIf(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind > Block::kElse) return Fail(".ENDIF が .IF と対応していません");
  Block& block = controls_.back();
  const auto pos = static_cast<std::int32_t>(output_.GetCodeSize());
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
  block.TopPosition = static_cast<std::int32_t>(output_.GetCodeSize());
  controls_.push_back(std::move(block));
  return CompileLineCondition(controls_.back().ExitList, false, parser);
}

std::int32_t BVSAssembler::DirectiveEndW(SStringParser&) {
  if (controls_.empty() || controls_.back().Kind != Block::kWhile) return Fail(".ENDW が .WHILE と対応していません");
  Block& block = controls_.back();
  if (EmitJumpInto(block.ContinueList) != 0) return 1;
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
    if (!conditional) parser.SetPosition(before);
  }
  JumpList targets;
  if (conditional) {
    if (CompileLineCondition(targets, true, parser) != 0) return 1;
  } else if (EmitJumpInto(targets) != 0) {
    return 1;
  }
  JumpList& list = toContinue ? controls_[loop].ContinueList : controls_[loop].ExitList;
  list.insert(list.end(), targets.begin(), targets.end());
  return 0;
}

std::int32_t BVSAssembler::DirectiveBreak(SStringParser& parser) { return LoopJump(parser, false); }

std::int32_t BVSAssembler::DirectiveContinue(SStringParser& parser) { return LoopJump(parser, true); }
