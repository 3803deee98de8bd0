#include "calmeth/corelib/cm_exception_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMExceptionClass, "Calmeth::CMExceptionClass", CMClass)

}  // namespace Calmeth
