// Member natives that read only their receiver and plain words and run nothing (an Array's
// length, a String's character): the register form calls their twins on the call's words where
// they lie, without the words' frame, an argument reader or the value register's general set.
#pragma once

#include <cstdint>

namespace Sorvath {

class LContext;

// The native's integer result from the call's `count` words (the receiver first); false where
// the native itself must run (null, another class), which then raises or answers as it does.
using InPlaceNative = bool (*)(const uint64_t *words, uint64_t count, int64_t &result);

// The twin of a native, or null for one that has none.
InPlaceNative InPlaceNativeOf(void (*native)(LContext &));

}  // namespace Sorvath
