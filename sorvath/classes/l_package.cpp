/*
 * Defines the current-package pointer, which starts out null on every thread.
 */
#include "sorvath/classes/l_package.h"

namespace Sorvath {

thread_local LPackage *LPackage::t_pCurrent = nullptr;

}  // namespace Sorvath
