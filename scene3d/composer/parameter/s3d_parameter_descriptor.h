// What describes one parameter of a serializer or controller, and the static tables that item
// classes chain from the most derived class down to the common parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"

namespace MovenaGL {

struct S3DSceneComposer::ParameterDescriptor {
  const wchar_t *key;           // element and script name; compared exactly
  uint32_t type;                // ParameterType
  uint32_t attributes;          // ParameterAttribute bits
  const wchar_t *friendlyName;  // may be null
  const wchar_t *description;   // may be null
  double rangeMin;
  double rangeMax;
};

// One class's table; `next` is its base class's table, whose indices come first.
struct S3DSceneComposer::ParameterDescriptorTable {
  const ParameterDescriptorTable *next;
  uint64_t count;
  const ParameterDescriptor *entries;
};

static_assert(offsetof(S3DSceneComposer::ParameterDescriptor, type) == 8);
static_assert(offsetof(S3DSceneComposer::ParameterDescriptor, friendlyName) == 16);
static_assert(offsetof(S3DSceneComposer::ParameterDescriptor, rangeMin) == 32);
static_assert(sizeof(S3DSceneComposer::ParameterDescriptor) == 48);
static_assert(sizeof(S3DSceneComposer::ParameterDescriptorTable) == 24);

// Keys compare code point by code point; two null keys are equal.
bool ParameterKeyEquals(const wchar_t *a, const wchar_t *b);

}  // namespace MovenaGL
