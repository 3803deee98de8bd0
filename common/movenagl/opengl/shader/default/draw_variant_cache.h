// The lit variants a device has built for draws' feature sets, least recently used out. A
// variant a renderer holds (the one it draws with) or the device's current program is never
// evicted, so no renderer is left with a freed program; the cache then grows past its
// capacity by at most one entry a holder until they let go.
//
// A hold is a shared token of its entry, not a count looked up by the program's address: a
// renderer lets go by dropping its copy, on any thread and without the device (which may be
// gone or not current there), and a token outlives the entry, so a renderer still holding one
// after the cache was emptied can never let go of a newer variant built at the same address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace MovenaGL {

class MGLOpenGLDefaultShader;
class MGLOpenGLShaderProgram;

class MGLDrawVariantCache {
 public:
  static constexpr size_t kCapacity = 24;

  // Tests that fill the cache set a smaller capacity (at least 1) before the first Add.
  void SetCapacity(size_t capacity) { capacity_ = capacity < 1 ? 1 : capacity; }
  size_t capacity() const { return capacity_; }

  // The variant of these features, marked as used now; null when none was built.
  MGLOpenGLDefaultShader *Find(uint32_t features);
  bool HasFailed(uint32_t features) const;
  void MarkFailed(uint32_t features);
  // Adds a built variant; the entries evicted to stay within the capacity go to `evicted`
  // (the caller releases their programs).
  void Add(uint32_t features, MGLOpenGLDefaultShader *shader, const MGLOpenGLShaderProgram *current,
           std::vector<MGLOpenGLDefaultShader *> *evicted);
  bool Contains(const MGLOpenGLShaderProgram *program) const;
  // What a renderer keeps while it draws with the variant `program` (null when it is none);
  // while a copy lives the variant stays.
  using Hold = std::shared_ptr<const void>;
  Hold HoldOf(const MGLOpenGLShaderProgram *program) const;
  // Empties the cache (and its failures) and hands every variant over.
  std::vector<MGLOpenGLDefaultShader *> TakeAll();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint32_t features;
    MGLOpenGLDefaultShader *shader;
    Hold hold;  // the cache's own copy: held while any other lives
    uint64_t lastUse;
  };
  std::vector<Entry> entries_;
  std::vector<uint32_t> failed_;
  uint64_t clock_ = 0;
  size_t capacity_ = kCapacity;
};

}  // namespace MovenaGL
