// fuzz-libs: ruxal_rxs2
// RXS2 source text through the whole compiler, as a script or as an expression (the first
// byte chooses), and every finished context through the checker of finished code: what the
// machine would run unchecked must tile, stay in its frame and data area and jump onto
// instruction starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_checker.h"

namespace {

void Check(RXS::tRXSInterCodeContext &c, std::vector<RXS::tRXSInterCodeContext *> &seen) {
  for (auto *s : seen)
    if (s == &c) return;
  seen.push_back(&c);
  std::string fault = RXS::CheckFinishedCode(c);
  if (!fault.empty()) {
    std::fprintf(stderr, "unsound code in %s: %s\n", RXS::Utf16ToUtf8(c.ContextName.c_str()).c_str(), fault.c_str());
    std::abort();
  }
  for (int32_t i = 0; i < c.ConstantCount(); ++i) {
    const RXS::tRXSVariant &v = c.ConstantAt(i);
    if (v.Type() != RXS::tRXSVariant::kObject) continue;
    if (auto *child = dynamic_cast<RXS::tRXSInterCodeContext *>(v.Object())) Check(*child, seen);
  }
  for (RXS::tRXSInterCodeContext *link : {c.PropertyGetter, c.PropertySetter, c.SuperClassProxy})
    if (link) Check(*link, seen);
}

// The compile step, then the checker while the block still holds its contexts.
void CompileAndCheck(RXS::tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted) {
  RXS::CompileScript(block, text, isExpression, resultWanted);
  if (block->ErrorCount() != 0) return;
  std::vector<RXS::tRXSInterCodeContext *> seen;
  if (auto *top = static_cast<RXS::tRXSInterCodeContext *>(block->TopLevel())) Check(*top, seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  static RXS::tRXS *engine = [] {
    RXS::InstallCompilerHooks();
    RXS::tRXSHooks hooks = RXS::Hooks();
    hooks.Compile = CompileAndCheck;
    RXS::InstallHooks(hooks);
    return new RXS::tRXS;
  }();
  const bool isExpression = (data[0] & 1) != 0;
  const bool resultWanted = (data[0] & 2) != 0;
  // Bytes above 0x7F stand for themselves as units, so every input is some text.
  std::u16string text(data + 1, data + size);
  auto *block = new RXS::tRXSScriptBlock(engine);
  try {
    RXS::tRXSVariant result;
    block->CompileAndRun(resultWanted ? &result : nullptr, text.c_str(), nullptr, isExpression);
  } catch (const RXS::eRXSError &) {
    // Compile errors, and the run the compiler alone cannot do.
  }
  block->Release();
  return 0;
}
