// fuzz-libs: ruxal_sorvath
// Sorvath expression texts evaluated at once over a started machine, then the value written
// back as an expression text and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/expression_text_evaluator.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

struct Machine {
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LContext *context = nullptr;
  Machine() {
    auto &vm = *static_cast<Sorvath::LVirtualMachine *>(holder.Get());
    vm.Initialize();
    context = new Sorvath::LContext(&vm, 256);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  // Kept to the end of the process: the thread-locals of the runtime go before statics.
  static Machine &machine = *new Machine();
  Sorvath::LStringParser parser(
      Sorvath::LString(std::string(reinterpret_cast<const char *>(data), size)));
  const Sorvath::LExprValue value =
      Sorvath::EvaluateExpressionText(*machine.context, parser, false, nullptr, 1);
  const Sorvath::LString text = Sorvath::ValueToExpression(value);
  Sorvath::LStringParser again(text);
  Sorvath::EvaluateExpressionText(*machine.context, again, false, nullptr, 1);
  return 0;
}
