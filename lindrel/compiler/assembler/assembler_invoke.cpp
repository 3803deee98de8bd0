// INVOKE: a function called from inline assembly in one line. The arguments are computed into
// consecutive run-time temporaries, checked against the prototype, pushed with one range push,
// and taken off the stack again after the call.
#include <cstdint>
#include <optional>
#include <string>

#include "lindrel/compiler/assembler/assembler_text.h"
#include "lindrel/compiler/assembler/bvs_assembler.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "vm/core/instruction_encoder.h"
#include "system/string/s_string_parser.h"

namespace {

using SSystem::SStringParser;
using assembler_text::Peek;
using assembler_text::Skip;

using assembler_text::IsRuntimeTemp;
using assembler_text::kFirstRuntimeTemp;
using assembler_text::kRuntimeTempCount;


BVSObject* PastReferences(BVSObject* type) {
  for (int guard = 0; guard < 64 && type != nullptr && type->GetKind() == BVSKind::kReference; ++guard) {
    BVSObject* target = static_cast<BVSReference*>(type)->GetTarget();
    if (target == nullptr) return type;
    type = target;
  }
  return type;
}

std::int32_t KindOf(BVSObject* type) { return type != nullptr ? type->GetKind() : -1; }

}  // namespace

std::int32_t BVSAssembler::DirectiveInvoke(SStringParser& parser) {
  runtimeTemps_ = 0;
  BVSMovena2::InstructionOperand operand;
  ESymbolReference symbol;
  const BVSPrototypeInfo* prototype = nullptr;
  RuntimeValue pointer;
  bool byName = false;
  bool native = false;
  if (ParseSymbolOperand(parser, operand, symbol)) {
    if ((symbol.Kind != ESymbolReference::kFunction && symbol.Kind != ESymbolReference::kNakedSymbol) ||
        symbol.Prototype == nullptr) {
      return Fail("INVOKE に関数名が指定されていません");
    }
    prototype = symbol.Prototype;
    byName = true;
    native = (prototype->Flags & BVSPrototypeInfo::kNative) != 0;
  } else {
    if (CompileRuntimeOperand(pointer, parser) != 0) return 1;
    BVSObject* type = PastReferences(pointer.Type.TypeObject);
    if (KindOf(type) == BVSKind::kPointer) type = PastReferences(static_cast<BVSReference*>(type)->GetTarget());
    auto* function = dynamic_cast<BVSFunction*>(type);
    if (function == nullptr) return Fail("関数ポインタではありません");
    prototype = &function->GetPrototype();
    native = (prototype->Flags & BVSPrototypeInfo::kNative) != 0;
  }

  const bool member = (prototype->Flags & BVSPrototypeInfo::kMember) != 0;
  const std::int32_t parameters = static_cast<std::int32_t>(prototype->ArgumentTypes.GetLength());
  std::int32_t base = -1;
  std::int32_t count = 0;
  while (Peek(parser) == ',') {
    Skip(parser);
    RuntimeValue argument;
    if (CompileRuntimeOperand(argument, parser) != 0) return 1;
    std::int32_t reg = argument.Register;
    if (!IsRuntimeTemp(reg)) {
      const std::int32_t temp = AllocRuntimeTemp();
      if (temp < 0) return 1;
      if (const char* m = output_.EmitMove(static_cast<std::uint32_t>(temp), static_cast<std::uint32_t>(reg))) {
        return Fail(m);
      }
      reg = temp;
    }
    if (count == 0) base = reg;
    if (reg != base + count) return Fail("レジスタの割り当てに失敗しました");
    const std::int32_t matched = member ? count - 1 : count;
    if (matched >= parameters) return Fail("引数が多すぎます");
    if (matched < 0) {
      // A member's object comes first and is a pointer.
      const std::int32_t givenKind = KindOf(PastReferences(argument.Type.TypeObject));
      if (argument.IsReal || (argument.Type.TypeObject != nullptr && givenKind != BVSKind::kPointer)) {
        return Fail("引数型が一致しません");
      }
    } else {
      const BVSTypeInfo* expected = prototype->ArgumentTypes.GetAt(static_cast<std::uint32_t>(matched));
      BVSObject* parameter = expected != nullptr ? expected->TypeObject : nullptr;
      BVSObject* given = argument.Type.TypeObject;
      if (KindOf(parameter) == BVSKind::kReference) {
        const std::int32_t kind = KindOf(given);
        const bool fits = argument.IsReal ? false
                                          : (given == nullptr || kind == BVSKind::kInteger ||
                                             kind == BVSKind::kPointer || kind == BVSKind::kReference);
        if (!fits) return Fail("参照型引数に型が一致しません");
      } else {
        // The type read through a reference lives until the argument has been checked.
        std::optional<BVSTypeInfo> readThrough;
        if (KindOf(given) == BVSKind::kReference && static_cast<BVSReference*>(given)->GetTarget() != nullptr) {
          // The value is read through the reference into the argument's own register.
          const BVSTypeInfo& target = readThrough.emplace(0, static_cast<BVSReference*>(given)->GetTarget()->Duplicate());
          std::int32_t into = reg;
          const auto width = BVSExecutionImageCompiler::GetAccessWidth(target, false);
          if (const char* m = output_.EncodeMemoryOperand(false, 0, width, into, reg, 0, -1, 0, true)) return Fail(m);
          given = target.TypeObject;
          argument.IsReal = KindOf(given) == BVSKind::kReal;
        }
        const std::int32_t expectedKind = KindOf(PastReferences(parameter));
        const std::int32_t givenKind = argument.IsReal ? BVSKind::kReal : KindOf(PastReferences(given));
        bool fits = true;
        // An operand of no known type (a constant, a plain register) fits a number.
        if (expectedKind == BVSKind::kInteger) fits = !argument.IsReal && (given == nullptr || givenKind == BVSKind::kInteger);
        if (expectedKind == BVSKind::kReal) fits = argument.IsReal;
        if (expectedKind == BVSKind::kPointer) fits = givenKind == BVSKind::kPointer || (given == nullptr && !argument.IsReal);
        if (!fits) return Fail("引数型が一致しません");
      }
    }
    ++count;
  }
  if (count != parameters + (member ? 1 : 0)) return Fail("引数の数が一致しません");

  if (count == 1) {
    if (const char* m = output_.EmitPush(static_cast<std::uint32_t>(base))) return Fail(m);
  } else if (count > 1) {
    if (const char* m = output_.EmitPushRange(static_cast<std::uint32_t>(base), count)) return Fail(m);
  }
  for (std::int32_t i = 0; i < count; ++i) FreeRuntimeTemp(base + i);

  const char* called = nullptr;
  if (byName) {
    called = native ? output_.EmitSyscall(symbol.Name.c_str()) : output_.EmitCall(symbol.Name.c_str());
  } else {
    if (pointer.Register < 0) return Fail("実行時式関数ポインタレジスタが割り当てられていません");
    const auto reg = static_cast<std::uint32_t>(pointer.Register);
    called = native ? output_.EmitSyscallIndirect(reg) : output_.EmitCallIndirect(reg);
    FreeRuntimeTemp(pointer.Register);
  }
  if (called != nullptr) return Fail(called);
  if (count > 0) {
    if (const char* m = output_.EmitAddSP(8 * count)) return Fail(m);
  }
  return 0;
}
