// A naked function that returns what a call of itself returns reuses its frame: the call's
// arguments go into the frame's argument slots and a jump back to the body takes the place of
// the call, the frame's exit and the caller's exit after it. The frame then looks exactly as a
// fresh call of the function would find it (the same return address, the same saved bp, the
// same argument words), so a fault, a stop or a save between any two of these instructions
// sees a well-formed stack.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

namespace tail_call {

constexpr std::uint8_t kAddSp = 0x9A, kCall = 0xD4, kPush = 0xDC, kPushBlock = 0xDE, kStoreLocal = 0x8A,
                       kJump = 0xD0;
constexpr std::uint8_t kSp = 8, kTp = 10;
constexpr std::int32_t kFirstArgument = 16;  // above the saved bp and the return address
constexpr std::int32_t kStoreLocalLength = 7;

std::int32_t Read32(const std::uint8_t* at) {
  std::int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Instructions that may move within the code: none holds an operand listed for the linker or
// a later patch (a 64-bit immediate, a jump's or a call's target, a pointer access's
// displacement). A frame slot's displacement that is patched later lies before the last
// position handed out, where nothing moves.
bool Movable(BVSMovena2::InstructionForm form) {
  using BVSMovena2::InstructionForm;
  switch (form) {
    case InstructionForm::RR:
    case InstructionForm::RRR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32:
    case InstructionForm::L0:
    case InstructionForm::L1:
    case InstructionForm::M0:
    case InstructionForm::M2: return true;
    default: return false;
  }
}

// Whether the instruction at `p` may read or write `reg`: the bytes that hold registers in
// the forms that have plain register bytes; any other form names every register.
bool Names(const std::uint8_t* p, std::uint32_t reg) {
  using BVSMovena2::InstructionForm;
  const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(p[0]);
  if (row == nullptr) return true;
  switch (row->form) {
    case InstructionForm::RRR: return p[1] == reg || p[2] == reg || p[3] == reg;
    case InstructionForm::RR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32: return p[1] == reg || p[2] == reg;
    case InstructionForm::L0: return p[2] == reg;
    case InstructionForm::L1: return p[2] == reg || p[3] == reg;
    default: return true;
  }
}

// Of the straight code [from, start), the copies "move r, x" and loads "load.64 r, [bp + d]"
// into an argument register r whose store is left out (`inPlace`), where no instruction after
// them names r: where the first of them starts, with the code from there to `start` but for
// them in `kept`. `start` and nothing kept where anything from the first on could not move.
std::int32_t DeadArgumentCopies(const std::uint8_t* code, std::int32_t from, std::int32_t start, std::uint32_t first,
                                std::int32_t arguments, std::uint32_t inPlace, std::vector<std::uint8_t>& kept) {
  constexpr std::uint8_t kMove = 0x90, kLoadLocal = 0x88;
  kept.clear();
  std::vector<std::int32_t> starts;
  std::int32_t at = from;
  while (at < start) {
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(code[at]);
    if (row == nullptr || row->length == 0) return start;
    starts.push_back(at);
    at += static_cast<std::int32_t>(row->length);
  }
  if (at != start) return start;
  const auto length = [&](std::size_t k) { return (k + 1 < starts.size() ? starts[k + 1] : start) - starts[k]; };
  std::vector<bool> dead(starts.size(), false);
  std::size_t earliest = starts.size();
  for (std::int32_t i = 0; i < arguments && i < 32; ++i) {
    if ((inPlace & (1u << i)) == 0) continue;
    const std::uint32_t reg = first + static_cast<std::uint32_t>(i);
    for (std::size_t k = starts.size(); k-- > 0;) {
      const std::uint8_t* p = code + starts[k];
      if (!Names(p, reg)) continue;
      if ((p[0] == kMove && length(k) == 3 && p[1] == reg) ||
          (p[0] == kLoadLocal && length(k) == 7 && p[1] == 0 && p[2] == reg)) {
        dead[k] = true;
        earliest = std::min(earliest, k);
      }
      break;
    }
  }
  if (earliest == starts.size()) return start;
  for (std::size_t k = earliest; k < starts.size(); ++k) {
    if (!Movable(BVSMovena2::FindBaseInstruction(code[starts[k]])->form)) return start;
  }
  for (std::size_t k = earliest; k < starts.size(); ++k) {
    if (!dead[k]) kept.insert(kept.end(), code + starts[k], code + starts[k] + length(k));
  }
  return starts[earliest];
}

}  // namespace tail_call

}  // namespace

const char* BVSExecutionImageCompiler::TakeTailCall(const wchar_t* name, std::uint32_t body, std::int32_t arguments,
                                                    bool& taken) {
  using namespace tail_call;
  taken = false;
  if (name == nullptr || arguments < 0 || arguments > 127 || body >= GetCodeLength()) return nullptr;
  const std::uint8_t* code = CodeBytes().GetData();
  // The call: the last instruction, or the one before an add.sp that drops exactly the arguments.
  LastInstruction call = last_;
  std::int32_t pushIndex = 0;  // before_[pushIndex] is the push
  if (arguments != 0) {
    if (last_.opcode != kAddSp || !EndsAtCode(5) || code[last_.offset] != kAddSp ||
        Read32(code + last_.offset + 1) != 8 * arguments) {
      return nullptr;
    }
    call = before_[0];
    pushIndex = 1;
    if (call.offset < 0 || call.offset + 5 != last_.offset) return nullptr;
  } else if (!EndsAtCode(5)) {
    return nullptr;
  }
  if (call.offset < 0 || code[call.offset] != kCall) return nullptr;
  const auto target = callTargets_.find(static_cast<std::uint32_t>(call.offset));
  if (target == callTargets_.end() || target->second != name) return nullptr;
  std::int32_t start = call.offset;
  std::uint32_t first = 0;
  if (arguments != 0) {
    const LastInstruction push = before_[pushIndex];
    if (push.offset < 0) return nullptr;
    const std::uint8_t op = code[push.offset];
    if (op == kPushBlock && push.offset + 3 == call.offset && code[push.offset + 2] == arguments) {
      first = code[push.offset + 1];
    } else if (op == kPush && arguments == 1 && push.offset + 2 == call.offset) {
      first = code[push.offset + 1];
    } else {
      return nullptr;
    }
    // sp, bp and tp are no arguments' registers: their values change on the way
    if (first + static_cast<std::uint32_t>(arguments) > 256 || (first <= kTp && kSp < first + static_cast<std::uint32_t>(arguments))) {
      return nullptr;
    }
    start = push.offset;
  }
  // The frame slots written just before the push (locals written back for the call): nothing
  // of this run reads them again, and the next run finds in a slot it has not written what a
  // fresh frame would hold there, a word nobody set for it. They go with the call.
  for (std::int32_t k = arguments != 0 ? pushIndex + 1 : 0; k < kEarlierInstructions; ++k) {
    const LastInstruction store = before_[k];
    if (store.offset < 0 || store.offset + kStoreLocalLength != start || code[store.offset] != kStoreLocal ||
        static_cast<std::uint32_t>(store.offset) < keptPosition_) {
      break;
    }
    start = store.offset;
  }
  // A position handed out after the push would be jumped to past the arguments.
  if (static_cast<std::uint32_t>(start) < keptPosition_) return nullptr;
  // An argument that holds what its own slot holds already (`Return F( a, b - 1 )` passes a
  // on) needs no store: the others write only their own slots, from registers. The stores
  // that go with the call no longer write their slots, so a slot one of them wrote does not
  // count as holding its register's value.
  std::uint32_t inPlace = 0;
  std::int32_t from = start;
  if (arguments != 0 && arguments <= 32) {  // one bit an argument
    std::uint32_t written = 0;
    for (std::int32_t at = start; at < before_[pushIndex].offset; at += kStoreLocalLength) {
      const std::int32_t d = Read32(code + at + 3);
      for (std::int32_t i = 0; i < arguments; ++i) {
        if (d > kFirstArgument + 8 * i - 8 && d < kFirstArgument + 8 * i + 8) written |= 1u << i;
      }
    }
    // The straight code read back from the oldest instruction remembered since the last
    // position handed out.
    from = before_[pushIndex].offset;
    for (std::int32_t k = pushIndex + 1; k < kEarlierInstructions; ++k) {
      const LastInstruction earlier = before_[k];
      if (earlier.offset < 0 || earlier.offset >= from || static_cast<std::uint32_t>(earlier.offset) < keptPosition_) break;
      from = earlier.offset;
    }
    inPlace = ArgumentsInTheirSlots(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(before_[pushIndex].offset),
                                    first, arguments, written);
  }
  // The call's operand is listed for the linker to patch: it goes with the call (the newest
  // entry of the name, looked for from the end).
  ImageNumberList* offsets = GetNamedList(kFunctionNames).FindValue(name);
  const std::uint32_t operand = static_cast<std::uint32_t>(call.offset) + 1;
  std::uint32_t listed = offsets != nullptr ? offsets->GetLength() : 0;
  while (listed > 0 && offsets->GetAt(listed - 1) != operand) --listed;
  if (listed == 0) return nullptr;
  offsets->RemoveAt(listed - 1);

  // The cache lets go without writing: the frame's slots are the next run's from here on, and
  // nothing of this run reads them again.
  // The copies into the registers of arguments left in place go as well, where nothing after
  // them names the register; what follows them moves up.
  std::vector<std::uint8_t> kept;
  const std::int32_t cutAt = inPlace != 0 ? DeadArgumentCopies(code, from, start, first, arguments, inPlace, kept) : start;
  SettleRegisterCache();
  CutTo(cutAt);
  if (!kept.empty()) {
    const std::uint8_t* at = kept.data();
    for (const std::uint8_t* end = at + kept.size(); at < end;) {
      const std::uint32_t length = BVSMovena2::FindBaseInstruction(*at)->length;
      Begin(-1);
      if (const char* m = Append(at, length)) return m;
      at += length;
    }
  }
  for (std::int32_t i = 0; i < arguments; ++i) {
    if (i < 32 && (inPlace & (1u << i)) != 0) continue;
    std::uint8_t store[kStoreLocalLength] = {kStoreLocal, 0, static_cast<std::uint8_t>(first + static_cast<std::uint32_t>(i))};
    const std::int32_t displacement = kFirstArgument + 8 * i;
    std::memcpy(store + 3, &displacement, 4);
    Begin(-1);
    if (const char* m = Append(store, sizeof store)) return m;
    ++stores_;
  }
  const auto back = static_cast<std::int32_t>(body) - static_cast<std::int32_t>(GetCodeLength() + 5);
  ++clobbers_;
  if (const char* m = EmitDisplacementForm(kJump, -1, back, nullptr)) return m;
  taken = true;
  return nullptr;
}
