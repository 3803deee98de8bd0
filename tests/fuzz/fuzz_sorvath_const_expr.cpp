// fuzz-libs: ruxal_sorvath_runner
// Constant-expression texts as Sorvath.evalConstExpr reads them: parsed and evaluated at once
// in a started machine (the runner's library links every class in), the value then written as
// expression text in both forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

struct Machine {
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Machine() { static_cast<Sorvath::LVirtualMachine *>(holder.Get())->Initialize(); }
  Sorvath::LVirtualMachine *vm() { return static_cast<Sorvath::LVirtualMachine *>(holder.Get()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 14)) return 0;
  // Kept to the end of the process: the thread-locals of the runtime go before statics.
  static Machine &machine = *new Machine();
  Sorvath::LString text;
  text.FromUtf8(data, size);
  Sorvath::LSourceFile source(text);
  const Sorvath::LValue value = Sorvath::LCompiler::EvaluateExpression(source, machine.vm(), nullptr, nullptr, 1);
  for (uint64_t flags : {0u, 1u}) {
    Sorvath::LString out;
    if (value.m_pObject) value.m_pObject->ToExpression(out, flags);
  }
  return 0;
}
