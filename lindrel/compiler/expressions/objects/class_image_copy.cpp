// A new naked object takes the initial bytes of its class: a few 8-byte moves for small
// classes, "memmove" for the rest.
#include <algorithm>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;
using namespace BVSObjects;

namespace {

constexpr std::int32_t kLargestInlineCopy = 64;
constexpr std::int32_t kWordsPerGroup = 4;

}  // namespace

void BVSCompiler::InitializeFromClassImage(BVSClassInfo* info) {
  if (info == nullptr) return;
  const std::int32_t size = info->InstanceSize;
  const EWideString image = ClassImageName(*info);
  if (!NakedMode) {
    DuplicateValue(0);
    LoadSymbolAddress(image.GetText());
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpPointerFromAddress));
    EmitIntegerConstant(size);
    std::uint8_t bytes[4];
    Little32(bytes, 3);
    EmitOpcodeAndBytes(BVSLegacy::kOpCallNative, bytes, 4);
    ReportEncoderResult(Output->WriteNativeFunctionReference(L"memmove"));
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDiscard));
    return;
  }
  const std::int32_t destination = GetTempRegister(0);
  if (size <= 0) return;
  if (size <= kLargestInlineCopy && size % 8 == 0) {
    ReportEncoderResult(Output->EmitMoveSymbolAddress(0, image.GetText()));
    // The copy's temporaries start at an even register.
    const bool pad = destination % 2 == 0;
    if (pad) AllocTempRegister();
    for (std::int32_t group = 0; group < size; group += 8 * kWordsPerGroup) {
      const std::int32_t words = std::min(kWordsPerGroup, (size - group) / 8);
      std::int32_t first = 0;
      for (std::int32_t w = 0; w < words; ++w) {
        const std::int32_t reg = AllocTempRegister();
        if (w == 0) first = reg;
      }
      for (std::int32_t w = 0; w < words; ++w) EmitLoadIndirect(first + w, group + 8 * w != 0 ? 1 : 0, 0, group + 8 * w, -1);
      for (std::int32_t w = 0; w < words; ++w) Store64(*this, first + w, destination, group + 8 * w);
      for (std::int32_t w = 0; w < words; ++w) ReleaseTempRegister();
    }
    if (pad) ReleaseTempRegister();
    return;
  }
  const auto t1 = static_cast<std::uint32_t>(AllocTempRegister());
  const auto t2 = static_cast<std::uint32_t>(AllocTempRegister());
  const auto t3 = static_cast<std::uint32_t>(AllocTempRegister());
  ReportEncoderResult(Output->EmitMove(t1, static_cast<std::uint32_t>(destination)));
  ReportEncoderResult(Output->EmitMoveSymbolAddress(t2, image.GetText()));
  ReportEncoderResult(Output->EmitAddImmediate(t3, BVSExecutionImageCompiler::kZeroRegister, size));
  ReportEncoderResult(Output->EmitPushRange(t1, 3));
  for (int i = 0; i < 3; ++i) ReleaseTempRegister();
  ReportEncoderResult(Output->EmitSyscall(L"memmove"));
  ReportEncoderResult(Output->EmitAddSP(24));
}
