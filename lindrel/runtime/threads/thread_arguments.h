// Integer arguments of the thread classes' member functions: optional, read through
// references, a chain that ends in nothing giving the default.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/object_list.h"

// Argument i (element 0 is the receiver) or the default; null, or the failure message.
const char *OptionalIntegerArgument(const ObjectList &arguments, uint32_t i, int32_t defaultValue,
                                    int32_t *value);
