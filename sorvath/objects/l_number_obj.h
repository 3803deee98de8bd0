// Integer and Double objects: numbers boxed where an object is needed (an element, a value
// passed as Object, the result of a cast). Written only before they are shared.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_object.h"

namespace Sorvath {

class LContext;

class LIntegerObj : public LObject {
 public:
  LIntegerObj(LClass *cls, int64_t value) : LObject(cls), m_value(value) {}

  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  // "<init>": the value of argument 1 (0 when absent).
  static void method_init(LContext &context);

  int64_t m_value;
};

class LDoubleObj : public LObject {
 public:
  LDoubleObj(LClass *cls, double value) : LObject(cls), m_value(value) {}

  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  static void method_init(LContext &context);

  double m_value;
};

// A double truncated toward zero; values outside the 64-bit range saturate and NaN gives 0,
// so a folded conversion and a run-time one agree.
int64_t DoubleToInt64(double value);
// The same into the unsigned range; a negative value is the signed conversion's word.
uint64_t DoubleToUInt64(double value);

}  // namespace Sorvath
