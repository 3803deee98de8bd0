/*
 * Looks up the range message at each call and throws it.
 */
#include "rxs2/classes/rxs_class_limits.h"

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

void ThrowRangeError() { ThrowError(RXSRangeError().GetText()); }

}  // namespace RXS
