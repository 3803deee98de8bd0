#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// Constant-initialised, so registrations made by other units' static initialisers find it ready.
constinit LNativeFuncEntry *LNativeFuncEntry::s_pHead = nullptr;

}  // namespace Sorvath
