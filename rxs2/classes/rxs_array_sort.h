// The "sort" member of Array: six letter orders or a script comparison, stable or not.
#pragma once

#include <cstdint>

namespace RXS {

class tRXSVariant;
class iRXSDispatch2;

int32_t ArraySortMember(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);

}  // namespace RXS
