/*
 * The default is stored before anything can fail, so an omitted or empty argument still leaves a
 * usable value behind.
 */
#include "lindrel/runtime/threads/thread_arguments.h"

#include "lindrel/runtime/numbers/bvs_integer.h"

const char *OptionalIntegerArgument(const ObjectList &arguments, uint32_t i, int32_t defaultValue,
                                    int32_t *value) {
  *value = defaultValue;
  if (i >= arguments.count || FollowReferences(arguments.items[i]) == nullptr) return nullptr;
  return ReadIntegerArgument(arguments.items[i], value);
}
