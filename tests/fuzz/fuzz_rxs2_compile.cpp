// fuzz-libs: ruxal_rxs2
// Bytes read as UTF-8 RXS2 source (the first byte's low bit picks expression mode) and
// compiled, or refused with a line when they are not UTF-8 or hold a NUL; every context of a
// clean compilation must pass the checker of finished code.
// Nothing runs: the compile step stops before the block would run its top level.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/compiler/rxs_source_text.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/vm/rxs_code_checker.h"

namespace {

struct Compiled {};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckTree(RXS::tRXSInterCodeContext *c, std::vector<RXS::tRXSInterCodeContext *> &seen) {
  if (!c) return;
  for (auto *s : seen)
    if (s == c) return;
  seen.push_back(c);
  Check(RXS::CheckFinishedCode(*c).empty());
  CheckTree(c->PropertySetter, seen);
  CheckTree(c->PropertyGetter, seen);
  CheckTree(c->SuperClassProxy, seen);
  for (int32_t i = 0; i < c->ConstantCount(); ++i) {
    const RXS::tRXSVariant &v = c->ConstantAt(i);
    if (v.Type() == RXS::tRXSVariant::kObject)
      CheckTree(dynamic_cast<RXS::tRXSInterCodeContext *>(v.Object()), seen);
  }
}

void CompileAndCheck(RXS::tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted) {
  RXS::CompileScript(block, text, isExpression, resultWanted);
  if (block->ErrorCount() == 0) {
    std::vector<RXS::tRXSInterCodeContext *> seen;
    CheckTree(static_cast<RXS::tRXSInterCodeContext *>(block->TopLevel()), seen);
  }
  throw Compiled{};
}

RXS::tRXS *Engine() {
  static RXS::tRXS *engine = [] {
    RXS::InstallCompilerHooks();
    RXS::tRXSHooks hooks = RXS::Hooks();
    hooks.Compile = CompileAndCheck;
    RXS::InstallHooks(hooks);
    return new RXS::tRXS;
  }();
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  bool expression = (data[0] & 1) != 0;
  // Bytes that are not UTF-8, and NULs, are refused here, before the compiler sees them, the way
  // the runner refuses them.
  std::u16string text;
  RXS::tRXSSourceFault fault;
  if (!RXS::DecodeSourceBytes(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1), text, fault)) {
    Check(fault.Line >= 1 && !fault.Message.IsEmpty());
    return 0;
  }
  auto *block = new RXS::tRXSScriptBlock(Engine());
  RXS::tRXSVariant result;
  try {
    block->CompileAndRun(expression ? &result : nullptr, text.c_str(), nullptr, expression);
  } catch (const Compiled &) {
  } catch (const RXS::eRXSError &) {
  }
  block->Release();
  return 0;
}
