#include "rxs2/classes/rxs_private_classes.h"

#include <mutex>

#include "rxs2/core/rxs_native_class.h"

namespace RXS {

namespace {
std::mutex g_mutex;
tRXSNativeClass *g_classes[2] = {};
}  // namespace

tRXSNativeClass *PrivateClass(int kind, tRXSNativeClass *(*make)()) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_classes[kind]) {
    // Shared by every engine: no engine's end may take them.
    tRXSListingScope nobodys(nullptr);
    tRXSNativeClass *cls = make();
    // One instance made here, under the lock, settles what making one caches on the class (its
    // member list, the constructor's place in its table, the instance's type and size), so
    // the threads that share the class later only read those.
    iRXSDispatch2 *first = nullptr;
    if (cls->CreateNew(0, nullptr, nullptr, &first, 0, nullptr, cls) >= 0 && first) first->Release();
    g_classes[kind] = cls;
  }
  return g_classes[kind];
}

void ReleasePrivateClasses() {
  tRXSNativeClass *taken[2];
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    taken[0] = g_classes[0];
    taken[1] = g_classes[1];
    g_classes[0] = g_classes[1] = nullptr;
  }
  for (tRXSNativeClass *c : taken)
    if (c) c->Release();
}

}  // namespace RXS
