// A class's table of integer constants, declared in table order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calmeth/corelib/declaration/cm_native_declarer.h"

namespace Calmeth {

struct CMIntegerConstant {
  const wchar_t *name;
  int64_t value;
};

template <size_t N>
void DeclareIntegerConstants(CMNativeDeclarer &declare, const CMIntegerConstant (&table)[N]) {
  for (const CMIntegerConstant &constant : table) declare.IntegerConstant(constant.name, constant.value);
}

}  // namespace Calmeth
