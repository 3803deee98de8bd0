#include "calmeth/corelib/thread/cm_runnable_class.h"

#include "calmeth/corelib/declaration/cm_native_declarer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRunnableClass, "Calmeth::CMRunnableClass", CMClass)

void CMRunnableClass::DeclareMembers(CMContext *ctx) {
  // No body and no callback: the implementing class supplies it.
  CMNativeDeclarer(ctx, this).Method(L"run", nullptr, L"", nullptr);
}

}  // namespace Calmeth
