// A naked function without locals leaves through "move sp, bp; pop bp; ret", and sp is bp
// already wherever every push has been popped. The function's code is walked along its jumps,
// with how far sp lies below bp at each instruction; an exit that only ever finds sp at bp
// starts with the pop instead: "pop bp; ret" takes the move's three bytes, and the pop and ret
// after them stay for any jump that lands there. Code the walk cannot follow (a jump through a
// register, a write to sp or bp other than these, a depth that differs between two ways in)
// leaves the function as it is.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

// Named apart: other files of the same unity batch name opcodes alike.
namespace frame_walk {

using BVSMovena2::InstructionForm;

constexpr std::uint8_t kSp = 8, kBp = 9;
constexpr std::uint8_t kMove = 0x90, kAddSp = 0x9A, kJump = 0xD0, kJumpRegister = 0xD1, kJumpIfClear = 0xD2,
                       kJumpIfSet = 0xD3, kCall = 0xD4, kCallRegister = 0xD5, kSyscall = 0xD6,
                       kSyscallRegister = 0xD7, kReturn = 0xD8, kPush = 0xDC, kPop = 0xDD, kPushBlock = 0xDE,
                       kPopBlock = 0xDF;
constexpr std::int64_t kUnseen = INT64_MIN;

std::int32_t Read32(const std::uint8_t* at) {
  std::int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

bool IsFrameRegister(std::uint32_t r) { return r == kSp || r == kBp; }

// The register an instruction of `form` writes, or -1 (stores, jumps, tests, pushes).
std::int32_t WrittenRegister(std::uint8_t opcode, InstructionForm form, const std::uint8_t* at) {
  switch (form) {
    case InstructionForm::R: return opcode == kPush || opcode == kJumpRegister || opcode == kCallRegister ||
                                     opcode == kSyscallRegister ? -1 : at[1];
    case InstructionForm::RR:
    case InstructionForm::RRR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32:
    case InstructionForm::RI64: return at[1];
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: return at[2];
    case InstructionForm::M0:
    case InstructionForm::M1: return opcode <= 0x83 ? at[2] : -1;
    case InstructionForm::M2:
    case InstructionForm::M3: return opcode <= 0x83 ? at[3] : -1;
    case InstructionForm::L0: return opcode == 0x88 ? at[2] : -1;
    case InstructionForm::L1: return opcode == 0x89 ? at[3] : -1;
    default: return -1;
  }
}

// "move sp, bp; pop bp; ret" at `at`, all of it before `end`.
bool IsPlainExit(const std::uint8_t* code, std::uint32_t at, std::uint32_t end) {
  return at + 6 <= end && code[at] == kMove && code[at + 1] == kSp && code[at + 2] == kBp && code[at + 3] == kPop &&
         code[at + 4] == kBp && code[at + 5] == kReturn;
}

}  // namespace frame_walk

}  // namespace

void BVSExecutionImageCompiler::DropNeedlessFrameExits(std::uint32_t body) {
  using namespace frame_walk;
  const std::uint32_t end = GetCodeLength();
  if (body >= end) return;
  std::uint8_t* code = CodeBytes().GetData();
  // depth[o]: bytes sp lies below bp when the instruction at o starts.
  std::vector<std::int64_t> depth(end - body, kUnseen);
  std::vector<std::uint32_t> exits;
  std::vector<std::pair<std::uint32_t, std::int64_t>> work{{body, 0}};
  const auto reach = [&](std::uint32_t at, std::int64_t d) {
    if (at < body || at >= end) return false;
    std::int64_t& seen = depth[at - body];
    if (seen == kUnseen) {
      seen = d;
      work.emplace_back(at, d);
      return true;
    }
    return seen == d;
  };
  depth[0] = 0;
  while (!work.empty()) {
    const auto [at, d] = work.back();
    work.pop_back();
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    if (row == nullptr || at + row->length > end) return;  // object-level code, or cut short
    const std::uint32_t length = row->length;
    const std::uint8_t* p = code + at;
    const std::uint32_t next = at + length;
    if (IsPlainExit(code, at, end)) {
      if (d == 0) exits.push_back(at);
      continue;  // the exit ends this way through the code
    }
    std::int64_t after = d;
    switch (opcode) {
      case kJump:
        if (!reach(next + static_cast<std::uint32_t>(Read32(p + 1)), d)) return;
        continue;
      case kJumpIfClear:
      case kJumpIfSet:
        if (IsFrameRegister(p[1]) || !reach(next + static_cast<std::uint32_t>(Read32(p + 2)), d)) return;
        break;
      case kCall:
      case kSyscall:
        break;  // the callee gives the stack back as it found it
      case kCallRegister:
      case kSyscallRegister:
        if (IsFrameRegister(p[1])) return;
        break;
      case kPush:
        after = d + 8;
        break;
      case kPop:
        if (IsFrameRegister(p[1])) return;
        after = d - 8;
        break;
      case kPushBlock:
        after = d + 8 * std::int64_t{p[2]};
        break;
      case kPopBlock:
        if (p[1] <= kBp && p[1] + std::uint32_t{p[2]} > kSp) return;
        after = d - 8 * std::int64_t{p[2]};
        break;
      case kAddSp:
        after = d - Read32(p + 1);
        break;
      default: {
        if (opcode == kJumpRegister || opcode == kReturn || opcode == 0xFD || opcode == 0xFF) return;
        const std::int32_t written = WrittenRegister(opcode, row->form, p);
        if (written >= 0 && IsFrameRegister(static_cast<std::uint32_t>(written))) return;
        break;
      }
    }
    if (after < 0 || !reach(next, after)) return;
  }
  // Every way into each exit finds sp at bp: the move goes, the pop and ret take its place.
  for (const std::uint32_t at : exits) {
    code[at] = kPop;
    code[at + 1] = kBp;
    code[at + 2] = kReturn;
  }
  last_.opcode = -1;
}

bool BVSExecutionImageCompiler::FrameSlotsUnread(std::uint32_t body) const {
  using namespace frame_walk;
  const std::uint32_t end = GetCodeLength();
  const std::uint8_t* code = const_cast<BVSExecutionImageCompiler*>(this)->CodeBytes().GetData();
  for (std::uint32_t at = body; at < end;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    if (row == nullptr || at + row->length > end) return false;  // object-level code, or cut short
    const std::uint8_t* p = code + at;
    // sp as well: an address worked out from sp could reach the slots as well as one from bp
    const auto isBp = [](std::uint32_t r) { return IsFrameRegister(r); };
    bool touches = false;
    switch (row->form) {
      case InstructionForm::L0:  // [bp + disp]: an argument above bp, a slot below it
        touches = Read32(p + 3) < 0 || isBp(p[2]);
        break;
      case InstructionForm::L1:  // an indexed frame access may reach any slot
        touches = true;
        break;
      case InstructionForm::M0:
      case InstructionForm::M1:
        touches = isBp((p[1] >> 3) & 15) || isBp(p[2]);
        break;
      case InstructionForm::M2:
      case InstructionForm::M3:
        touches = isBp((p[1] >> 3) & 15) || isBp(p[2] & 127) || isBp(p[3]);
        break;
      case InstructionForm::R:
        // pop bp: only a frame's exit, the ret after it
        touches = isBp(p[1]) && !(opcode == kPop && p[1] == kBp && at + 3 <= end && p[2] == kReturn);
        break;
      case InstructionForm::RR:
        // move sp, bp: the frame taken down, wherever sp stood
        touches = (isBp(p[1]) || isBp(p[2])) && !(opcode == kMove && p[1] == kSp && p[2] == kBp);
        break;
      case InstructionForm::RRR: touches = isBp(p[1]) || isBp(p[2]) || isBp(p[3]); break;
      case InstructionForm::RRI8:
      case InstructionForm::RRI32: touches = isBp(p[1]) || isBp(p[2]); break;
      case InstructionForm::RI64:
      case InstructionForm::RI32: touches = isBp(p[1]); break;
      case InstructionForm::RN: touches = p[1] <= kBp && std::uint32_t{p[1]} + p[2] > kSp; break;
      case InstructionForm::XRR:
      case InstructionForm::XRRI8: touches = isBp(p[2]) || isBp(p[3]); break;
      default: break;
    }
    if (touches) return false;
    at += row->length;
  }
  return true;
}
