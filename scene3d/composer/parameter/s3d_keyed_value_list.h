// A snapshot of parameter values by key: each key once, in key order, with the value as text
// and the parameter's track when it had one. Used to carry values across a rebuild of a
// parameter table whose indices move.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DKeyedValueList {
 public:
  // Defined where the track class is complete, so including this needs no track header.
  struct ReleaseSequencer {
    void operator()(S3DSceneComposer::Sequencer *sequencer) const;
  };
  using OwnedSequencer = std::unique_ptr<S3DSceneComposer::Sequencer, ReleaseSequencer>;

  struct Value {
    SSystem::SString text;
    OwnedSequencer sequencer;
  };
  struct Entry {
    std::wstring key;
    Value value;
  };

  S3DKeyedValueList();
  S3DKeyedValueList(const S3DKeyedValueList &) = delete;
  S3DKeyedValueList &operator=(const S3DKeyedValueList &) = delete;
  ~S3DKeyedValueList();

  // Takes the sequencer; a key already there has its value replaced and its old track released.
  void Insert(const wchar_t *key, const SSystem::SString &text, S3DSceneComposer::Sequencer *sequencer);
  // The entry of the key, or null.
  Entry *Find(const wchar_t *key);
  uint64_t GetCount() const { return entries_.size(); }
  Entry &At(uint64_t index) { return entries_[index]; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace MovenaGL
