// The Dictionary members that write a whole Dictionary to a file and read it back.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

int32_t DictionarySaveStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
// Reads the binary form whatever the mode says; on the class object it makes a new Dictionary.
// A Dictionary this is emptied once the file's magic is read.
int32_t DictionaryLoadStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);

}  // namespace RXS
