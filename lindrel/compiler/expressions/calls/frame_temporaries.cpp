// Temporaries live across a naked call kept in frame slots of the function's own: a store
// before the call and a load after it, where the stack would take a push and a pop (each a
// dearer step of the machine, and a block's pop dearer still). Only in a frame that has locals
// already, so that its exits restore sp from bp whatever the slots add.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

constexpr std::uint8_t kLoad64 = 0x88;
constexpr std::uint8_t kStore64 = 0x8A;
constexpr std::uint32_t kTemporaryLoadLength = 7;
// A frame this deep takes no slots: their displacements must stay in 32 bits.
constexpr std::int32_t kDeepestFrame = 1 << 28;

}  // namespace

bool BVSCompiler::KeepsTemporariesInFrame() const {
  if (NakedMode == 0 || Output == nullptr) return false;
  if (Output->FrameMayBeReached() || Output->HandlerInFunction()) return false;
  const std::int32_t at = FindFunctionNestIndex();
  if (at < 0) return false;
  const EControlNest* function = ControlNests.GetAt(static_cast<std::uint32_t>(at));
  // TemporarySlots < 0: the slots are placed, the function's code is being ended.
  return function != nullptr && function->FrameImage == Output && function->FrameSizeOffset >= 0 &&
         function->TemporarySlots >= 0 &&
         function->FrameSize > 0 &&
         function->FrameSize < kDeepestFrame;
}

void BVSCompiler::EmitTemporariesToFrame(std::int32_t count, bool store) {
  const std::int32_t at = FindFunctionNestIndex();
  if (at < 0 || count <= 0) return;
  EControlNest* function = ControlNests.GetAt(static_cast<std::uint32_t>(at));
  if (count > function->TemporarySlots) function->TemporarySlots = count;
  // Registers still equal to the slots they were last loaded from (every way here ran the loads).
  std::uint32_t held = 0;
  const TemporariesInSlots loaded = LoadedTemporaries;
  LoadedTemporaries = TemporariesInSlots{};
  if (store && loaded.image == Output && loaded.joins == Output->JoinCount()) {
    held = Output->RegistersUnchangedSince(loaded.end, static_cast<std::uint32_t>(kFirstTempRegister),
                                           std::min(count, loaded.count));
    CutUnreadTemporaryLoads(*function, loaded, held);
  }
  const std::uint32_t start = Output->GetCodeLength();
  for (std::int32_t i = 0; i < count; ++i) {
    if ((held & (1u << i)) != 0) continue;
    // Written whole (no rewrite merges with it); the displacement is patched at the end.
    const std::uint8_t operands[6] = {0, static_cast<std::uint8_t>(kFirstTempRegister + i), 0, 0, 0, 0};
    const std::uint8_t opcode = store ? kStore64 : kLoad64;
    if (!Output->TryWriteOpcodeAndBytes(opcode, operands, sizeof operands)) {
      ReportEncoderResult(Output->WriteOpcode(opcode));
      ReportEncoderResult(Output->WriteBytes(operands, sizeof operands));
    }
    // A kept position: no rewrite of the code's end reaches back across the patched operand
    // (no jump comes here: the join count stays).
    function->TemporarySlotUses.emplace_back(Output->KeepCodeSize() - 4, i);
  }
  // Nothing rewritten later reaches back into the code the slots were judged by.
  const std::uint32_t end = Output->KeepCodeSize();
  if (!store) LoadedTemporaries = TemporariesInSlots{Output, end, Output->JoinCount(), count, start};
}

void BVSCompiler::CutUnreadTemporaryLoads(EControlNest& function, const TemporariesInSlots& loaded,
                                          std::uint32_t held) {
  // The last loads' patched operands are the last uses listed, one a load in order.
  std::vector<std::pair<std::uint32_t, std::int32_t>>& uses = function.TemporarySlotUses;
  const auto count = static_cast<std::size_t>(loaded.count);
  if (held == 0 || count == 0 || uses.size() < count) return;
  const std::size_t first = uses.size() - count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto offset = static_cast<std::uint32_t>(loaded.start + kTemporaryLoadLength * i + 3);
    if (uses[first + i] != std::pair<std::uint32_t, std::int32_t>{offset, static_cast<std::int32_t>(i)}) {
      return;
    }
  }
  const char* failure = nullptr;
  const std::uint32_t cut = Output->CutUnreadLoads(loaded.start, loaded.count, static_cast<std::uint32_t>(kFirstTempRegister),
                                                   held, loaded.joins, failure);
  ReportEncoderResult(failure);
  if (cut == 0) return;
  uses.resize(first);
  std::uint32_t at = loaded.start;
  for (std::int32_t i = 0; i < loaded.count; ++i) {
    if ((cut & (1u << i)) != 0) continue;
    uses.emplace_back(at + 3, i);
    at += kTemporaryLoadLength;
  }
}

void BVSCompiler::PlaceTemporarySlots(EControlNest& function) {
  LoadedTemporaries = TemporariesInSlots{};
  if (function.TemporarySlots <= 0 || function.FrameImage == nullptr) {
    function.TemporarySlots = -1;
    return;
  }
  const std::int64_t below = function.FrameSize;
  for (const auto& [offset, slot] : function.TemporarySlotUses) {
    const std::int64_t displacement = -(below + 8 * (std::int64_t{slot} + 1));
    function.FrameImage->PatchDword(offset, static_cast<std::uint32_t>(static_cast<std::int32_t>(displacement)));
  }
  function.FrameSize = static_cast<std::int32_t>(below + 8 * std::int64_t{function.TemporarySlots});
  function.TemporarySlotUses.clear();
  function.TemporarySlots = -1;
}
