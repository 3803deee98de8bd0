/*
 * Turns a function name into an address by searching a fixed table in order; the position of the
 * match is the index handed to the engine services, so names and addresses are tied together by
 * order alone.
 */
#include "host/naked_call_symbols.h"

#include <cstring>

#include "host/engine_services.h"

namespace PDRuxalTez {

// Entry i must name the function that naked_call_address(i) stands for:
// "bvs_nakedcall_object_push_string" is index 2, and moving it would resolve the name to another
// function. A list shorter than kNakedCallCount would end in null entries, which the strcmp below
// cannot take.
const char *const kNakedCallNames[kNakedCallCount] = {
    "bvs_nakedcall_object_push_int",       "bvs_nakedcall_object_push_double",
    "bvs_nakedcall_object_push_string",    "bvs_nakedcall_object_push_reference",
    "bvs_nakedcall_object_push_pointer",   "bvs_nakedcall_object_push_type",
    "bvs_nakedcall_object_push_new",       "bvs_nakedcall_object_pop_int",
    "bvs_nakedcall_object_pop_double",     "bvs_nakedcall_object_pop_new",
    "bvs_nakedcall_object_stack_free",     "bvs_nakedcall_object_get_stack_at",
    "bvs_nakedcall_object_get_stack_last", "bvs_nakedcall_object_get_boolean",
    "bvs_nakedcall_object_get_int",        "bvs_nakedcall_object_get_double",
    "bvs_nakedcall_object_size_of",        "bvs_nakedcall_String_GetLength",
    "bvs_nakedcall_String_GetBuffer",      "bvs_nakedcall_String_SetString",
    "bvs_nakedcall_String_AppendString",   "bvs_nakedcall_String_AppendInteger",
    "bvs_nakedcall_String_AppendHexInteger", "bvs_nakedcall_String_AppendReal",
    "bvs_nakedcall_String_LockBuffer",     "bvs_nakedcall_String_UnlockBuffer",
};

void *ResolveNakedCallSymbol(const char *name, void *) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < kNakedCallCount; ++i) {
    if (std::strcmp(name, kNakedCallNames[i]) == 0) return Services().naked_call_address(i);
  }
  return nullptr;
}

}  // namespace PDRuxalTez
