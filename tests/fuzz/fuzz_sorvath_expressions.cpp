// fuzz-libs: ruxal_sorvath
// Sorvath texts compiled as a constant expression, as a function returning an expression and
// as a function of statements, over a started machine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/text/l_string.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace {

struct Machine {
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  Sorvath::LVirtualMachine &vm() { return *static_cast<Sorvath::LVirtualMachine *>(holder.Get()); }
  Machine() { vm().Initialize(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  // Never destroyed: the machine would outlive the thread's own records at exit.
  static Machine &machine = *new Machine;
  const Sorvath::LString text(std::string(reinterpret_cast<const char *>(data), size));
  Sorvath::LStringParser parser(text);
  Sorvath::LCompiler::EvaluateExpression(parser, &machine.vm(), nullptr, nullptr, 1);
  Sorvath::LString output;
  Sorvath::LObjPtr expression = Sorvath::LObjPtr::Adopt(Sorvath::LCompiler::CompileExpressionAsFunc(
      machine.vm(), text.c_str(), nullptr, &output, nullptr));
  Sorvath::LObjPtr statements = Sorvath::LObjPtr::Adopt(Sorvath::LCompiler::CompileStatementsAsFunc(
      machine.vm(), text.c_str(), Sorvath::LType(Sorvath::LType::typeObject), nullptr, &output));
  return 0;
}
