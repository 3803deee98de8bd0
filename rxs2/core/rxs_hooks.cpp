/*
 * Keeps the one process-wide hook set; installing replaces it whole.
 */
#include "rxs2/core/rxs_hooks.h"

namespace RXS {

namespace {
tRXSHooks g_hooks;
}  // namespace

void InstallHooks(const tRXSHooks &hooks) { g_hooks = hooks; }
const tRXSHooks &Hooks() { return g_hooks; }

}  // namespace RXS
