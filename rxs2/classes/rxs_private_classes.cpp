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
  if (!g_classes[kind]) g_classes[kind] = make();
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
