// Enumerations: a class whose elements are its constants, with the type they share and the
// bits of their integer values, answering whether a constant value belongs to it.
#pragma once

#include <cstdint>
#include <vector>

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LEnumerativeClass : public LClass {
 public:
  using LClass::LClass;
  LEnumerativeClass(const LEnumerativeClass &source) = default;
  LObject *Clone() override { return new LEnumerativeClass(*this); }
  LObject *Duplicate() override { return Clone(); }

  // Integer enumerations take any combination of their constants' bits (0 among them); real
  // and text enumerations take a value equal to one constant.
  bool IsEnumerativeValue(const LValue &value);
  // Keeps a copy of an enumerator's value, in the underlying type, for that test.
  void AddEnumerator(const LValue &value);

  LType m_typeElement = LType(LType::typeInt32);
  uint64_t m_bUnqualified = 0;
  uint64_t m_nIntegerMask = 0;
  std::vector<LValue> m_vecEnumerators;
};

}  // namespace Sorvath
