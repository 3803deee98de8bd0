/*
 * Keeps entries sorted by key in one vector, so that inserting and finding are both binary
 * searches with the same comparison. Each entry owns its track, which is deleted on replacement,
 * clearing or destruction.
 */
#include "scene3d/composer/parameter/s3d_keyed_value_list.h"

#include <algorithm>

#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace MovenaGL {

namespace {

// Unit by unit as unsigned numbers, a shorter prefix first.
bool KeyBefore(const std::wstring &a, const wchar_t *b) {
  const wchar_t *p = a.c_str();
  for (;; ++p, ++b) {
    // Where wchar_t is signed, a plain comparison would order large units differently. "ab"
    // precedes "abc" because its terminator 0 is less than 'c'.
    const auto x = static_cast<uint32_t>(*p), y = static_cast<uint32_t>(*b);
    if (x != y) return x < y;
    if (x == 0) return false;
  }
}

}  // namespace

void S3DKeyedValueList::ReleaseSequencer::operator()(S3DSceneComposer::Sequencer *sequencer) const {
  delete sequencer;
}

S3DKeyedValueList::S3DKeyedValueList() = default;
S3DKeyedValueList::~S3DKeyedValueList() = default;

void S3DKeyedValueList::Insert(const wchar_t *key, const SSystem::SString &text,
                               S3DSceneComposer::Sequencer *sequencer) {
  // Owned from the first line, so a null key still releases the track.
  OwnedSequencer owned(sequencer);
  if (key == nullptr) return;
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry &e, const wchar_t *k) { return KeyBefore(e.key, k); });
  // An insertion moves the later entries, so pointers from Find do not outlast it.
  if (at == entries_.end() || at->key != key) at = entries_.insert(at, Entry{key, {}});
  at->value.text = text;
  at->value.sequencer = std::move(owned);
}

S3DKeyedValueList::Entry *S3DKeyedValueList::Find(const wchar_t *key) {
  if (key == nullptr) return nullptr;
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry &e, const wchar_t *k) { return KeyBefore(e.key, k); });
  return at != entries_.end() && at->key == key ? &*at : nullptr;
}

}  // namespace MovenaGL
