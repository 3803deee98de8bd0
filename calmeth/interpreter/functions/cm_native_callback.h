// The signature of an engine function that scripts call.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMObject;

// (ctx, callback value, this, arguments, count) -> ref result or null.
using CMNativeCallback = CMObject *(*)(CMContext *ctx, void *callbackValue, CMObject *thisValue,
                                       CMObject **arguments, uint32_t count);

}  // namespace Calmeth
