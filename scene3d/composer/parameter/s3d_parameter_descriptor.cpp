/*
 * Looks parameters up by index or key in two stores: an owned array and a chain of static tables.
 * The chain is linked from the derived class to its base, yet indices count from the base up, so
 * its lookups start at the total count and subtract each table's count on the way.
 */
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

#include "scene3d/composer/parameter/s3d_parameter_descriptor_array.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor_chain.h"

namespace MovenaGL {

bool ParameterKeyEquals(const wchar_t *a, const wchar_t *b) {
  // A parameter without a key is found by the empty text, and only by it.
  if (a == nullptr) a = L"";
  if (b == nullptr) b = L"";
  while (*a != 0 && *a == *b) ++a, ++b;
  // Equal only if both stopped at their terminators: "ab" against "abc" ends as 0 against 'c'.
  return *a == *b;
}

const S3DSceneComposer::ParameterDescriptor *S3DSceneComposer::ParameterDescriptorArray::At(
    int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= descriptors_.size()) return nullptr;
  // Points into the vector, so a later Append may invalidate it.
  return &descriptors_[static_cast<size_t>(index)];
}

int64_t S3DSceneComposer::ParameterDescriptorArray::Find(const wchar_t *key) const {
  for (size_t i = 0; i < descriptors_.size(); ++i) {
    if (ParameterKeyEquals(descriptors_[i].key, key)) return static_cast<int64_t>(i);
  }
  return -1;
}

void S3DSceneComposer::ParameterDescriptorArray::KeepFirst(uint64_t count) {
  if (descriptors_.size() > count) descriptors_.resize(static_cast<size_t>(count));
}

uint64_t S3DSceneComposer::ParameterDescriptorChain::GetCount() const {
  uint64_t total = 0;
  for (const ParameterDescriptorTable *t = first_; t != nullptr; t = t->next) total += t->count;
  return total;
}

const S3DSceneComposer::ParameterDescriptor *S3DSceneComposer::ParameterDescriptorChain::At(
    int64_t index) const {
  if (index < 0) return nullptr;
  const uint64_t i = static_cast<uint64_t>(index);
  // With a derived table of 3 over a base of 5, below goes 8, 5, 0: index 6 is the derived entry
  // 1, index 2 the base entry 2, and index 9 fails the count test.
  uint64_t below = GetCount();
  for (const ParameterDescriptorTable *t = first_; t != nullptr; t = t->next) {
    below -= t->count;
    if (i >= below) return i - below < t->count ? &t->entries[i - below] : nullptr;
  }
  return nullptr;
}

int64_t S3DSceneComposer::ParameterDescriptorChain::Find(const wchar_t *key) const {
  uint64_t below = GetCount();
  for (const ParameterDescriptorTable *t = first_; t != nullptr; t = t->next) {
    below -= t->count;
    for (uint64_t j = 0; j < t->count; ++j) {
      if (ParameterKeyEquals(t->entries[j].key, key)) return static_cast<int64_t>(below + j);
    }
  }
  return -1;
}

}  // namespace MovenaGL
