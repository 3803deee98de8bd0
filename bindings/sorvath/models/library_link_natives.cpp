/*
 * Wraps engine objects in new script objects for return, and turns a signed script integer into an
 * unsigned index below a limit.
 */
#include "bindings/sorvath/models/library_link_natives.h"

namespace Sorvath {
namespace model_natives {

void ReturnKept(LContext &context, const char32_t *classPath, SSystem::SObject *kept) {
  if (kept == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, MakeReference(kept));
  ReturnObject(context, wrapper.Get());
}

bool NextIndex(LNativeArgs &args, uint32_t limit, uint32_t &index) {
  const int64_t wide = args.NextInt64();
  // Compared in 64 bits before narrowing: 4294967296 would otherwise become 0 and pass.
  if (wide < 0 || static_cast<uint64_t>(wide) >= limit) return false;
  index = static_cast<uint32_t>(wide);
  return true;
}

}  // namespace model_natives
}  // namespace Sorvath
