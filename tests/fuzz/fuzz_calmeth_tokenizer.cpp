// fuzz-libs: ruxal_calmeth
// Tokenizes the input as Calmeth source text (UTF-8), with and without automatic semicolons
// and line markers; every report must come with a cursor inside the text.
#include <cstdint>
#include <cstdlib>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"

namespace {

class CheckedSink : public SSystem::SParserErrorInterface {
 public:
  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override {
    if (parser == nullptr || message == nullptr || parser->GetPosition() > parser->GetLength()) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  auto *machine = new Calmeth::CMVirtualMachine();
  auto *ctx = new Calmeth::CMContext(machine, nullptr);
  SSystem::SString text;
  text.AssignUTF8(reinterpret_cast<const char *>(data), static_cast<int64_t>(size));
  CheckedSink sink;
  for (int pass = 0; pass < 2; ++pass) {
    ctx->SetOptions(pass == 0 ? 0 : 2);
    Calmeth::CMScript script;
    script.SetLineMarkers(pass == 1);
    script.ParseString(ctx, text, &sink);
  }
  delete ctx;
  delete machine;  // hosts end a machine directly
  return 0;
}
