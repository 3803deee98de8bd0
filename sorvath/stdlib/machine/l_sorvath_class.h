// The script class "Sorvath": further virtual machines as script objects, script files added
// to them, texts compiled into functions, objects as expression text and constant texts back
// into objects.
#pragma once

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;

class LSorvathClass : public LClass {
 public:
  // Its instances start as copies of an empty machine.
  LSorvathClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);

  void ImportNativeClass() override;

  static void method_init(LContext &context);
  static void method_release(LContext &context);
  static void method_includeScript(LContext &context);
  static void method_compileAsInteger(LContext &context);
  static void method_compileAsNumber(LContext &context);
  static void method_compileAsObject(LContext &context);
  static void method_compileAsVoid(LContext &context);
  static void method_getCurrent(LContext &context);
  static void method_express(LContext &context);
  static void method_evalConstExpr(LContext &context);
  // The running function's place and local variables, to the console's writer.
  static void method_traceLocalVars(LContext &context);
};

}  // namespace Sorvath
