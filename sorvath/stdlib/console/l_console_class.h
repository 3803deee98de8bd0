// The script class "Console": text out, one character out, a key poll, a key read that does
// not wait, and a line read that waits without holding the thread.
#pragma once

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;

class LConsoleClass : public LClass {
 public:
  LConsoleClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name);
  LConsoleClass(const LConsoleClass &) = delete;
  LConsoleClass &operator=(const LConsoleClass &) = delete;
  ~LConsoleClass() override;

  void ImportNativeClass() override;

  static void method_print(LContext &context);
  static void method_putchar(LContext &context);
  static void method_kbhit(LContext &context);
  static void method_getch(LContext &context);
  static void method_input(LContext &context);
};

}  // namespace Sorvath
