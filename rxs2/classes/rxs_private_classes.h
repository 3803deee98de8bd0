// The class objects that native code makes Arrays and Dictionaries from. They outlive every
// engine's class objects; the last engine's shutdown lets them go.
#pragma once

namespace RXS {

class tRXSNativeClass;

// The private class of `kind` (0 Array, 1 Dictionary), made by `make` when there is none.
tRXSNativeClass *PrivateClass(int kind, tRXSNativeClass *(*make)());
void ReleasePrivateClasses();

}  // namespace RXS
